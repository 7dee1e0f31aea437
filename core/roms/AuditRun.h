#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "util/StringList.h"

namespace zk {

class TFile;
class TGamesList;
class TPathsList;
class TZipRom;

// One audit: compares the model of the rom directories with the game
// database and plans, without touching the disk, the fix operations and the
// report lines, applying each planned change to the model as it goes.
//
// Phase 1 looks at the archives (names, empty archives, second copies of a
// set's archive); phase 2 walks the members by CRC and copies or renames
// each into the archive of every game that uses it, then removes what is not
// used where it is. Besides:
// - A member is never copied or renamed over a member of the same name that
//   holds other data (a zip tool would replace it and its data would be
//   lost); it then stays where it is. The members blocked that way are
//   visited again once the walk is over, as often as that lets them move;
//   when no further one can, a member that blocks one and does not belong
//   there under that name is renamed aside (".parked") to break the cycle.
// - An archive is planned for deletion only when every rom the database
//   knows that it holds is also in an archive that stays.
// - A member extracted for copies and then deleted has its extracted copy
//   removed too.
class TAuditRun {
 public:
  TAuditRun(TPathsList& paths, TGamesList& games, TStrings& fixOps, TStrings& report);
  // Phases 1 and 2 and the deletions of archives, on the model as it is.
  void Run();

 private:
  struct TBlocked {
    TZipRom* Member;
    TFile* Archive;  // where the member could not go
    std::string Name;
  };

  void Phase1();
  void CheckFile(TFile* file);
  void Phase2();
  // Plans what a member needs; true when it was removed from the model.
  bool Visit(TZipRom* member);
  // Renames a member within its archive (extract, add, delete).
  TZipRom* PlanRename(TZipRom* member, const std::string& newName, const std::string& srcName,
                      bool& extractDone);
  // Renames aside the members that block others and do not belong where
  // they are; true when one was.
  bool ParkBlockers(const std::vector<TBlocked>& blocked, std::vector<TZipRom*>& again);
  bool Remove(TZipRom* member);
  void Created(TZipRom* member);
  // The member of archive named name (letter case ignored) holding other
  // data than member; none when there is none.
  TZipRom* Occupant(const TFile* archive, const std::string& name, const TZipRom* member) const;
  // Whether the member belongs where it is, under its name.
  bool RightlyPlaced(const TZipRom* member) const;
  bool Known(const std::string& crc) const;
  bool InDeleteList(const TFile* file) const;
  void AddToDeleteList(const std::string& path);
  void WriteDeletions();
  void Op(std::initializer_list<std::string_view> fields, bool closed = true);

  TPathsList& paths_;
  TGamesList& games_;
  TStrings& fixOps_;
  TStrings& report_;
  std::vector<std::string> deleteList_;
  std::unordered_set<std::string> deleteSet_;
  std::vector<TBlocked> blocked_;
  std::unordered_set<TZipRom*> removed_;           // freed by this audit
  std::unordered_set<const TFile*> destinations_;  // received copies or renames
  int counter_ = 0;
  int total_ = 0;
};

}  // namespace zk
