#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "util/StringList.h"

namespace zk {

class TFile;
class TGame;
class TPath;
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
  // A game's archive: its name, the directory it belongs to (FindTargetPath:
  // it does not change in phase 2) and the archives of that name in every
  // directory, in AllFiles order (known once asked for in phase 2, then kept
  // up to date as copies make new ones).
  struct TGameArchive {
    std::string ZipName;
    TPath* Dir;
    std::vector<TFile*> Files;
    bool FilesKnown = false;
  };
  // A game that uses a content: its archive and the rom's name there.
  struct TTarget {
    TGameArchive* Archive;
    std::string RomName;
  };
  // GamesUsingRom of a CRC as targets, worked out once per CRC: the
  // database does not change during an audit.
  const std::vector<TTarget>& TargetsOf(const std::string& crc);
  TGameArchive& ArchiveOf(const TGame* game);
  // FindZipRom for a target, from its archives.
  bool FindAt(TGameArchive& archive, const std::string& romName, const std::string& crc,
              TZipRom*& found);
  // What a member's visit found at a target.
  enum class TStatus : unsigned char { Found, Blocked, Refused };
  // The targets' states after the first member of a CRC in the first walk.
  struct TCrcWalk {
    std::string Crc;
    bool Settled;
    std::vector<bool> IsBlocked;                     // by target
    std::vector<std::pair<size_t, TFile*>> Blocked;  // target, archive blocked in
    // Folded archive name -> target, made when a second member comes.
    std::unordered_map<std::string, size_t> ByArchive;
  };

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
  // One target of a member's visit: copy, rename or nothing.
  TStatus VisitTarget(TZipRom*& member, const TTarget& target, const std::string& srcName,
                      bool& extractDone, bool& notUsed);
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
  bool RightlyPlaced(const TZipRom* member);
  bool Known(const std::string& crc) const;
  bool InDeleteList(const TFile* file) const;
  void AddToDeleteList(const TFile* file);
  void WriteDeletions();
  void Op(std::initializer_list<std::string_view> fields, bool closed = true);

  TPathsList& paths_;
  TGamesList& games_;
  TStrings& fixOps_;
  TStrings& report_;
  // The archives to delete, in the order decided (files are never freed
  // during an audit, nor renamed once on the list).
  std::vector<const TFile*> deleteList_;
  std::unordered_set<const TFile*> deleteFiles_;
  std::vector<TBlocked> blocked_;
  std::unordered_set<TZipRom*> removed_;                           // freed by this audit
  std::unordered_set<const TFile*> destinations_;                  // received copies or renames
  std::unordered_map<std::string, std::vector<TTarget>> targets_;  // after the first walk
  std::string currentCrc_;                                         // in the first walk
  std::vector<TTarget> current_;
  std::unordered_map<const TGame*, TGameArchive> archives_;
  bool firstWalk_ = false;
  TCrcWalk walked_;
  int counter_ = 0;
  int total_ = 0;
};

}  // namespace zk
