#pragma once

#include <cstdint>
#include <string>

#include "gamedb/ClonesList.h"

namespace zk {

// CRC text of a rom of which no dump is known.
inline constexpr const char* kNoDumpCrc = "00000000";

// Rom status values written by the availability analysis.
inline constexpr std::uint8_t kRomNotFound = 0;
inline constexpr std::uint8_t kRomFound = 2;

// One distinct rom content, shared by every clone that lists it.
class TRom {
 public:
  explicit TRom(std::string crc) : Crc(std::move(crc)) {}

  // CRC-32 as 8 lower-case hex digits; also its key in TGamesList::Roms.
  std::string Crc;
  // clone name -> clone, for every clone that lists this rom, in link order.
  TClonesList Clones{TListOrder::Unsorted};
  std::uint8_t Status = kRomNotFound;
  // Some clone lists this rom with CRC "00000000".
  bool NoDump = false;
};

}  // namespace zk
