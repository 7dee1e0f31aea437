// The merge of new roms: every rom of the dropped archives that the
// collection lacks goes into the archive of every game that uses it.
//
// Members are walked in the order of the archives and of their directories,
// and every decision is taken there, as if each addition were written at
// once: the rom is extracted (once per member), its destinations are asked
// of the game database, and each destination's cache line, model member and
// rom status are recorded on the spot. Writing the archives is deferred: the
// additions an archive receives are gathered and written in one job per
// batch (libzip writes an archive whole, to a temporary file renamed over
// the old one), then each changed directory cache is written once. An
// archive that cannot be written takes back exactly what was recorded for
// it and warns for each of its members.
//
// Crash safety: an archive is written whole or not at all (libzip writes a
// temporary file and renames it). After a batch's archives its caches are
// written, then the stamps of the archives written, so that the next start
// trusts them without reading them. A kill before that leaves archives that
// differ from their stamps, which the next start reads again; for a
// directory without stamps (a cache of an earlier version), the directories
// of a batch are noted (TChangingDirs) before its first archive is written
// and forgotten after the stamps, and a noted directory is read again.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "gamedb/GamesList.h"
#include "newroms/SrcRomList.h"
#include "roms/ArchiveStamps.h"
#include "roms/CacheEditor.h"
#include "roms/ChangingDirs.h"
#include "roms/PathsList.h"
#include "util/Errors.h"
#include "util/TextCompare.h"
#include "util/TextUtils.h"
#include "zip/ZipDirEntry.h"
#include "zip/ZipLibrary.h"
#include "zip/ZipMaster.h"

namespace zk {
namespace {

namespace fs = std::filesystem;
using ziplib::TArchiveReader;

constexpr const char* kCacheFormat = "1.20";
constexpr const char* kExtractDirPrefix = "merge-";
constexpr const char* kNoWritableDirectory =
    "No rom directory can be written to: the new roms cannot be merged.";

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string CacheLine(const std::string& archive, const std::string& member,
                      const std::string& crc) {
  return kSepA4 + archive + kSepA4 + member + kSepA4 + crc + kSepA4;
}

// Files rom under crc in the database's rom index, its key following its CRC.
void Rekey(TGamesList& games, TRom* rom, const std::string& crc) {
  const std::string oldKey = rom->Crc;
  rom->Crc = crc;
  if (const int at = games.Roms.IndexOfObject(oldKey, rom); at >= 0) games.Roms.Delete(at);
  games.Roms.PutObject(rom->Crc, rom);
}

// Whether the archive holds a member of that name (the model keeps file
// names in lower case, as the game list does).
bool HoldsName(const TFile* archive, const std::string& name) {
  for (auto member : archive->Roms)
    if (member.Object->Name == name) return true;
  return false;
}

void DeleteFromList(TStringList<TZipRom>& list, const TZipRom* member, const std::string& key) {
  if (const int at = list.IndexOfObject(key, member); at >= 0) list.Delete(at);
}

// One addition decided and recorded, waiting for its archive to be written.
struct TPendingAdd {
  std::string Member;  // the source member's name, for the warning
  std::string File;    // the extracted member
  std::string Name;    // its name in the archive
  TPath* Dir = nullptr;
  std::string ArchiveName;  // the target's name in Dir
  TCacheEditor::Handle Line;
  TRom* Rom = nullptr;
  TFile* Archive = nullptr;
  bool ArchiveCreated = false;
  TZipRom* ZipRom = nullptr;
};

// What a rom was before the merge first marked it, and how many of its
// recorded additions stand.
struct TRomBefore {
  std::uint8_t Status = kRomNotFound;
  std::string Crc;
  int Additions = 0;
};

class TRomMerge {
 public:
  TRomMerge(TPathsList& paths, TGamesList& games)
      : paths_(paths), games_(games), changing_(games.AppDir) {}
  ~TRomMerge() { RemoveExtractDir(); }
  TRomMerge(const TRomMerge&) = delete;
  TRomMerge& operator=(const TRomMerge&) = delete;

  void Run(const TStringListBase& zips);

 private:
  // False when the archive is missing: the merge stops there.
  bool MergeArchive(const std::string& archive);
  void MergeMember(const std::string& archiveName, TArchiveReader& reader, bool readable, int index,
                   const ZipDirEntry& entry);
  // The destinations of one extracted member; false when it has none.
  bool AddDestinations(TRom* rom, const std::string& member, const std::string& crc,
                       const std::string& file);
  bool TargetWritable(const std::string& target);
  TCacheEditor& CacheOf(TPath* dir);
  // Writes the gathered additions, archive by archive, then the caches.
  void Flush();
  void Undo(const TPendingAdd& add);
  // Brings the stamps of the archives written up to date.
  void UpdateStamps(const std::vector<const TPendingAdd*>& written);
  std::string ExtractDir();
  void RemoveExtractDir();
  void RemoveStaleExtractDirs();
  void Warn(const std::string& text) const {
    if (TPathsList::ShowWarningBox) TPathsList::ShowWarningBox(text);
  }

  TPathsList& paths_;
  TGamesList& games_;
  TChangingDirs changing_;
  // Lists the target archives (its own warnings included) before they
  // receive their first addition.
  TZipMaster mergeZip_;
  int total_ = 0;
  int position_ = 0;
  std::string extractDir_;
  int extracted_ = 0;
  std::uint64_t batchBytes_ = 0;
  std::vector<TPendingAdd> pending_;
  std::vector<std::string> targets_;  // in the order of their first addition
  std::unordered_map<std::string, std::vector<size_t>> byTarget_;
  std::map<std::string, bool> writable_;
  std::map<TPath*, std::unique_ptr<TCacheEditor>> caches_;
  std::unordered_map<TRom*, TRomBefore> romsBefore_;
  // "archive: name" of each addition refused to keep a member of that name.
  std::vector<std::string> kept_;
};

void TRomMerge::RemoveStaleExtractDirs() {
  // A merge that was killed leaves its directory behind.
  std::error_code ec;
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(games_.WorkDir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind(kExtractDirPrefix, 0) == 0)
      stale.push_back(it->path());
  for (const fs::path& path : stale) fs::remove_all(path, ec);
}

std::string TRomMerge::ExtractDir() {
  if (!extractDir_.empty()) return extractDir_;
  std::string dir = games_.WorkDir + kExtractDirPrefix + "XXXXXX";
  if (!::mkdtemp(dir.data()))
    throw EZkError("Cannot create a directory in the work directory " + games_.WorkDir);
  extractDir_ = dir + "/";
  return extractDir_;
}

void TRomMerge::RemoveExtractDir() {
  if (extractDir_.empty()) return;
  std::error_code ec;
  fs::remove_all(extractDir_, ec);
  extractDir_.clear();
}

void TRomMerge::Run(const TStringListBase& zips) {
  RemoveStaleExtractDirs();
  TZipMaster& zip = *paths_.RomsZipMaster;
  // The total of the progress. An archive that cannot be listed costs its
  // error once it is merged, not here: its error is cleared at once so that
  // it does not reject the next archive.
  for (int i = 0; i < zips.Count(); ++i) {
    zip.SetZipFileName(zips.Strings(i));
    total_ += zip.EntryCount();
    zip.ErrCode = 0;
  }
  try {
    for (int i = 0; i < zips.Count(); ++i)
      if (!MergeArchive(zips.Strings(i))) break;
  } catch (...) {
    // What was recorded is written before the error ends the merge.
    try {
      Flush();
    } catch (...) {
    }
    throw;
  }
  Flush();
  if (!kept_.empty()) {
    // One message for them all: a parent and its clones can bring many.
    std::string names;
    for (size_t i = 0; i < kept_.size() && i < 5; ++i) names += (i ? ", " : "") + kept_[i];
    if (kept_.size() > 5) names += ", ...";
    Warn(kept_.size() == 1
             ? "1 new rom was not copied: its archive already holds another file of that name (" +
                   names + ")."
             : std::to_string(kept_.size()) +
                   " new roms were not copied: their archives already hold other files of those "
                   "names (" +
                   names + ").");
  }
}

bool TRomMerge::MergeArchive(const std::string& archive) {
  const std::string archiveName = ExtractName(archive);
  if (!FileExists(archive)) return false;
  TZipMaster& zip = *paths_.RomsZipMaster;
  zip.SetZipFileName(archive);
  if (zip.ErrCode != 0) {
    if (TPathsList::ShowErrorBox)
      TPathsList::ShowErrorBox("File \"" + archiveName + "\": " + zip.Message);
    zip.ErrCode = 0;
    return true;
  }
  TArchiveReader reader;
  bool opened = false;
  bool readable = false;
  for (int j = 0; j < zip.EntryCount(); ++j) {
    paths_.DoProgress(position_++, total_);
    const ZipDirEntry& entry = zip.Entries()[static_cast<size_t>(j)];
    if (entry.UncompressedSize == 0) continue;
    if (!opened) {
      // The archive is opened for reading once, when its first member with
      // data is met.
      std::string error;
      readable = reader.Open(archive, static_cast<std::uint64_t>(zip.EntryCount()), error);
      opened = true;
    }
    MergeMember(archiveName, reader, readable, j, entry);
    if (batchBytes_ >= TPathsList::MergeBatchBytes) Flush();
  }
  return true;
}

void TRomMerge::MergeMember(const std::string& archiveName, TArchiveReader& reader, bool readable,
                            int index, const ZipDirEntry& entry) {
  // A member stored in a folder is known by its bare name throughout.
  const std::string member = FoldCase(BareMemberName(entry.FileName));
  const std::string crc = CrcToText(entry.Crc32);
  paths_.DoStatus("Copying " + archiveName + " - " + member + " ...");
  TRom* rom = nullptr;
  if (!games_.Roms.Lookup(crc, rom) && !games_.NoDumpRoms.Lookup(member, rom)) return;
  if (rom->Status == kRomFound) return;
  bool anyWritable = false;
  for (int d = 0; d < paths_.Count() && !anyWritable; ++d)
    anyWritable = !paths_.GetPath(d)->ReadOnly;
  if (!anyWritable) throw EZkError(kNoWritableDirectory);

  const std::string file = ExtractDir() + std::to_string(++extracted_);
  if (!readable || !reader.ExtractTo(static_cast<std::uint64_t>(index), file)) {
    Warn("File " + archiveName + ": Zip problem... not copied.");
    return;
  }
  if (AddDestinations(rom, member, crc, file)) {
    batchBytes_ += entry.UncompressedSize;
  } else {
    std::error_code ec;
    fs::remove(file, ec);
  }
}

bool TRomMerge::AddDestinations(TRom* rom, const std::string& member, const std::string& crc,
                                const std::string& file) {
  // A rom without dump is asked for by the member's name (the name that
  // recognised it), every other rom by its CRC.
  const std::unique_ptr<TStringList<TGame>> users =
      games_.GamesUsingRom(rom->NoDump ? member : crc);
  if (!users) return false;
  bool added = false;
  for (int k = 0; k < users->Count(); ++k) {
    const TGame* game = users->Objects(k);
    const std::string name = GamesUsingRomFileName(users->Strings(k));
    const std::string zipName = game->Name + ".zip";
    TPath* dir = paths_.FindTargetPath(zipName);
    // An archive the directory already holds keeps its spelling on disk.
    const int listed = dir->Files.IndexOf(zipName);
    const std::string archive = listed >= 0 ? dir->Files.Strings(listed) : zipName;
    const std::string target = dir->Name + archive;
    // A member of that name already there (or merged a moment ago: a parent
    // and its clone may list different roms under one name) is kept; that
    // rom would be lost otherwise.
    if (listed >= 0 && HoldsName(dir->Files.Objects(listed), name)) {
      kept_.push_back(archive + ": " + name);
      continue;
    }
    if (!TargetWritable(target)) {
      Warn("File " + member + ": Zip problem... not copied.");
      continue;
    }
    TPendingAdd add;
    add.Member = member;
    add.File = file;
    add.Name = name;
    add.Dir = dir;
    add.ArchiveName = archive;
    add.Line = CacheOf(dir).Insert(archive, CacheLine(archive, name, crc));
    add.Rom = rom;
    TRomBefore& before =
        romsBefore_.try_emplace(rom, TRomBefore{rom->Status, rom->Crc, 0}).first->second;
    ++before.Additions;
    rom->Status = kRomFound;
    if (rom->Crc == kNoDumpCrc) Rekey(games_, rom, crc);
    add.ArchiveCreated = listed < 0;
    add.Archive = dir->FindOrAddFile(archive);
    add.ZipRom = TZipRom::Create(add.Archive, name, crc);
    auto [at, firstAddition] = byTarget_.try_emplace(target);
    if (firstAddition) targets_.push_back(target);
    at->second.push_back(pending_.size());
    pending_.push_back(std::move(add));
    added = true;
  }
  return added;
}

bool TRomMerge::TargetWritable(const std::string& target) {
  auto [at, first] = writable_.try_emplace(target, false);
  if (first) {
    // Listing the target shows the archive component's own warnings about
    // it; whether it can take an addition is libzip's answer.
    mergeZip_.SetZipFileName(target);
    std::string error;
    at->second = ziplib::CanUpdate(target, error);
  }
  return at->second;
}

TCacheEditor& TRomMerge::CacheOf(TPath* dir) {
  std::unique_ptr<TCacheEditor>& cache = caches_[dir];
  if (!cache)
    cache = std::make_unique<TCacheEditor>(dir->Name + "zelkovane.dat", kCacheFormat, dir->Name);
  return *cache;
}

void TRomMerge::Flush() {
  // The batch is taken over first: an error on the way does not write it
  // twice.
  const std::vector<TPendingAdd> pending = std::move(pending_);
  const std::vector<std::string> targets = std::move(targets_);
  std::unordered_map<std::string, std::vector<size_t>> byTarget = std::move(byTarget_);
  pending_.clear();
  targets_.clear();
  byTarget_.clear();
  batchBytes_ = 0;
  if (pending.empty()) {
    RemoveExtractDir();
    return;
  }
  std::set<std::string> dirNames;
  std::set<TPath*> dirs;
  for (const TPendingAdd& add : pending) {
    dirNames.insert(add.Dir->Name);
    dirs.insert(add.Dir);
  }
  changing_.Note(dirNames);
  std::vector<const TPendingAdd*> added;
  size_t written = 0;  // targets whose job has run
  try {
    for (size_t t = 0; t < targets.size(); ++t) {
      const std::string& target = targets[t];
      paths_.DoStatus("Writing " + ExtractName(target) + " ...");
      paths_.DoProgress(static_cast<int>(t), static_cast<int>(targets.size()));
      const std::vector<size_t>& adds = byTarget[target];
      std::vector<std::pair<std::string, std::string>> files;
      files.reserve(adds.size());
      for (size_t a : adds) files.emplace_back(pending[a].File, pending[a].Name);
      std::string error;
      std::vector<bool> done;
      // A member already there is never replaced: that rom would be lost.
      ziplib::AddFilesAs(target, files, mergeZip_.AddCompLevel, error, &done,
                         ziplib::TSameName::Keep);
      written = t + 1;
      // What did not reach the archive is taken back, latest first, and
      // each such member is warned about in the order it was met.
      for (size_t i = adds.size(); i-- > 0;)
        if (!done[i]) Undo(pending[adds[i]]);
      for (size_t i = 0; i < adds.size(); ++i)
        if (done[i]) added.push_back(&pending[adds[i]]);
      for (size_t i = 0; i < adds.size(); ++i)
        if (!done[i]) Warn("File " + pending[adds[i]].Member + ": Zip problem... not copied.");
    }
  } catch (...) {
    // An error ends the writing: what was not written is taken back, and
    // the caches are brought in step with the archives when they can be.
    for (size_t t = targets.size(); t-- > written;) {
      const std::vector<size_t>& adds = byTarget[targets[t]];
      for (size_t i = adds.size(); i-- > 0;) Undo(pending[adds[i]]);
    }
    try {
      for (TPath* dir : dirs) CacheOf(dir).Save();
      changing_.Forget(dirNames);
    } catch (...) {
    }
    RemoveExtractDir();
    throw;
  }
  for (TPath* dir : dirs) CacheOf(dir).Save();
  UpdateStamps(added);
  changing_.Forget(dirNames);
  RemoveExtractDir();
}

void TRomMerge::UpdateStamps(const std::vector<const TPendingAdd*>& written) {
  // The archives written are now as the caches describe them. Without
  // stamps (a cache of an earlier version) the next start vouches for the
  // cache's archives itself.
  std::map<TPath*, std::set<std::string>> archives;
  for (const TPendingAdd* add : written) archives[add->Dir].insert(add->ArchiveName);
  for (const auto& [dir, names] : archives) {
    TArchiveStampMap stamps;
    if (!ReadArchiveStamps(games_.AppDir, dir->Name, stamps)) continue;
    for (const std::string& name : names)
      if (TArchiveStamp stamp; StampArchive(dir->Name, name, stamp)) stamps[name] = stamp;
    std::vector<TArchiveStamp> all;
    all.reserve(stamps.size());
    for (auto& [name, stamp] : stamps) all.push_back(std::move(stamp));
    WriteArchiveStamps(games_.AppDir, dir->Name, all);
  }
}

void TRomMerge::Undo(const TPendingAdd& add) {
  CacheOf(add.Dir).Remove(add.Line);
  TZipRom* member = add.ZipRom;
  DeleteFromList(add.Archive->Roms, member, member->Crc);
  DeleteFromList(paths_.ZipRomsByName, member, member->Name);
  DeleteFromList(paths_.ZipRomsByCrc, member, member->Crc);
  delete member;
  if (add.ArchiveCreated && add.Archive->Roms.Count() == 0) {
    if (const int at = add.Dir->Files.IndexOfObject(add.Archive); at >= 0)
      add.Dir->Files.Delete(at);
    if (const int at = paths_.AllFiles.IndexOfObject(add.Archive->Name, add.Archive); at >= 0)
      paths_.AllFiles.Delete(at);
    delete add.Archive;
  }
  TRomBefore& before = romsBefore_[add.Rom];
  if (--before.Additions == 0) {
    add.Rom->Status = before.Status;
    if (add.Rom->Crc != before.Crc) Rekey(games_, add.Rom, before.Crc);
  }
}

}  // namespace

void TPathsList::MergeNewRoms(TGamesList& games, const TStringListBase& zips) {
  TRomMerge merge(*this, games);
  merge.Run(zips);
}

}  // namespace zk
