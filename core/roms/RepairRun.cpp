/*
 * Carries out a repair's fix-operation lines and keeps the model and the directory caches in step
 * with them. Repair asks for confirmation and moves into the work directory, then TRepairRun::Run
 * notes the directories the lines change and matches each extractrom line to the CRC that later
 * zipfile lines want. It then sends each line to a handler by its first field. ExtractRom leaves a
 * copy in the work directory and records its CRC in extracted_; ZipFile checks that CRC and queues
 * the addition in edits_. The handlers for whole archives call Settle first, and Run settles,
 * saves the caches, removes the copies and rescans from the caches.
 */
#include "roms/RepairRun.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <exception>
#include <filesystem>
#include <set>
#include <system_error>

#include "gamedb/GamesList.h"
#include "roms/ArchiveStamps.h"
#include "roms/ChangingDirs.h"
#include "roms/FixOperation.h"
#include "util/FileUtils.h"
#include "util/TextCompare.h"
#include "util/TextUtils.h"
#include "zip/ZipDirEntry.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

// The directory of a path: up to and including its last "/" (or "\").
std::string DirOf(const std::string& path) {
  // The part before the name, e.g. "roms/pacman.zip" (15 chars) less "pacman.zip" (10) gives
  // "roms/".
  return path.substr(0, path.size() - ExtractName(path).size());
}

// Reads 1 to 8 hex digits in either case with no prefix, e.g. "1f2E" gives 0x1F2E; an empty text,
// a ninth character or a non-hex character answers false.
bool ParseCrc(const std::string& text, std::uint32_t& crc) {
  if (text.empty() || text.size() > 8) return false;
  crc = 0;
  for (char c : text) {
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return false;
    crc = crc << 4 | static_cast<std::uint32_t>(digit);
  }
  return true;
}

// The CRC-32 of a file's data; false when it cannot be read.
bool FileCrc(const std::string& path, std::uint32_t& crc) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // crc32 with a null buffer gives zlib's starting value; the file is then summed in 64 KiB reads.
  uLong sum = crc32(0L, Z_NULL, 0);
  char buffer[1 << 16];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
    sum = crc32(sum, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(n));
  ::close(fd);
  crc = static_cast<std::uint32_t>(sum);
  // The loop ends with n == 0 at end of file and with n < 0 on a read error, so only a full read
  // answers true.
  return n == 0;
}

constexpr const char* kZipProblem = ": Zip problem... not copied.\n";

// Whether path is an archive without members. A scan from the caches does
// not see such an archive (the caches have member lines only), so a rename
// or a copy may meet one where it expects nothing; holding nothing, it may
// make way.
bool IsEmptyArchive(TZipMaster& zip, const std::string& path) {
  std::error_code ec;
  // A missing path or a directory is not an empty archive, so nothing is unlinked for it.
  if (!fs::is_regular_file(path, ec)) return false;
  zip.SetZipFileName(path);
  const bool empty = zip.ErrCode == 0 && zip.EntryCount() == 0;
  // The zip master is shared through RomsZipMaster, so its error is cleared for the next caller.
  zip.ErrCode = 0;
  return empty;
}

}  // namespace

TRepairResult TPathsList::Repair(TGamesList& games, const TStrings& fixOps) {
  // An unbound AskYesNo counts as No: the repair is cancelled before anything is touched.
  if (DeleteRoms &&
      !(AskYesNo && AskYesNo("Are you sure you want to delete all bad and useless roms ?")))
    return TRepairResult::Cancelled;
  std::error_code ec;
  // The extracted copies are named relative to WorkDir, so the process works from there; a failure
  // is ignored.
  fs::current_path(games.WorkDir, ec);
  return TRepairRun(*this, games, fixOps).Run();
}

TRepairRun::TRepairRun(TPathsList& paths, TGamesList& games, const TStrings& fixOps)
    : paths_(paths),
      games_(games),
      fixOps_(fixOps),
      workDir_(games.WorkDir),
      edits_(games.WorkDir + "repair-held/") {}

std::string TRepairRun::Field(int line, int n) const {
  return ExtractA4Field(fixOps_.Strings(line), n);
}

void TRepairRun::Warning(const std::string& text) {
  // Every warning makes the result Incomplete, also when the handler goes on to the next line.
  incomplete_ = true;
  if (TPathsList::ShowWarningBox) TPathsList::ShowWarningBox(text);
}

TPath* TRepairRun::WritableDirOf(const std::string& path) const {
  TPath* dir = paths_.PathNamed(DirOf(path));
  // A path outside every rom directory, or in a read-only one, gives nullptr, and the handlers
  // refuse to write there.
  return dir && !dir->ReadOnly ? dir : nullptr;
}

bool TRepairRun::Known(const std::string& crc) const {
  TRom* rom = nullptr;
  // The no-dump CRC never counts as known, so the only-copy guards never protect it.
  return crc != kNoDumpCrc && games_.Roms.Lookup(crc, rom);
}

bool TRepairRun::HeldElsewhere(const std::string& crc, const TFile* archive,
                               const std::optional<std::string>& name) const {
  const std::string key = name ? MemberKey(*name) : std::string();
  TZipRomsList& byCrc = paths_.ZipRomsByCrc;
  int i = 0;
  // Find gives the first index entry of that CRC; the loop walks the entries whose key matches it
  // ignoring case and checks the exact CRC. A same-CRC member in another archive answers true;
  // with a name, a differently named member of the same archive also does.
  if (!byCrc.Find(crc, i)) return false;
  for (; i < byCrc.Count() && SameText(byCrc.Strings(i), crc); ++i) {
    const TZipRom* member = byCrc.Objects(i);
    if (member->Crc != crc) continue;
    if (member->File != archive || (name && MemberKey(member->Name) != key)) return true;
  }
  return false;
}

std::vector<std::string> TRepairRun::DirectoriesChanged() const {
  std::set<std::string> dirs;
  for (int i = 0; i < fixOps_.Count(); ++i) {
    const std::string keyword = Field(i, 1);
    for (int n : {2, 3}) {
      // An extractrom line only reads its archive, and a zipfile line's second field is the
      // extracted copy in the work directory, so neither counts as a changed directory.
      if (keyword == fixop::kExtractRom || (keyword == fixop::kZipFile && n == 2)) continue;
      if (TPath* dir = WritableDirOf(Field(i, n))) dirs.insert(dir->Name);
    }
  }
  return {dirs.begin(), dirs.end()};
}

void TRepairRun::LookAhead() {
  // The lines are walked backwards, so next holds the CRC of the nearest later zipfile line for
  // each bare name. An extractrom line takes that CRC and erases it, so an earlier extraction sees
  // only the zipfile lines before it. E.g. extract A, zip A crc1, extract A, zip A crc2 gives the
  // first extraction crc1 and the second crc2.
  wantedCrc_.assign(static_cast<size_t>(fixOps_.Count()), std::nullopt);
  std::unordered_map<std::string, std::uint32_t> next;  // extracted name -> CRC wanted
  for (int i = fixOps_.Count() - 1; i >= 0; --i) {
    const std::string keyword = Field(i, 1);
    if (keyword == fixop::kZipFile) {
      if (std::uint32_t crc = 0; ParseCrc(Field(i, 5), crc)) next[ExtractName(Field(i, 2))] = crc;
    } else if (keyword == fixop::kExtractRom) {
      const std::string name = ExtractName(Field(i, 3));
      if (const auto it = next.find(name); it != next.end())
        wantedCrc_[static_cast<size_t>(i)] = it->second;
      next.erase(name);
    }
  }
}

TRepairResult TRepairRun::Run() {
  // The directories are listed and noted as changing before any line runs, so a run stopped at any
  // instant is followed by a scan of their archives.
  const std::vector<std::string> dirs = DirectoriesChanged();
  TChangingDirs changing(games_.AppDir);
  changing.Note({dirs.begin(), dirs.end()});
  std::error_code ec;
  fs::remove_all(workDir_ + "repair-held/", ec);  // a run stopped half-way left it
  LookAhead();
  std::exception_ptr error;
  try {
    const int count = fixOps_.Count();
    for (int i = 0; i < count; ++i) {
      // With a single line max is 0, which DoProgress reports as 100.
      paths_.DoProgress(i, count - 1);
      const std::string keyword = Field(i, 1);
      bool goOn = true;
      if (keyword == fixop::kExtractRom)
        goOn = ExtractRom(i);
      else if (keyword == fixop::kZipFile)
        goOn = ZipFile(i);
      else if (keyword == fixop::kDeleteFile)
        goOn = DeleteFile(i);
      else if (keyword == fixop::kDeleteRom)
        goOn = DeleteRom(i);
      else if (keyword == fixop::kCopyFile)
        goOn = CopyFile(i);
      else if (keyword == fixop::kRenameFile)
        goOn = RenameFile(i);
      // A handler answering false stops the repair: the lines after it are not carried out.
      if (!goOn) {
        incomplete_ = true;
        break;
      }
    }
  } catch (...) {
    // The error is kept so that pending edits are still written, the caches saved and the model
    // rebuilt before it is rethrown.
    error = std::current_exception();
  }
  // Always: what was carried out is written, the caches follow it, and the
  // model is rebuilt from them.
  try {
    Settle();
    caches_.Save();
    // After an error or a failed settle the stamps are not rewritten and the directories stay
    // noted, so the next scan reads their archives again.
    if (!error && !settledFailed_) {
      // The caches tell what the archives hold now: they are trusted as they
      // stand, without reading the archives changed here again.
      for (const std::string& dir : dirs) WriteArchiveStamps(games_.AppDir, dir, ListArchives(dir));
      SyncFileSystems(dirs);
      changing.Forget({dirs.begin(), dirs.end()});
    }
  } catch (...) {
    // The first error is the one rethrown.
    if (!error) error = std::current_exception();
  }
  edits_.Clear();
  // The copies are removed however the run ended, also after an error.
  for (const auto& [name, crc] : extracted_) ::unlink((workDir_ + name).c_str());
  // This rebuilds from the caches just saved (force is false).
  paths_.ScanRoms(games_, false);
  if (error) std::rethrow_exception(error);
  return incomplete_ ? TRepairResult::Incomplete : TRepairResult::Done;
}

bool TRepairRun::Settle() {
  // When nothing is pending the edits are only cleared, with no status or write.
  if (edits_.Empty()) {
    edits_.Clear();
    return true;
  }
  paths_.DoStatus("Writing archives ...");
  std::string failedPath, error;
  bool failedAdd = false;
  const bool ok = edits_.Flush([this](int done, int total) { paths_.DoProgress(done, total); },
                               failedPath, error, failedAdd);
  if (ok) return true;
  // The caches were edited for changes that are not on the disk: the
  // directories stay noted as changing and are read from their archives.
  settledFailed_ = true;
  // The run goes on only if the caller checks the answer; the handlers that settle stop the repair
  // on false.
  Warning("File " + ExtractName(failedPath) + kZipProblem + error);
  return false;
}

// --- the handlers -------------------------------------------------------------

bool TRepairRun::ExtractRom(int line) {
  const std::string zip = Field(line, 2);
  const std::string member = Field(line, 3);
  paths_.DoStatus("Extracting rom " + member + " ...");
  const std::string bare = ExtractName(member);
  ::unlink((workDir_ + bare).c_str());
  extracted_.erase(bare);
  TArchiveEdit& edit = edits_.Of(zip);
  std::string error = edit.Message();
  int at = -1;
  // The member holding the CRC a later zipfile wants is preferred, which tells apart two members
  // of one name; otherwise the first member of that name is used.
  if (const auto& crc = wantedCrc_[static_cast<size_t>(line)]) at = edit.Find(member, *crc);
  if (at < 0) at = edit.Find(member);
  // When the archive can be read but has no such member, that is the message; when it cannot be
  // read, its own message stays.
  if (edit.ErrCode() == 0 && at < 0) error = "No member " + member + " in " + zip;
  // Written under the line's spelling: the file system tells letter cases
  // apart, and the lines after it name the copy so.
  if (at < 0 || !edit.Extract(at, workDir_, bare, error)) {
    Warning("File " + member + kZipProblem + error);
    return false;
  }
  // ZipFile reads the CRC from here instead of reading the copy again.
  extracted_[bare] = edit.Members()[static_cast<size_t>(at)].Crc;
  return true;
}

bool TRepairRun::ZipFile(int line) {
  const std::string source = Field(line, 2);
  const std::string zip = Field(line, 3);
  const std::string name = Field(line, 4);
  const std::string crcText = Field(line, 5);
  paths_.DoStatus("Moving rom " + source + " ...");
  const std::string bare = ExtractName(source);
  const std::string file = workDir_ + bare;
  // Each failure here warns and stops the repair.
  auto fail = [&](const std::string& why) {
    Warning("File " + bare + kZipProblem + why);
    return false;
  };
  TPath* dir = WritableDirOf(zip);
  if (!dir) return fail(DirOf(zip) + " is not a rom directory that can be written to");
  std::uint32_t wanted = 0, crc = 0;
  if (!ParseCrc(crcText, wanted)) return fail("No CRC: " + crcText);
  // The recorded CRC of an extracted copy is used, otherwise the file in the work directory is
  // read to compute it.
  if (const auto it = extracted_.find(bare); it != extracted_.end())
    crc = it->second;
  else if (!FileCrc(file, crc))
    return fail("No file " + bare + " in " + workDir_);
  // Data whose CRC differs from the line's is never added.
  if (crc != wanted) return fail("The file " + bare + " is not the rom of CRC " + crcText);
  ClearReadOnly(zip);
  std::string error;
  if (!edits_.Add(zip, name, crc, file, error)) return fail(error);

  const std::string archive = ExtractName(zip);
  // The cache line, the rom's status and the model member follow the queued addition before it is
  // written; Settle's failure later keeps the directories noted.
  caches_.Insert(dir->Name, archive, name, crcText);
  TRom* rom = nullptr;
  if (games_.Roms.Lookup(crcText, rom)) rom->Status = kRomFound;
  // The member takes the database's spelling of the CRC when the database knows the rom.
  TZipRom::Create(dir->FindOrAddFile(archive), name, rom ? rom->Crc : crcText);
  return true;
}

bool TRepairRun::DeleteRom(int line) {
  const std::string zip = Field(line, 2);
  const std::string member = Field(line, 3);
  const std::string crcText = Field(line, 4);
  paths_.DoStatus("Deleting rom " + member + " ...");
  auto refuse = [&](const std::string& why) {
    Warning("Can't delete rom " + member + ". File deletion aborted.\n" + why);
    // Refusals warn and skip the line; the repair goes on.
    return true;  // the next line
  };
  TPath* dir = WritableDirOf(zip);
  if (!dir) return refuse(DirOf(zip) + " is not a rom directory that can be written to");
  ClearReadOnly(zip);
  TArchiveEdit& edit = edits_.Of(zip);
  // An archive that cannot be read is skipped with no warning from this handler.
  if (edit.ErrCode() != 0) return true;  // an archive that cannot be read: the next line
  std::uint32_t crc = 0;
  if (!ParseCrc(crcText, crc)) return refuse("No CRC: " + crcText);
  const std::string archive = ExtractName(zip);
  const int at = dir->Files.IndexOf(archive);
  TFile* file = at < 0 ? nullptr : dir->Files.Objects(at);
  // The last copy of a rom the database knows is never deleted.
  if (Known(crcText) && !HeldElsewhere(crcText, file, member))
    return refuse("It is the only copy of this rom.");
  // Only a member of that name with that CRC is removed; none found refuses the line.
  if (edits_.Delete(zip, member, crc) == 0)
    return refuse("The archive holds no member " + member + " of CRC " + crcText + ".");

  // Only the first matching model member is removed, matching a single cache line removal.
  for (int r = 0; file && r < file->Roms.Count(); ++r) {
    TZipRom* rom = file->Roms.Objects(r);
    if (rom->Crc == crcText && MemberKey(rom->Name) == MemberKey(member)) {
      paths_.RemoveRomEntry(rom);
      break;
    }
  }
  caches_.Remove(dir->Name, archive, member, crcText);
  return true;
}

bool TRepairRun::DeleteFile(int line) {
  const std::string path = Field(line, 2);
  const std::string name = ExtractName(path);
  paths_.DoStatus("Deleting file " + name + " ...");
  TPath* dir = paths_.PathNamed(DirOf(path));
  // A path in no rom directory is taken to be an extracted copy in the work directory.
  if (!dir) {
    // The extracted copy in the work directory.
    ClearReadOnly(workDir_ + name);
    ::unlink((workDir_ + name).c_str());
    extracted_.erase(name);
    return true;
  }
  if (dir->ReadOnly) return true;  // never; not reported, as a failed deletion
  // Pending edits are written first, since the archive's members are read from the disk below.
  if (!Settle()) return false;
  const int at = dir->Files.IndexOf(name);
  TFile* file = at < 0 ? nullptr : dir->Files.Objects(at);
  // Never the last copy of a rom the database knows.
  TZipMaster& zip = *paths_.RomsZipMaster;
  zip.SetZipFileName(path);
  zip.ErrCode = 0;
  for (int e = 0; e < zip.EntryCount(); ++e) {
    const ZipDirEntry& entry = zip.Entries()[static_cast<size_t>(e)];
    const std::string crc = CrcToText(entry.Crc32);
    // Any member whose known CRC has no copy outside this archive keeps the whole archive.
    if (Known(crc) && !HeldElsewhere(crc, file, {})) {
      Warning("Can't delete file " + path + ": it holds roms found nowhere else.");
      return true;
    }
  }
  ClearReadOnly(path);
  std::error_code ec;
  // The caches and model change only when the file is gone.
  if (::unlink(path.c_str()) != 0 && fs::exists(path, ec)) return true;  // not reported
  caches_.RemoveArchive(dir->Name, name);
  if (file) paths_.RemoveFileEntry(file);
  return true;
}

bool TRepairRun::CopyFile(int line) {
  const std::string from = Field(line, 2);
  const std::string to = Field(line, 3);
  paths_.DoStatus("Copying file " + ExtractName(from) + " ...");
  if (!Settle()) return false;
  TPath* dir = WritableDirOf(to);
  std::string error;
  // An empty archive at the target holds nothing, so it is removed to make way for the copy.
  if (dir && IsEmptyArchive(*paths_.RomsZipMaster, to)) ::unlink(to.c_str());
  if (!dir || !CopyFileDurably(from, to, error)) {
    Warning("Can't create file " + to + ".");
    return false;
  }
  TFile* file = dir->FindOrAddFile(ExtractName(to));
  // The copy's cache lines are rebuilt from its own members, replacing any lines for that name.
  caches_.RemoveArchive(dir->Name, file->Name);
  TZipMaster& zip = *paths_.RomsZipMaster;
  zip.SetZipFileName(file->FullName());
  // An unreadable copy is reported in an error box but the repair continues and its result is not
  // marked incomplete.
  if (zip.ErrCode != 0) {
    if (TPathsList::ShowErrorBox)
      TPathsList::ShowErrorBox("File \"" + file->BaseName() + "\": " + zip.Message);
    zip.ErrCode = 0;
    return true;
  }
  for (int e = 0; e < zip.EntryCount(); ++e) {
    const ZipDirEntry& entry = zip.Entries()[static_cast<size_t>(e)];
    // Spelt as the scan spells it, so that the scan's cache lines match.
    const std::string member = ScannedMemberName(entry.FileName);
    const std::string crc = CrcToText(entry.Crc32);
    // Folder entries (ending in "/" or "\") get a cache line but no model member.
    if (member.empty() || (member.back() != '/' && member.back() != '\\'))
      TZipRom::Create(file, member, crc);
    caches_.Append(dir->Name, file->Name, member, crc);
  }
  return true;
}

bool TRepairRun::RenameFile(int line) {
  const std::string from = Field(line, 2);
  const std::string to = Field(line, 3);
  paths_.DoStatus("Renaming file " + ExtractName(from) + " ...");
  if (!Settle()) return false;
  TPath* dir = WritableDirOf(from);
  std::string error;
  if (dir && WritableDirOf(to) == dir && IsEmptyArchive(*paths_.RomsZipMaster, to))
    ::unlink(to.c_str());
  // A rename is only carried out within one writable rom directory, and never over an existing
  // file.
  if (!dir || WritableDirOf(to) != dir || !RenameNoReplace(from, to, error)) {
    Warning("Can't rename file " + from + ".");
    return false;
  }
  const std::string oldName = ExtractName(from);
  const std::string newName = ExtractName(to);
  if (const int at = dir->Files.IndexOf(oldName); at >= 0) {
    TFile* renamed = nullptr;
    paths_.RenameFileEntry(dir->Files.Objects(at), newName, renamed);
  }
  // Started as the other handlers start a missing cache.
  caches_.RenameArchive(dir->Name, oldName, newName);
  return true;
}

}  // namespace zk
