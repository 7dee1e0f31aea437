// The merge of new roms: every rom of the dropped archives that the
// collection lacks goes into the archive of every game that uses it.
//
// Members are walked in the order of the archives and of their directories,
// and every decision is taken there, as if each addition were written at
// once: the rom is read (once per member, into memory, its CRC checked),
// its destinations are asked of the game database, and each destination is
// recorded in the batch (TMergeBatch), which does at once what a written
// addition does to the program's state. The archives are written when the
// batch holds MergeBatchBytes of member data, and at the end: each archive
// once per batch, with all its additions. No member passes through a file:
// nothing is left in the work directory, whatever happens.
#include <sys/stat.h>

#include <map>
#include <memory>
#include <vector>

#include "gamedb/GamesList.h"
#include "newroms/SrcRomList.h"
#include "roms/MergeBatch.h"
#include "roms/PathsList.h"
#include "util/Errors.h"
#include "util/TextCompare.h"
#include "util/TextUtils.h"
#include "zip/ZipDirEntry.h"
#include "zip/ZipLibrary.h"
#include "zip/ZipMaster.h"

namespace zk {
namespace {

using ziplib::TArchiveReader;

constexpr const char* kNoWritableDirectory =
    "No rom directory can be written to: the new roms cannot be merged.";

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether the archive holds a member of that name (the model keeps file
// names in lower case, as the game list does).
bool HoldsName(const TFile* archive, const std::string& name) {
  for (auto member : archive->Roms)
    if (member.Object->Name == name) return true;
  return false;
}

class TRomMerge {
 public:
  TRomMerge(TPathsList& paths, TGamesList& games)
      : paths_(paths), games_(games), batch_(paths, games) {}
  TRomMerge(const TRomMerge&) = delete;
  TRomMerge& operator=(const TRomMerge&) = delete;

  void Run(const TStringListBase& zips);

 private:
  // False when the archive is missing: the merge stops there.
  bool MergeArchive(const std::string& archive);
  void MergeMember(const std::string& archiveName, TArchiveReader& reader, bool readable, int index,
                   const ZipDirEntry& entry);
  // The destinations of one member's data; false when it has none.
  bool AddDestinations(TRom* rom, const std::string& member, const std::string& crc,
                       const std::shared_ptr<const std::string>& data);
  bool TargetWritable(const std::string& target);
  void WriteBatch();
  void Warn(const std::string& text) const {
    if (TPathsList::ShowWarningBox) TPathsList::ShowWarningBox(text);
  }

  TPathsList& paths_;
  TGamesList& games_;
  TMergeBatch batch_;
  // Lists the target archives (its own warnings included) before they
  // receive their first addition.
  TZipMaster mergeZip_;
  int total_ = 0;
  int position_ = 0;
  std::uint64_t batchBytes_ = 0;
  std::map<std::string, bool> writable_;
  // "archive: name" of each addition refused to keep a member of that name.
  std::vector<std::string> kept_;
};

void TRomMerge::Run(const TStringListBase& zips) {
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
      WriteBatch();
    } catch (...) {
    }
    throw;
  }
  WriteBatch();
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
    if (batchBytes_ >= TPathsList::MergeBatchBytes) WriteBatch();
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

  auto data = std::make_shared<std::string>();
  if (!readable || !reader.Read(static_cast<std::uint64_t>(index), *data)) {
    Warn("File " + archiveName + ": Zip problem... not copied.");
    return;
  }
  if (AddDestinations(rom, member, crc, data)) batchBytes_ += data->size();
}

bool TRomMerge::AddDestinations(TRom* rom, const std::string& member, const std::string& crc,
                                const std::shared_ptr<const std::string>& data) {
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
    batch_.Record(dir, archive, name, crc, rom, data, member);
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

void TRomMerge::WriteBatch() {
  batchBytes_ = 0;
  batch_.Write(mergeZip_.AddCompLevel, [this](const std::string& text) { Warn(text); });
}

}  // namespace

void TPathsList::MergeNewRoms(TGamesList& games, const TStringListBase& zips) {
  TRomMerge merge(*this, games);
  merge.Run(zips);
}

}  // namespace zk
