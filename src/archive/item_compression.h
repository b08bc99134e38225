// Item compression: turns an item's source data into the bytes stored in the
// archive and fills the item's zip fields.
//
// The data is built in a paged swap stream, so its size is known before the
// local header is written. With smBestMethod the source is deflated first;
// only when that comes out strictly larger than the source is the source
// read again and stored instead (equal sizes keep the deflated data). The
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
// entry; its final size is the item's compressed size). inStream must stand
// at its start.
void CompressItemStream(TAbZipArchive& archive, TAbZipItem& item, TStream& outStream, TStream& inStream);

// The steps of CompressItemStream.
void PrepareItem(TAbZipItem& item, TStream& inStream);
void StoreItemData(TAbZipArchive& archive, TAbZipItem& item, TStream& outStream, TStream& inStream);
void DeflateItemData(TAbZipArchive& archive, TAbZipItem& item, TStream& outStream, TStream& inStream);
void SetVersionNeeded(TAbZipArchive& archive, TAbZipItem& item);

}  // namespace tavzip
