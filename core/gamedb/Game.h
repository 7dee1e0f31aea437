#pragma once

#include <string>

#include "gamedb/ClonesList.h"
#include "util/StringList.h"

namespace zk {

class TClone;
class TGamesList;
class TRom;

// A parent rom set: an entry that is nobody's clone, with its clones
// (including the clone carrying its own name).
class TGame {
 public:
  TGame(std::string name, std::string description, TGamesList* owner)
      : Name(std::move(name)), Description(std::move(description)), Owner(owner) {}

  std::string Name;
  std::string Description;
  bool Complete = false;          // all clones complete
  bool AnyCloneComplete = false;  // at least one clone complete
  bool SomeAvailable = false;     // some rom of some clone found
  bool HasNoDump = false;         // some clone has a rom with NoDump
  // clone name -> clone, sorted, duplicates ignored; refers only.
  TClonesList Clones{TListOrder::Sorted, TDuplicates::Ignore};
  // The database that created it; none for games read back from the cache.
  TGamesList* Owner;
  // rom file name -> the rom most recently linked under that name by one of
  // its clones: a no-dump line joins a rom by name only within its own set.
  TStringList<TRom> RomsByName{TListOrder::Sorted, TDuplicates::Ignore};
  // rom file name -> rom, for the rom lines of its clones listed with CRC
  // "00000000" (the rom registered last under a name); the scan gives these
  // roms the CRC of a member of this set's own archives.
  TStringList<TRom> NoDumpRoms{TListOrder::Sorted, TDuplicates::Ignore};

  // The clone of that name from the database's index when there is one (even
  // when it belongs to another game); otherwise a new clone of this game,
  // filed here and in the database. Needs an Owner (EZkError otherwise).
  TClone* AddClone(const std::string& name, const std::string& description);
};

}  // namespace zk
