#pragma once

#include <cstdint>
#include <string>

namespace zk {

// One member of an archive as its central directory header describes it. The
// first fifteen fields are the header's fields after its signature, unchanged,
// except that a size, the local header offset or the disk number that holds
// all ones in the header is taken from the member's zip64 extra field when
// that field gives it (hence their widths).
struct ZipDirEntry {
  std::uint16_t VersionMadeBy = 0;  // low byte: version; high byte: host system
  std::uint16_t VersionNeeded = 0;
  std::uint16_t Flags = 0;
  std::uint16_t Method = 0;
  std::uint32_t DosDateTime = 0;  // time in the low word, date in the high word
  std::uint32_t Crc32 = 0;
  std::uint64_t CompressedSize = 0;
  std::uint64_t UncompressedSize = 0;
  std::uint16_t FileNameLength = 0;
  std::uint16_t ExtraFieldLength = 0;
  std::uint16_t CommentLength = 0;
  std::uint32_t DiskNumberStart = 0;
  std::uint16_t InternalAttributes = 0;
  std::uint32_t ExternalAttributes = 0;
  std::uint64_t LocalHeaderOffset = 0;
  std::string FileName;     // converted name, every "/" replaced by "\"
  std::string FileComment;  // converted comment, empty when none
  bool Encrypted = false;   // bit 0 of Flags
};

// A CRC as the program spells it everywhere: 8 lower-case hex digits.
std::string CrcToText(std::uint32_t crc);

}  // namespace zk
