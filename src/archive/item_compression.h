// Item compression: turns an item's source data into the bytes stored in the
// archive and fills the item's zip fields.
//
// The data is written straight into the output stream the save hands over
// (the item's place in the archive being written, which the save then
// finishes with the local header now that the sizes are known). With
// smBestMethod the source is deflated first;
// only when that comes out strictly larger than the source is the source
// read again and stored instead, over the deflated bytes: the output stream
// is cut back with SetSize(0) (equal sizes keep the deflated data). The
// CRC-32 is computed while reading: by the compressor when deflating, here
// when storing.
#pragma once

#include "archive/zip_archive.h"
#include "platform/stream.h"

namespace tavzip {

// The insert handler: compresses the file named by item.SourcePath (taken
// relative to the archive's BaseDirectory).
void InsertFileItem(TAbZipArchive& archive, TAbZipItem& item, TStream& outStream);
// The insert-from-stream handler: EAbZipNoInsertion without an input stream.
void InsertStreamItem(TAbZipArchive& archive, TAbZipItem& item, TStream& outStream, TStream* inStream);
// Chooses the method and writes the item's data into outStream (empty on
// entry, able to SetSize; its final size is the item's compressed size). inStream must stand
// at its start.
void CompressItemStream(TAbZipArchive& archive, TAbZipItem& item, TStream& outStream, TStream& inStream);

// The steps of CompressItemStream.
void PrepareItem(TAbZipItem& item, TStream& inStream);
void StoreItemData(TAbZipArchive& archive, TAbZipItem& item, TStream& outStream, TStream& inStream);
void DeflateItemData(TAbZipArchive& archive, TAbZipItem& item, TStream& outStream, TStream& inStream);
void SetVersionNeeded(TAbZipArchive& archive, TAbZipItem& item);

}  // namespace tavzip
