#pragma once

#include <cstdint>
#include <string_view>

#include "zip/ZipDirEntry.h"
#include "zip/ZipInput.h"

namespace zk {

// The zip64 end-of-central-directory record as the directory reader uses it.
// Writers put it, and the locator that points to it, between the central
// directory and the end record when the archive needs 64-bit sizes or
// offsets, and some (a stream, or when told to) always do.
struct TZip64End {
  std::uint64_t Position = 0;  // where the record begins in the file
  std::uint64_t TotalEntries = 0;
  std::uint64_t DirectorySize = 0;
  std::uint64_t DirectoryOffset = 0;  // as stored
};

// Looks for the zip64 locator in the 20 bytes in front of the end record at
// endRecordPosition, then for the zip64 record it leads to: first right in
// front of the locator, where it lies even when data in front of the archive
// moved it away from the offset the locator stores, then at that stored
// offset (a record with extensible data). True with end filled when both are
// there; false when the archive has no zip64 records or they are unsound,
// and the end record alone then describes the directory.
bool FindZip64End(TZipInput& input, std::uint64_t endRecordPosition, TZip64End& end);

// True when one of the member's sizes, its local header offset or its disk
// number holds the all-ones value that sends the reader to its zip64 extra
// field.
bool NeedsZip64Extra(const ZipDirEntry& entry);

// Replaces each such field by its value in the zip64 extra field (header id
// 1) of the member's extra data: the uncompressed size, the compressed size,
// the local header offset and the disk number, in that order, each present
// only when its header field holds all ones. A field whose value is missing
// keeps the all-ones value.
void ApplyZip64Extra(std::string_view extra, ZipDirEntry& entry);

}  // namespace zk
