#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "roms/ArchiveStamps.h"
#include "roms/File.h"
#include "roms/Path.h"
#include "roms/RepairResult.h"
#include "roms/RomLists.h"
#include "roms/ScanStart.h"
#include "roms/ZipRom.h"
#include "util/StringList.h"
#include "zip/ZipMaster.h"

namespace zk {

class TGamesList;

// Where the emulator's rom path comes from.
enum class TRomPathSource { MameCfg, MameIni, Default };

// The emulator's rom path as ";" + value + ";": the "rompath " line of
// mameDir + "mame.cfg"; without mame.cfg, the rompath of the first mame.ini
// found (TPathsList::MameIniPlaces); without either, ";roms/;.;".
TRomPathSource ReadRomPathSpec(const std::string& mameDir, std::string& spec);

// A rom path entry as a directory name: relative entries are taken under
// mameDir; blanks compacted; ending with "/".
std::string RomDirUnder(const std::string& mameDir, const std::string& entry);

// The directories a rom path text names (its elements up to the first empty
// one, blanks compacted, through RomDirUnder), without "."; dotSeen tells
// whether "." was among them (it stands for mameDir and always goes last).
std::vector<std::string> RomPathEntries(const std::string& mameDir, const std::string& spec,
                                        bool& dotSeen);

// The rom directories, in the order they were added (directory name ->
// TPath), with the archives and members found in them and three
// collection-wide indexes. Owns directories, archives and members (freed by
// ClearAll and by destruction).
class TPathsList : public TStringList<TPath> {
 public:
  TPathsList();
  ~TPathsList() override;
  // Copies the directory entries and the entries of the three indexes; the
  // objects are shared, not duplicated.
  void Assign(const TPathsList& other);

  std::function<void(int percent)> OnProgress;
  std::function<void(const std::string& text)> OnStatus;
  bool DeleteFiles = false;  // audit option "Delete unknown files"
  bool DeleteRoms = false;   // audit option "Delete unknown roms"
  TFilesList AllFiles{TListOrder::Sorted, TDuplicates::Accept};  // by file name
  TZipRomsList ZipRomsByName;                                    // by member name
  TZipRomsList ZipRomsByCrc;                                     // by CRC
  std::unique_ptr<TZipMaster> RomsZipMaster;

  // Process-wide, set by the application: its error box with an OK button.
  static inline std::function<void(const std::string& text)> ShowErrorBox;
  // Process-wide, set by the application: its warning box with an OK button.
  static inline std::function<void(const std::string& text)> ShowWarningBox;
  // Process-wide: whether files can be created and removed in a directory.
  // The default creates and removes a probe file; a missing directory is not
  // writable. Tests replace it (root writes everywhere).
  static inline std::function<bool(const std::string& dir)> WriteProbe;
  // Process-wide: where a mame.ini is looked for when the emulator's
  // directory has no mame.cfg. The default: mameDir, ~/.mame/, /etc/mame/.
  static inline std::function<std::vector<std::string>(const std::string& mameDir)> MameIniPlaces;

  // Appends a directory (its name ending with "/"), probed for writing.
  TPath* AddPath(const std::string& name);
  TPath* GetPath(int index) const { return Objects(index); }

  // Refills the list from the emulator's configuration found from mameDir
  // and returns it as the "RomsPaths" text (";" then each directory and
  // ";"): the "rompath " line of mameDir + "mame.cfg" (default "roms/" and
  // "."), or, without mame.cfg, the rompath of a mame.ini (mameDir,
  // ~/.mame/, /etc/mame/). "." always comes last.
  std::string ReadRomPath(const std::string& mameDir);

  // The directory a file of that name is written to: the first writable
  // directory holding it, else the first writable directory. EZkError when
  // no directory is writable.
  TPath* FindTargetPath(const std::string& fileName) const;

  void DoStatus(const std::string& text) const;
  // OnProgress with position * 100 / max (truncated), 100 when max is 0.
  void DoProgress(int position, int max) const;

  // Frees directories, archives and members and empties the indexes; with
  // keepDirectories the same directory names are added again (and probed).
  void ClearAll(bool keepDirectories);
  // Rebuilds the whole model, from the directory caches unless force (an
  // archive added or changed since its cache was written is read again),
  // from the archives otherwise (writing new caches), then gives each
  // no-dump rom the CRC of a member found under its file name in an archive
  // of its own set.
  void ScanRoms(TGamesList& games, bool force);
  // ScanRoms in two parts. BeginScan needs neither the game database nor the
  // user interface: it empties the model, lists the directories and reads
  // the caches it can trust into the model (AllFiles and the member indexes
  // too when nothing is left to read). It may run on another thread while that thread's caller
  // loads the game database; nothing else may use this list meanwhile.
  // FinishScan, on the user interface's thread, reads what the caches do not
  // describe (with progress and error boxes), writes the caches, fills the
  // indexes and adopts the no-dump CRCs.
  TScanStart BeginScan(const std::string& appDir, bool force);
  void FinishScan(TGamesList& games, TScanStart start);

  // --- audit and repair ----------------------------------------------------
  // Process-wide, set by the application: its confirmation with Yes and No
  // buttons (true for Yes; unbound: No).
  static inline std::function<bool(const std::string& text)> AskYesNo;

  // Plans the fix operations that bring the rom directories to one archive
  // per set, holding that set's roms under their names, and the report lines
  // (both lists emptied first), simulating each change on the model; then
  // rebuilds the model from the caches, also when an error passes through.
  // With DeleteRoms, members of unknown content are planned for deletion;
  // with DeleteFiles, archives with no place in that layout. False, after an
  // error box, when no rom directory can be written to (nothing planned).
  bool Audit(TGamesList& games, TStrings& fixOps, TStrings& report);

  // Carries out the fix operations in order (after a confirmation when
  // DeleteRoms is on), keeping the directory caches in step, then rebuilds
  // the model from the caches, also when an error passes through. Problems
  // are shown in message boxes.
  TRepairResult Repair(TGamesList& games, const TStrings& fixOps);

  // Model operations of the audit and the repair (the model only; refused
  // operations answer false and leave result as the input).
  // The member of an archive named zipName with that name and CRC, the one
  // in FindTargetPath(zipName) first, else the last seen.
  bool FindZipRom(const std::string& zipName, const std::string& romName, const std::string& crc,
                  TZipRom*& found) const;
  // The same with FindTargetPath(zipName) known.
  bool FindZipRom(const std::string& zipName, const std::string& romName, const std::string& crc,
                  const TPath* target, TZipRom*& found) const;
  // Renames file within its directory (a copy when the directory is
  // read-only); refused when the name is taken there.
  bool RenameFileEntry(TFile* file, const std::string& newName, TFile*& result);
  // A copy of file, with its members, named newName in
  // FindTargetPath(newName); refused when a file of that name is listed in
  // any directory.
  bool CopyFileEntry(TFile* file, const std::string& newName, TFile*& result);
  // Renames a member (a copy in the target directory when its directory is
  // read-only); refused when the name is the same or a member of its archive
  // with the same CRC has it.
  bool RenameRomEntry(TZipRom* rom, const std::string& newName, TZipRom*& result);
  // A copy of a member named romName in the archive zipName of
  // FindTargetPath(zipName); refused when it holds that CRC under that name.
  bool CopyRomEntry(TZipRom* rom, const std::string& zipName, const std::string& romName,
                    TZipRom*& result);
  // Frees a member and takes it out of the indexes; refused (false) in a
  // read-only directory.
  bool RemoveRomEntry(TZipRom* rom);
  // Frees an archive and its members and takes them out of the indexes.
  void RemoveFileEntry(TFile* file);
  // The directory of that name (letter case ignored); nullptr when none.
  TPath* PathNamed(std::string_view dirName) const;
  // Copies every rom of the archives zips that the collection lacks into
  // the archive of every game that uses it (GamesUsingRom), in the
  // directory FindTargetPath names, under the file name that game gives it;
  // appends its line to that directory's cache, files the member in the
  // model and marks the rom found (a rom without dump takes the member's
  // CRC). The additions an archive receives are written in one job per
  // batch (TMergeBatch): a kill leaves every archive whole, and the next
  // start reads again what the caches may not describe. A member of the same
  // name in the target archive is never replaced. Members are read into
  // memory, not extracted into files. EZkError when a rom would have to be
  // written and no directory is writable.
  void MergeNewRoms(TGamesList& games, const TStringListBase& zips);
  // Process-wide: how many bytes of member data a merge holds before it
  // writes its additions out.
  static inline std::uint64_t MergeBatchBytes = std::uint64_t{512} << 20;

 private:
  // Reads the listed archives of a directory into the model; lines receives
  // its cache lines (two header lines, then one per member).
  void ScanDirectory(TPath* dir, const std::vector<TArchiveStamp>& archives, int& done, int total,
                     TStrings& lines, TZipRomBatch& batch);
  // Reads one archive of dir into the model and appends its cache lines; an
  // archive that cannot be read is shown in an error box and left out.
  bool ReadArchive(TPath* dir, const std::string& name, TStrings& lines, TZipRomBatch& batch);
  // Fills dir from its cache, leaving in plan the archives added or changed
  // since the cache was last in step with them (to be read again) and
  // whether the cache and the stamps are to be rewritten (FinishScan).
  void UseCache(TPath* dir, const std::string& cacheFile, const std::string& appDir,
                TScanStart::TDir& plan);
  // Files the archives and members of every directory's batch in AllFiles
  // and the member indexes.
  void FileIndexes(TScanStart& start);
  void AdoptNoDumpCrcs(TGamesList& games);
};

}  // namespace zk
