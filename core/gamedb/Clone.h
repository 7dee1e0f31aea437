#pragma once

#include <string>
#include <string_view>

#include "gamedb/RomsList.h"

namespace zk {

class TGame;
class TGamesList;
class TRom;

// One game entry of the emulator, parent or clone.
class TClone {
 public:
  TClone(std::string name, std::string description, TGame* game)
      : Name(std::move(name)), Description(std::move(description)), Game(game) {}

  std::string Name;  // unique in the database (case-insensitive)
  std::string Description;
  bool Complete = false;       // every rom found
  bool SomeAvailable = false;  // at least one rom found
  bool HasNoDump = false;      // at least one rom has NoDump
  // rom file name (lower case) -> rom, in the order of the game list.
  TRomsList Roms{TListOrder::Unsorted};
  TGame* Game;  // the parent set

  // Links one rom line of this clone to the shared rom of the database:
  // by CRC, else by file name (no-dump lines join the rom of that name and a
  // no-dump rom takes the CRC of a later line), else a new rom. Returns the
  // rom linked.
  TRom* AddRom(TGamesList& games, std::string_view crc, std::string_view romName);

  // The file name under which this clone lists the first rom whose Crc
  // equals crc exactly; empty when there is none.
  std::string RomNameInClone(std::string_view crc) const;
};

}  // namespace zk
