#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gamedb/RomsList.h"
#include "util/PackedTexts.h"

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
  // The CRC each line of Roms had in the game list ("00000000" for a no-dump
  // line), position by position: games.dat keeps what the list said, even
  // after a rom took another line's CRC.
  TPackedTexts RomLineCrcs;
  TGame* Game;  // the parent set

  // Links one rom line of this clone to the shared rom of the database:
  // by CRC, else by file name among the roms of this clone's set (no-dump
  // lines join the rom of that name and a no-dump rom takes the CRC of a
  // later line), else a new rom. A no-dump line is registered in the set's
  // NoDumpRoms. Returns the rom linked.
  TRom* AddRom(TGamesList& games, std::string_view crc, std::string_view romName);

  // Appends (romName -> rom) to Roms, with the line's CRC, and this clone to
  // the rom's Clones.
  void LinkRom(std::string_view romName, TRom* rom, std::string_view lineCrc);

  // The file name under which this clone lists the first rom whose Crc
  // equals crc exactly; empty when there is none.
  std::string RomNameInClone(std::string_view crc) const;
};

}  // namespace zk
