/*
 * Builds an uncompressed zip archive in memory. For each member, the local header, name and data
 * go straight into the output, while a matching central entry collects in a separate buffer. After
 * the last member, that buffer and an end record are appended. Every header field goes through
 * Put, which writes it little-endian.
 */
#include "StoredZip.h"

#include <zlib.h>

namespace zkbench {
namespace {

// Writes the low `bytes` bytes of value, least significant first, so a 2-byte field keeps only the
// low 16 bits.
void Put(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& members,
                      std::uint16_t versionMadeBy, std::uint16_t versionNeeded) {
  std::string zip, dir;
  for (const auto& [name, data] : members) {
    // The member's local header offset is taken before anything is appended, because its central
    // entry must point back to it.
    const std::uint32_t offset = static_cast<std::uint32_t>(zip.size());
    // zlib's crc32 starting from 0 gives the standard CRC-32 of the data. Both headers carry this
    // value.
    const auto crc = static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    // Compression method 0 (stored) means the compressed and uncompressed sizes are both the data
    // length.
    const auto size = static_cast<std::uint32_t>(data.size());
    const auto nameSize = static_cast<std::uint32_t>(name.size());
    for (auto [v, n] : {std::pair<std::uint32_t, int>{0x04034B50, 4},
                        {versionNeeded, 2},
                        {0, 2},
                        {0, 2},
                        {0x5A8C6000, 4},
                        {crc, 4},
                        {size, 4},
                        {size, 4},
                        {nameSize, 2},
                        {0, 2}})
      Put(zip, v, n);
    zip += name + data;
    for (auto [v, n] : {std::pair<std::uint32_t, int>{0x02014B50, 4},
                        {versionMadeBy, 2},
                        {versionNeeded, 2},
                        {0, 2},
                        {0, 2},
                        {0x5A8C6000, 4},
                        {crc, 4},
                        {size, 4},
                        {size, 4},
                        {nameSize, 2},
                        {0, 2},
                        {0, 2},
                        {0, 2},
                        {0, 2},
                        {0x81A40000, 4},
                        {offset, 4}})
      Put(dir, v, n);
    dir += name;
  }
  // The central directory starts right after the last member's data. The end record needs this
  // offset.
  const auto start = static_cast<std::uint32_t>(zip.size());
  zip += dir;
  // Written twice, as this disk's count and the total count.
  const auto count = static_cast<std::uint32_t>(members.size());
  for (auto [v, n] : {std::pair<std::uint32_t, int>{0x06054B50, 4},
                      {0, 2},
                      {0, 2},
                      {count, 2},
                      {count, 2},
                      {static_cast<std::uint32_t>(dir.size()), 4},
                      {start, 4},
                      {0, 2}})
    Put(zip, v, n);
  return zip;
}

}  // namespace zkbench
