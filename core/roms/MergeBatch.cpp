#include "roms/MergeBatch.h"

#include <set>

#include "gamedb/GamesList.h"
#include "roms/ArchiveStamps.h"
#include "roms/PathsList.h"
#include "util/TextUtils.h"
#include "zip/ZipLibrary.h"

namespace zk {
namespace {

constexpr const char* kCacheFormat = "1.20";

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

void DeleteFromList(TStringList<TZipRom>& list, const TZipRom* member, const std::string& key) {
  if (const int at = list.IndexOfObject(key, member); at >= 0) list.Delete(at);
}

}  // namespace

TMergeBatch::TMergeBatch(TPathsList& paths, TGamesList& games)
    : paths_(paths), games_(games), changing_(games.AppDir) {}

TMergeBatch::~TMergeBatch() = default;

TCacheFileEditor& TMergeBatch::CacheOf(TPath* dir) {
  std::unique_ptr<TCacheFileEditor>& cache = caches_[dir];
  if (!cache)
    cache =
        std::make_unique<TCacheFileEditor>(dir->Name + "zelkovane.dat", kCacheFormat, dir->Name);
  return *cache;
}

void TMergeBatch::Record(TPath* dir, const std::string& archive, const std::string& name,
                         const std::string& crc, TRom* rom, std::shared_ptr<const std::string> data,
                         const std::string& member) {
  TAddition add;
  add.Member = member;
  add.Data = std::move(data);
  add.Name = name;
  add.Dir = dir;
  add.Archive = archive;
  add.Line = CacheOf(dir).Insert(archive, CacheLine(archive, name, crc));
  add.Rom = rom;
  TRomBefore& before =
      romsBefore_.try_emplace(rom, TRomBefore{rom->Status, rom->Crc, 0}).first->second;
  ++before.Additions;
  rom->Status = kRomFound;
  if (rom->Crc == kNoDumpCrc) Rekey(games_, rom, crc);
  add.ArchiveCreated = dir->Files.IndexOf(archive) < 0;
  add.ArchiveFile = dir->FindOrAddFile(archive);
  add.ZipRom = TZipRom::Create(add.ArchiveFile, name, crc);
  const std::string target = dir->Name + archive;
  auto [at, firstAddition] = byTarget_.try_emplace(target);
  if (firstAddition) targets_.push_back(target);
  at->second.push_back(pending_.size());
  pending_.push_back(std::move(add));
}

void TMergeBatch::Write(int level, const std::function<void(const std::string&)>& warn) {
  // The batch is taken over first: an error on the way does not write it
  // twice.
  const std::vector<TAddition> pending = std::move(pending_);
  const std::vector<std::string> targets = std::move(targets_);
  std::unordered_map<std::string, std::vector<size_t>> byTarget = std::move(byTarget_);
  pending_.clear();
  targets_.clear();
  byTarget_.clear();
  if (pending.empty()) return;
  std::set<std::string> dirNames;
  std::set<TPath*> dirs;
  for (const TAddition& add : pending) {
    dirNames.insert(add.Dir->Name);
    dirs.insert(add.Dir);
  }
  changing_.Note(dirNames);
  std::vector<const TAddition*> added;
  size_t written = 0;  // targets whose job has run
  try {
    for (size_t t = 0; t < targets.size(); ++t) {
      const std::string& target = targets[t];
      paths_.DoStatus("Writing " + ExtractName(target) + " ...");
      paths_.DoProgress(static_cast<int>(t), static_cast<int>(targets.size()));
      const std::vector<size_t>& adds = byTarget[target];
      std::vector<std::pair<const std::string*, std::string>> members;
      members.reserve(adds.size());
      for (size_t a : adds) members.emplace_back(pending[a].Data.get(), pending[a].Name);
      std::string error;
      std::vector<bool> done;
      // A member already there is never replaced: that rom would be lost.
      ziplib::AddBuffersAs(target, members, level, error, &done, ziplib::TSameName::Keep);
      written = t + 1;
      // What did not reach the archive is taken back, latest first, and
      // each such member is warned about in the order it was met.
      for (size_t i = adds.size(); i-- > 0;)
        if (!done[i]) Undo(pending[adds[i]]);
      for (size_t i = 0; i < adds.size(); ++i) {
        if (done[i])
          added.push_back(&pending[adds[i]]);
        else if (warn)
          warn("File " + pending[adds[i]].Member + ": Zip problem... not copied.");
      }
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
    throw;
  }
  for (TPath* dir : dirs) CacheOf(dir).Save();
  UpdateStamps(added);
  changing_.Forget(dirNames);
}

void TMergeBatch::UpdateStamps(const std::vector<const TAddition*>& written) {
  // The archives written are now as the caches describe them. Without
  // stamps (a cache of an earlier version) the next start vouches for the
  // cache's archives itself.
  std::map<TPath*, std::set<std::string>> archives;
  for (const TAddition* add : written) archives[add->Dir].insert(add->Archive);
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

void TMergeBatch::Undo(const TAddition& add) {
  CacheOf(add.Dir).Remove(add.Line);
  TZipRom* member = add.ZipRom;
  DeleteFromList(add.ArchiveFile->Roms, member, member->Crc);
  DeleteFromList(paths_.ZipRomsByName, member, member->Name);
  DeleteFromList(paths_.ZipRomsByCrc, member, member->Crc);
  delete member;
  if (add.ArchiveCreated && add.ArchiveFile->Roms.Count() == 0) {
    if (const int at = add.Dir->Files.IndexOfObject(add.ArchiveFile); at >= 0)
      add.Dir->Files.Delete(at);
    if (const int at = paths_.AllFiles.IndexOfObject(add.ArchiveFile->Name, add.ArchiveFile);
        at >= 0)
      paths_.AllFiles.Delete(at);
    delete add.ArchiveFile;
  }
  TRomBefore& before = romsBefore_[add.Rom];
  if (--before.Additions == 0) {
    add.Rom->Status = before.Status;
    if (add.Rom->Crc != before.Crc) Rekey(games_, add.Rom, before.Crc);
  }
}

}  // namespace zk
