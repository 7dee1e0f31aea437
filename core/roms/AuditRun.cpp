#include "roms/AuditRun.h"

#include "gamedb/GamesList.h"
#include "roms/FixOperation.h"
#include "roms/PathsList.h"
#include "util/TextCompare.h"
#include "util/TextUtils.h"
#include "zip/ArchiveEdit.h"

namespace zk {
namespace {

// Passes over the blocked members: each either moves one or parks one, so
// this is far more than a real collection needs.
constexpr int kMaxPasses = 64;

TFile* FileIn(const TPath* dir, const std::string& name) {
  const int at = dir->Files.IndexOf(name);
  return at < 0 ? nullptr : dir->Files.Objects(at);
}

}  // namespace

bool TPathsList::Audit(TGamesList& games, TStrings& fixOps, TStrings& report) {
  fixOps.Clear();
  report.Clear();
  bool writable = false;
  for (int d = 0; d < Count() && !writable; ++d) writable = !GetPath(d)->ReadOnly;
  if (!writable) {
    if (ShowErrorBox)
      ShowErrorBox("None of the rom directories can be written to: nothing can be repaired.");
    return false;
  }
  try {
    TAuditRun(*this, games, fixOps, report).Run();
  } catch (...) {
    // The model was a simulation: it describes the disk again.
    ScanRoms(games, false);
    throw;
  }
  ScanRoms(games, false);
  return true;
}

TAuditRun::TAuditRun(TPathsList& paths, TGamesList& games, TStrings& fixOps, TStrings& report)
    : paths_(paths), games_(games), fixOps_(fixOps), report_(report) {}

void TAuditRun::Run() {
  paths_.DoStatus("Checking filenames ...");
  for (int d = 0; d < paths_.Count(); ++d) total_ += paths_.GetPath(d)->Files.Count();
  total_ += paths_.ZipRomsByName.Count();
  counter_ = 0;
  Phase1();
  report_.Add("");
  paths_.DoStatus("Checking romsnames ...");
  Phase2();
  report_.Add("");
  WriteDeletions();
}

void TAuditRun::Op(std::initializer_list<std::string_view> fields, bool closed) {
  fixOps_.Add(fixop::Line(fields, closed));
}

bool TAuditRun::Known(const std::string& crc) const {
  // "00000000" stands for roms of which no dump is known: no content is
  // known by it (an empty file has that CRC).
  TRom* rom = nullptr;
  return crc != kNoDumpCrc && games_.Roms.Lookup(crc, rom);
}

bool TAuditRun::InDeleteList(const TFile* file) const {
  return deleteFiles_.count(file) > 0;
}

void TAuditRun::AddToDeleteList(const TFile* file) {
  deleteList_.push_back(file);
  deleteFiles_.insert(file);
}

// --- phase 1: the archives ----------------------------------------------------

void TAuditRun::Phase1() {
  for (int d = 0; d < paths_.Count(); ++d) {
    TPath* dir = paths_.GetPath(d);
    // Copies made into a directory join its list and are looked at too.
    for (int f = 0; f < dir->Files.Count(); ++f) {
      if (counter_ % (total_ / 50 + 1) == 0) paths_.DoProgress(counter_, total_);
      ++counter_;
      CheckFile(dir->Files.Objects(f));
    }
  }
}

void TAuditRun::CheckFile(TFile* file) {
  const bool deletable = paths_.DeleteFiles && !file->Path->ReadOnly;
  if (file->Roms.Count() == 0) {
    if (deletable) AddToDeleteList(file);
    return;
  }
  const std::string base = file->BaseName();
  TClone* clone = nullptr;
  if (games_.IndexOf(base) >= 0 || games_.Clones.Lookup(base, clone)) {
    // A set's archive: a second copy in a later directory goes.
    if (deletable && paths_.FindTargetPath(file->Name) != file->Path) AddToDeleteList(file);
    return;
  }
  // An unknown name: the game of its first known member names it.
  TRom* rom = nullptr;
  for (int r = 0; r < file->Roms.Count() && !rom; ++r)
    if (Known(file->Roms.Strings(r))) games_.Roms.Lookup(file->Roms.Strings(r), rom);
  if (!rom || rom->Clones.Count() == 0) {
    if (deletable) AddToDeleteList(file);
    return;
  }
  const std::string newName = rom->Clones.Objects(0)->Game->Name + ".zip";
  const std::string old = file->FullName();
  const TPath* oldDir = file->Path;
  TFile* renamed = nullptr;
  if (!paths_.RenameFileEntry(file, newName, renamed)) {
    if (deletable) AddToDeleteList(file);
    return;
  }
  if (renamed != file)
    for (int r = 0; r < renamed->Roms.Count(); ++r) removed_.erase(renamed->Roms.Objects(r));
  const std::string now = renamed->FullName();
  if (renamed->Path == oldDir) {
    report_.Add("rename zip " + old + " to " + now);
    Op({fixop::kRenameFile, old, now});
  } else {
    report_.Add("copy zip " + old + " to " + now);
    Op({fixop::kCopyFile, old, now});
  }
  if (paths_.DeleteFiles && !renamed->Path->ReadOnly &&
      paths_.FindTargetPath(renamed->Name) != renamed->Path)
    AddToDeleteList(renamed);
}

// --- phase 2: the members -----------------------------------------------------

void TAuditRun::Phase2() {
  TZipRomsList& byCrc = paths_.ZipRomsByCrc;
  firstWalk_ = true;
  for (int i = 0; i < byCrc.Count();) {
    paths_.DoProgress(counter_ + i, total_);
    if (!Visit(byCrc.Objects(i))) ++i;  // a removed member's place is taken by the next
  }
  firstWalk_ = false;
  // The members that found their place taken, again while that helps.
  for (int pass = 2; pass <= kMaxPasses && !blocked_.empty(); ++pass) {
    std::vector<TBlocked> blocked = std::move(blocked_);
    blocked_.clear();
    std::vector<TZipRom*> again;
    std::unordered_set<TZipRom*> seen;
    for (const TBlocked& b : blocked)
      if (seen.insert(b.Member).second) again.push_back(b.Member);
    const int before = fixOps_.Count();
    for (TZipRom* member : again)
      if (!removed_.count(member)) Visit(member);
    if (fixOps_.Count() > before) continue;
    // No member could move: a cycle, or members that cannot move at all.
    std::vector<TZipRom*> parked;
    if (!ParkBlockers(blocked_, parked)) break;
    for (TZipRom* member : parked) blocked_.push_back({member, member->File, member->Name});
  }
}

TZipRom* TAuditRun::Occupant(const TFile* archive, const std::string& name,
                             const TZipRom* member) const {
  const std::string key = MemberKey(name);
  for (int r = 0; r < archive->Roms.Count(); ++r) {
    TZipRom* other = archive->Roms.Objects(r);
    if (other != member && other->Crc != member->Crc && MemberKey(other->Name) == key) return other;
  }
  return nullptr;
}

TAuditRun::TGameArchive& TAuditRun::ArchiveOf(const TGame* game) {
  auto [it, fresh] = archives_.try_emplace(game);
  if (fresh) {
    it->second.ZipName = game->Name + ".zip";
    it->second.Dir = paths_.FindTargetPath(it->second.ZipName);
  }
  return it->second;
}

bool TAuditRun::FindAt(TGameArchive& archive, const std::string& romName, const std::string& crc,
                       TZipRom*& found) {
  if (!archive.FilesKnown) {
    int i = 0;
    const TFilesList& all = paths_.AllFiles;
    if (all.Find(archive.ZipName, i))
      for (; i < all.Count() && SameText(all.Strings(i), archive.ZipName); ++i)
        archive.Files.push_back(all.Objects(i));
    archive.FilesKnown = true;
  }
  // As FindZipRom: the match in the archive's own directory, else the last.
  found = nullptr;
  for (const TFile* file : archive.Files) {
    int r = 0;
    if (!file->Roms.Find(crc, r)) continue;
    for (; r < file->Roms.Count() && file->Roms.Strings(r) == crc; ++r) {
      TZipRom* member = file->Roms.Objects(r);
      if (member->Crc != crc || member->Name != romName) continue;
      found = member;
      if (file->Path == archive.Dir) return true;
    }
  }
  return found != nullptr;
}

const std::vector<TAuditRun::TTarget>& TAuditRun::TargetsOf(const std::string& crc) {
  auto fill = [this, &crc](std::vector<TTarget>& targets) {
    targets.clear();
    for (const auto& [key, game] : games_.GamesUsingRomEntries(crc))
      targets.push_back({&ArchiveOf(game), GamesUsingRomFileName(key)});
  };
  // The first walk meets each CRC once, its members one after the other.
  if (firstWalk_) {
    if (currentCrc_ != crc) {
      fill(current_);
      currentCrc_ = crc;
    }
    return current_;
  }
  auto [it, fresh] = targets_.try_emplace(crc);
  if (fresh) fill(it->second);
  return it->second;
}

bool TAuditRun::RightlyPlaced(const TZipRom* member) {
  if (!Known(member->Crc)) return false;
  const std::string key = MemberKey(member->Name);
  for (const TTarget& target : TargetsOf(member->Crc)) {
    if (FileIn(target.Archive->Dir, target.Archive->ZipName) == member->File &&
        MemberKey(target.RomName) == key)
      return true;
  }
  return false;
}

void TAuditRun::Created(TZipRom* member) {
  removed_.erase(member);
  destinations_.insert(member->File);
}

bool TAuditRun::Remove(TZipRom* member) {
  if (!paths_.RemoveRomEntry(member)) return false;
  removed_.insert(member);
  return true;
}

TZipRom* TAuditRun::PlanRename(TZipRom* member, const std::string& newName,
                               const std::string& srcName, bool& extractDone) {
  const std::string old = member->File->FullName();
  const std::string oldName = member->Name;
  TZipRom* renamed = nullptr;
  if (!paths_.RenameRomEntry(member, newName, renamed)) return nullptr;
  Created(renamed);
  if (!extractDone) {
    Op({fixop::kExtractRom, old, srcName});
    extractDone = true;
  }
  const std::string now = renamed->File->FullName();
  report_.Add("rename rom " + old + " - " + oldName + " - " + now + " - " + renamed->Name);
  Op({fixop::kZipFile, srcName, now, renamed->Name, renamed->Crc});
  Op({fixop::kDeleteRom, old, oldName, renamed->Crc});
  return renamed;
}

TAuditRun::TStatus TAuditRun::VisitTarget(TZipRom*& member, const TTarget& t,
                                          const std::string& srcName, bool& extractDone,
                                          bool& notUsed) {
  const std::string& romName = t.RomName;
  const std::string& zipName = t.Archive->ZipName;
  // A copy in an archive planned for deletion does not count: it goes.
  if (TZipRom* found = nullptr;
      FindAt(*t.Archive, romName, member->Crc, found) && !InDeleteList(found->File)) {
    if (found == member) notUsed = false;
    return TStatus::Found;
  }
  TFile* archive = FileIn(t.Archive->Dir, zipName);
  if (archive && Occupant(archive, romName, member)) {
    // Its place holds other data: it stays where it is for now.
    notUsed = false;
    blocked_.push_back({member, archive, romName});
    return TStatus::Blocked;
  }
  TFile* file = member->File;
  if (archive == file) {
    // The right archive under another name.
    if (TZipRom* renamed = PlanRename(member, romName, srcName, extractDone)) {
      member = renamed;
      notUsed = false;
      return TStatus::Found;
    }
    return TStatus::Refused;
  }
  const std::string old = file->FullName();
  TZipRom* copy = nullptr;
  if (!paths_.CopyRomEntry(member, zipName, romName, copy)) return TStatus::Refused;
  Created(copy);
  if (!archive && t.Archive->FilesKnown) {
    // A new archive: it comes first of its name, as in AllFiles.
    t.Archive->Files.insert(t.Archive->Files.begin(), copy->File);
  }
  if (!extractDone) {
    Op({fixop::kExtractRom, old, srcName});
    extractDone = true;
  }
  const std::string now = copy->File->FullName();
  report_.Add("copy rom " + old + " - " + member->Name + " - " + now + " - " + copy->Name);
  Op({fixop::kZipFile, srcName, now, copy->Name, copy->Crc});
  return TStatus::Found;
}

bool TAuditRun::Visit(TZipRom* member) {
  TFile* file = member->File;
  if (!Known(member->Crc)) {
    if (InDeleteList(file) || !paths_.DeleteRoms) return false;
    const std::string path = file->FullName();
    const std::string name = member->Name;
    const std::string crc = member->Crc;
    if (!Remove(member)) return false;
    report_.Add("rom " + path + " - " + name + " unknown. (delete)");
    Op({fixop::kDeleteRom, path, name, crc}, false);
    if (file->Roms.Count() == 0 && !file->Path->ReadOnly) AddToDeleteList(file);
    return true;
  }
  bool extractDone = false;
  bool notUsed = true;
  // The name under which an extraction stores the member in the work
  // directory, kept through renames.
  const std::string srcName = member->Name;
  const std::vector<TTarget>& targets = TargetsOf(member->Crc);
  // In the first walk the members of one CRC come one after the other: once
  // the first has been through every target, each target is settled (the
  // data found there, blocked, or refused) until the walk leaves the CRC.
  // The members after it then only need the target of their own archive's
  // name and the blocked ones; a rom used by a thousand sets costs a
  // thousand checks, not a million.
  TCrcWalk* walk = nullptr;
  if (firstWalk_) {
    if (walked_.Crc != member->Crc) walked_ = {member->Crc, false, {}, {}, {}};
    walk = &walked_;
  }
  if (walk && walk->Settled) {
    for (const auto& [at, archive] : walk->Blocked) {
      notUsed = false;
      blocked_.push_back({member, archive, targets[at].RomName});
    }
    if (walk->ByArchive.empty())
      for (size_t i = 0; i < targets.size(); ++i)
        walk->ByArchive.emplace(FoldCase(targets[i].Archive->ZipName), i);
    if (const auto own = walk->ByArchive.find(FoldCase(member->File->Name));
        own != walk->ByArchive.end() && !walk->IsBlocked[own->second])
      VisitTarget(member, targets[own->second], srcName, extractDone, notUsed);
  } else {
    for (size_t i = 0; i < targets.size(); ++i) {
      const TStatus status = VisitTarget(member, targets[i], srcName, extractDone, notUsed);
      if (!walk) continue;
      walk->IsBlocked.push_back(status == TStatus::Blocked);
      if (status == TStatus::Blocked) walk->Blocked.emplace_back(i, blocked_.back().Archive);
    }
    if (walk) walk->Settled = true;
  }
  file = member->File;
  if (notUsed && !InDeleteList(file)) {
    const std::string path = file->FullName();
    const std::string name = member->Name;
    const std::string crc = member->Crc;
    if (Remove(member)) {
      report_.Add("rom " + path + " - " + name + " not used in this set (delete).");
      Op({fixop::kDeleteRom, path, name, crc}, false);
      if (extractDone) Op({fixop::kDeleteFile, srcName});
      if (file->Roms.Count() == 0 && !file->Path->ReadOnly) AddToDeleteList(file);
      return true;
    }
  }
  if (extractDone) Op({fixop::kDeleteFile, srcName});
  return false;
}

bool TAuditRun::ParkBlockers(const std::vector<TBlocked>& blocked, std::vector<TZipRom*>& again) {
  std::unordered_set<const TZipRom*> parked;
  for (const TBlocked& b : blocked) {
    // A member moved aside in this round frees its place anyway.
    if (removed_.count(b.Member) || parked.count(b.Member)) continue;
    TZipRom* occupant = Occupant(b.Archive, b.Name, b.Member);
    if (!occupant || occupant->File->Path->ReadOnly || RightlyPlaced(occupant)) continue;
    // Data of unknown content keeps its name unless unknown roms go anyway.
    if (!Known(occupant->Crc) && !paths_.DeleteRoms) continue;
    auto taken = [&](const std::string& name) {
      for (int r = 0; r < b.Archive->Roms.Count(); ++r)
        if (MemberKey(b.Archive->Roms.Objects(r)->Name) == MemberKey(name)) return true;
      return false;
    };
    const std::string stem = ExtractName(occupant->Name) + ".parked";
    std::string aside = stem;
    for (int n = 2; taken(aside); ++n) aside = stem + std::to_string(n);
    const std::string srcName = occupant->Name;
    bool extractDone = false;
    if (TZipRom* renamed = PlanRename(occupant, aside, srcName, extractDone)) {
      Op({fixop::kDeleteFile, srcName});
      again.push_back(renamed);
      parked.insert(renamed);
    }
  }
  return !parked.empty();
}

// --- the archives to delete ---------------------------------------------------

void TAuditRun::WriteDeletions() {
  // An archive that received roms is where they belong (it was planned for
  // deletion while empty): it stays.
  for (const TFile* file : deleteList_)
    if (destinations_.count(file) && file->Roms.Count() > 0) deleteFiles_.erase(file);
  // An archive goes only when every rom the database knows in it is also in
  // an archive that stays.
  std::vector<const TFile*> deletions;
  for (const TFile* file : deleteList_) {
    if (!deleteFiles_.count(file)) continue;
    bool keep = false;
    for (int r = 0; r < file->Roms.Count() && !keep; ++r) {
      const std::string& crc = file->Roms.Objects(r)->Crc;
      if (!Known(crc)) continue;
      bool elsewhere = false;
      int i = 0;
      TZipRomsList& byCrc = paths_.ZipRomsByCrc;
      if (byCrc.Find(crc, i))
        for (; i < byCrc.Count() && !elsewhere && SameText(byCrc.Strings(i), crc); ++i)
          elsewhere = byCrc.Objects(i)->Crc == crc && !deleteFiles_.count(byCrc.Objects(i)->File);
      keep = !elsewhere;
    }
    if (keep) {
      deleteFiles_.erase(file);
      continue;
    }
    deletions.push_back(file);
  }
  for (const TFile* file : deletions) {
    const std::string path = file->FullName();
    Op({fixop::kDeleteFile, path});
    report_.Add("File " + path + " not used. (delete)");
  }
}

}  // namespace zk
