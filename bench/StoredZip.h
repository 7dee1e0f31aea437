#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zkbench {

// Host and version of the central headers of the generated archives.
inline constexpr std::uint16_t kMadeOnDos = 20;       // names converted from code page 437
inline constexpr std::uint16_t kMadeOnUnix = 0x0314;  // names taken as bytes

// A stored (uncompressed) archive of (name, data) members, with correct local
// and central headers and end record, for the benchmarks' generated data.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& members,
                      std::uint16_t versionMadeBy, std::uint16_t versionNeeded);

}  // namespace zkbench
