/*
 * Finds the zip64 end record through its locator, and fills a directory entry's escaped fields
 * from its zip64 extra block. Both work on little-endian bytes.
 */
#include "zip/Zip64.h"

#include "zip/ZipBytes.h"

namespace zk {
namespace {

constexpr std::uint32_t kLocatorSignature = 0x07064B50;
constexpr std::uint32_t kRecordSignature = 0x06064B50;
constexpr std::size_t kLocatorSize = 20;
constexpr std::size_t kRecordSize = 56;  // without extensible data
constexpr std::uint16_t kExtraId = 0x0001;
constexpr std::uint32_t kEscape32 = 0xFFFFFFFF;
constexpr std::uint16_t kEscape16 = 0xFFFF;

// Only the fields the directory reader uses are kept: the total entries, the directory size and
// the directory offset, at bytes 32, 40 and 48.
bool ReadRecord(TZipInput& input, std::uint64_t at, TZip64End& end) {
  unsigned char r[kRecordSize];
  if (input.ReadAt(at, r, kRecordSize) != kRecordSize || LeU32(r) != kRecordSignature) return false;
  end.Position = at;
  end.TotalEntries = LeU64(r + 32);
  end.DirectorySize = LeU64(r + 40);
  end.DirectoryOffset = LeU64(r + 48);
  return true;
}

// Takes the next 64-bit (or 32-bit) value of the extra field into field when
// the header holds the escape there.
template <typename Field>
void Take(Field& field, Field escape, std::string_view& data, std::size_t width) {
  // A field that does not hold the escape takes nothing, so the next escaped field gets the next
  // value. For example, with only the compressed size escaped, it takes the first 8 bytes. When
  // too little data is left, the escape stays.
  if (field != escape || data.size() < width) return;
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  field = static_cast<Field>(width == 8 ? LeU64(p) : LeU32(p));
  data.remove_prefix(width);
}

}  // namespace

bool FindZip64End(TZipInput& input, std::uint64_t endRecordPosition, TZip64End& end) {
  // At least 76 bytes must come before the end record, so locatorAt and adjacent cannot wrap below
  // zero.
  if (endRecordPosition < kLocatorSize + kRecordSize) return false;
  const std::uint64_t locatorAt = endRecordPosition - kLocatorSize;
  unsigned char locator[kLocatorSize];
  if (input.ReadAt(locatorAt, locator, kLocatorSize) != kLocatorSize ||
      LeU32(locator) != kLocatorSignature)
    return false;
  // Example: an end record at 1000 puts the locator at 980 and the adjacent record at 924.
  const std::uint64_t adjacent = locatorAt - kRecordSize;
  if (ReadRecord(input, adjacent, end)) return true;
  const std::uint64_t stored = LeU64(locator + 8);
  // A record with extensible data starts earlier in the file than the adjacent place.
  return stored < adjacent && ReadRecord(input, stored, end);
}

bool NeedsZip64Extra(const ZipDirEntry& entry) {
  return entry.UncompressedSize == kEscape32 || entry.CompressedSize == kEscape32 ||
         entry.LocalHeaderOffset == kEscape32 || entry.DiskNumberStart == kEscape16;
}

void ApplyZip64Extra(std::string_view extra, ZipDirEntry& entry) {
  // The extra data is a run of blocks: header id, data size, data.
  while (extra.size() >= 4) {
    const auto* p = reinterpret_cast<const unsigned char*>(extra.data());
    const std::uint16_t id = LeU16(p);
    const std::size_t size = LeU16(p + 2);
    extra.remove_prefix(4);
    // A block that claims more bytes than remain ends the walk, and the fields stay as they are.
    if (size > extra.size()) return;
    if (id == kExtraId) {
      std::string_view data = extra.substr(0, size);
      Take<std::uint64_t>(entry.UncompressedSize, kEscape32, data, 8);
      Take<std::uint64_t>(entry.CompressedSize, kEscape32, data, 8);
      Take<std::uint64_t>(entry.LocalHeaderOffset, kEscape32, data, 8);
      Take<std::uint32_t>(entry.DiskNumberStart, kEscape16, data, 4);
      return;
    }
    extra.remove_prefix(size);
  }
}

}  // namespace zk
