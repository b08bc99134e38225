// TAbZipArchive: the archive model for zip files.
//
// It adds the zip settings (method, deflation option), keeps the end record
// for the archive's life (so a comment read from another program's archive
// is written back), makes zip items from files, reads an existing central
// directory and writes the archive (WriteArchive, in zip_save.cpp: in place
// in a file it created, else through an image of the new archive).
//
// Reading trusts nothing in the file: records are read only up to the end
// record, each one is checked for its signature and completeness, and stored
// names are limited to 263 characters.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/zip_format.h"
#include "archive/zip_item.h"

namespace tavzip {

class TAbZipArchive;
class TAbVirtualMemoryStream;
class TMemoryStream;

// Writes an item's compressed data into outStream and fills its zip fields.
using TAbInsertHelper = std::function<void(TAbZipArchive& sender, TAbZipItem& item, TStream& outStream)>;
using TAbInsertFromStreamHelper =
    std::function<void(TAbZipArchive& sender, TAbZipItem& item, TStream& outStream, TStream* inStream)>;

class TAbZipArchive : public TAbArchive {
public:
    TAbZipArchive(const std::string& fileName, uint16_t mode);
    TAbZipArchive(TStream& stream, const std::string& archiveName);

    std::unique_ptr<TAbArchiveItem> MakeItem(const std::string& fileSpec) override;
    std::string MakeStoredName(const std::string& fileSpec) override;

    TAbZipItem* ZipItemAt(int index) const { return static_cast<TAbZipItem*>(ItemAt(index)); }

    // The archive comment: stored in the end record; setting it marks a change.
    const std::string& ZipArchiveComment() const { return footer_.ZipfileComment(); }
    void SetZipArchiveComment(const std::string& comment);
    const TAbZipDirectoryFileFooter& Footer() const { return footer_; }

    bool IsExecutable() const { return isExecutable_; }
    int32_t StubSize() const { return stubSize_; }

    TAbZipSupportedMethod CompressionMethodToUse = smBestMethod;
    TAbZipDeflationOption DeflationOption = doNormal;
    std::string Password;
    // The data of iaStreamAdd items; not owned.
    TStream* InStream = nullptr;

    TAbInsertHelper InsertHelper;
    TAbInsertFromStreamHelper InsertFromStreamHelper;
    TAbRequestDiskEvent OnRequestLastDisk;
    TAbRequestNthDiskEvent OnRequestNthDisk;
    TAbRequestDiskEvent OnRequestBlankDisk;

protected:
    void ReadDirectory() override;
    void WriteArchive() override;

private:
    // The room for one save (bytes per part; 2147483647 when unlimited) and
    // whether the archive begins with the single-part marker.
    struct TSaveLayout {
        int32_t spanSize = 0;
        bool markerWanted = false;
    };
    struct TItemPosition {
        uint16_t disk;
        uint32_t offset;
    };
    using TItemPositions = std::vector<TItemPosition>;

    void InitZip();
    // The steps of WriteArchive (zip_save.cpp).
    void RefuseMultiDiskUpdate();
    void ReopenNewFileForReading();
    TSaveLayout MeasureSaveLayout();
    TItemPositions RecordItemPositions() const;
    void RestoreItemPositions(const TItemPositions& positions);
    int ItemsInPlace(const TSaveLayout& layout, int64_t& appendAt);
    void WriteInPlace(const TSaveLayout& layout, int inPlace, int64_t appendAt);
    void OpenFileForWriting();
    static std::string ReadFileEnd(TStream& file, int64_t from);
    static void PutFileEndBack(TStream& file, int64_t at, const std::string& bytes) noexcept;
    void WriteThroughImage(const TSaveLayout& layout, bool& fileRewritten);
    void BeginImage(TStream& image, const TSaveLayout& layout);
    void CheckRoomForImage(TAbVirtualMemoryStream& image, int64_t imageSize);
    void CopyImageIntoFile(TStream& image, int64_t imageSize, bool& fileRewritten);
    void WriteItems(TStream& out, int inPlace, int32_t spanSize, TMemoryStream& directory, bool outIsArchiveFile);
    void CopyItemInto(TAbZipItem& item, TStream& out);
    bool CompressItemOrDropIt(TAbZipItem& item, TStream& out, bool outIsArchiveFile);
    void CompressItemInto(TAbZipItem& item, TStream& out, bool outIsArchiveFile);
    void WriteDirectoryAndEnd(TStream& out, TMemoryStream& directory, int32_t spanSize);
    void TidyItemList();
    void NotifySaveDone();

    TAbZipDirectoryFileFooter footer_;
    uint16_t currentDisk_ = 0xFFFF;
    bool driveIsRemovable_ = false;
    bool isExecutable_ = false;
    int32_t stubSize_ = 0;
    // This object created the archive file (nobody else holds a copy of
    // it), so its saves may finish the file in place.
    bool createdHere_ = false;
};

}  // namespace tavzip
