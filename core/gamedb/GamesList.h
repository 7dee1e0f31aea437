#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gamedb/Clone.h"
#include "gamedb/ClonesList.h"
#include "gamedb/Game.h"
#include "gamedb/Rom.h"
#include "gamedb/RomsList.h"
#include "util/StringList.h"
#include "zip/ZipMaster.h"

namespace zk {

class TSrcRomList;
class TTreeNode;
class TTreeView;

// The filters of the "Mame roms" tree.
enum class TTreeFilter { All = 0, Available = 1, Missing = 2 };

// Shown when the archive libraries do not work; the program then ends.
inline constexpr const char* kZipLibrariesMissingText =
    "*** Zipdll.dll or unzdll.dll not found***\n\n"
    "You must install these files in your windows system directory\n"
    "Download them from Zelkovane HomePage (see documentation)";

// The rom file name of a GamesUsingRom key "<file name> <i>": the text
// before the key's last blank. Rom file names may hold blanks ("three
// wishes.bin"), so the text before the first blank would cut them.
std::string GamesUsingRomFileName(std::string_view key);

// The game database: game name -> TGame, unsorted, in the order the games
// were created (the emulator's order). It owns its games; Clones owns every
// clone and Roms every rom; all other lists only refer.
class TGamesList : public TStringList<TGame> {
 public:
  // AppDir is the current directory; the current directory is not changed.
  TGamesList();
  // AppDir is appDir (games.dat lives there); when workDir is not empty the
  // current directory becomes workDir, where temporary files and extracted
  // members go. EZkError when workDir cannot be entered.
  // Both then create ZipMaster and check the archive libraries: when they do
  // not work, OnFatalError shows kZipLibrariesMissingText, OnTerminate ends
  // the program, and should it return, EZkError carries the text.
  TGamesList(const std::string& appDir, const std::string& workDir);
  ~TGamesList() override;

  // Frees every rom, clone and game (with their by-name indexes), then
  // empties the list. NoDumpRoms and the tree indexes are left alone.
  void Clear() override;

  // Tree node indexes of the tree fills.
  TStringList<TTreeNode> GameNodes{TListOrder::Unsorted};   // description -> node
  TStringList<TTreeNode> CloneNodes{TListOrder::Unsorted};  // description -> node
  // rom CRC (file name for a no-dump rom) -> node
  TStringList<TTreeNode> RomNodes{TListOrder::Sorted, TDuplicates::Accept};
  std::function<void(int percent)> OnProgress;
  std::function<void(const std::string& text)> OnStatus;
  std::function<void(const std::string& version)> OnVersion;
  std::function<void(int count)> OnSetsCount;
  std::function<void(int count)> OnClonesCount;
  std::function<void(int count)> OnRomsCount;
  std::string MameVersion;
  std::string AppDir;   // ends with "/"
  std::string MameDir;  // MameExe up to and including its last separator
  std::string MameExe;
  // The private work directory (ends with "/"): temporary and output files.
  std::string WorkDir;
  // every clone by name; owning
  TClonesList Clones{TListOrder::Sorted, TDuplicates::Ignore, TKeyIndex::Hashed};
  // every rom by Crc; "00000000" once per distinct rom without dump; owning
  TRomsList Roms{TListOrder::Sorted, TDuplicates::Accept, TKeyIndex::Hashed};
  // rom file name -> rom, for roms listed with CRC "00000000", of any set
  TStringList<TRom> NoDumpRoms{TListOrder::Sorted, TDuplicates::Ignore, TKeyIndex::Hashed};
  // Scratch lines of the readers (batch files, output files, games.dat).
  TStrings WorkList{TListOrder::Unsorted};
  // The database's archive component: lists dropped archives. Its CRC error
  // handler refuses a damaged member.
  std::unique_ptr<TZipMaster> ZipMaster;

  // Process-wide, set by the application: its error box with an OK button,
  // and the immediate end of the program.
  static inline std::function<void(const std::string& text)> OnFatalError;
  static inline std::function<void()> OnTerminate;

  int SetsCount() const { return Count(); }
  int ClonesCount() const { return Clones.Count(); }
  int RomsCount() const { return Roms.Count(); }
  // Raises OnSetsCount, OnClonesCount and OnRomsCount, in that order.
  void ReportCounts() const;
  // Raises OnProgress with index * 100 / total (truncated), 100 when total is 0.
  void ReportProgress(int index, int total) const;
  void ReportStatus(const std::string& text) const;

  // The game of that name (its description replaced), or a new game owned by
  // this database appended under name.
  TGame* FindOrAddGame(const std::string& name, const std::string& description);

  // The games that use the rom of key (a CRC as stored, or the file name of a
  // no-dump rom), each once, keyed "<file name> <i>" with the rom's file name
  // in the parent entry when the parent uses it, else in the first clone that
  // does; i is the clone's position in the rom's Clones. None when the rom is
  // unknown.
  std::unique_ptr<TStringList<TGame>> GamesUsingRom(const std::string& key) const;
  // The same entries, in the same order, without the list (empty when the
  // rom is unknown): for callers that ask for every rom of a collection.
  std::vector<std::pair<std::string, TGame*>> GamesUsingRomEntries(const std::string& key) const;

  // --- the emulator -------------------------------------------------------
  // True when MameExe is a usable emulator: it exists, is not "mame32.exe"
  // (any letter case), and "/?" (or, for emulators that refuse it, "-help")
  // ends with status 0; MameVersion is then the first output line up to its
  // first "-", blanks compacted, and MameDir the directory of MameExe. The
  // output file is removed in every case. EListIndexError when the emulator
  // printed nothing.
  bool ReadMameVersion();

  // --- the game list ------------------------------------------------------
  // Fills the database from AppDir + "games.dat" when present, else from the
  // emulator's -listinfo (or -listxml) output, and then writes games.dat.
  void LoadGames();
  // Reads the -listinfo lines held in WorkList into the database.
  void ReadListInfo();
  // Reads an emulator's -listxml file into the database, streaming.
  void ReadListXml(const std::string& path);
  // Runs the emulator with -listxml and reads its list from a pipe while it
  // writes (after "Extracting Games...", OnVersion and the "neogeo" set). A
  // list that does not parse raises EZkError once the emulator has ended
  // well; an emulator that cannot start or ends with another status than 0
  // lists nothing: false, and the database is left empty.
  bool ReadEmulatorListXml();
  // The same for a list held in memory.
  void ReadListXmlText(std::string_view xml);

  // --- the cache ------------------------------------------------------------
  // Writes the database as games.dat lines to fileName (through a temporary
  // file and a rename).
  void SaveToCache(const std::string& fileName);
  // Loads AppDir + "games.dat"; a file that does not fit the emulator (or has
  // fewer than its three header lines) is deleted and LoadGames runs again.
  void LoadFromCache();

  // --- availability ---------------------------------------------------------
  // Marks found every rom whose CRC is a key of foundCrcs (the first rom of a
  // key), then recomputes the clone and game flags.
  void AnalyseRoms(const TStringListBase& foundCrcs);
  void ResetRomStatus();
  // Clone and game flags from the roms' Status and NoDump, in fixed passes
  // over roms and clones.
  void ComputeSetStatus();

  // --- the "Mame roms" tree ------------------------------------------------
  // Refills tree with sets, member games and roms passing filter, sorted by
  // text; node objects are the TGame, TClone and TRom shown.
  void FillTreeView(TTreeView& tree, TTreeFilter filter);

  // --- the "New roms" tree --------------------------------------------------
  // Both fills find set and member nodes through GameNodes and CloneNodes
  // and file rom nodes in RomNodes (emptied first when the tree is empty).
  // "All": every member game that uses a rom of srcRoms, with all its roms;
  // the roms the dropped archives bring are pictured found, the member and
  // set nodes pictured from their roms.
  void FillSrcTreeAll(TTreeView& tree, const TSrcRomList& srcRoms);
  // "New": the roms of srcRoms the collection lacks, each under every member
  // game that uses it, by that member's file name; no pictures.
  void FillSrcTreeNew(TTreeView& tree, const TSrcRomList& srcRoms);

  // Reader steps shared by the text and XML game lists.
  // Links one rom line of clone: the Neo-Geo BIOS files go to the "neogeo"
  // set once, every other rom through AddRom; a no-dump line's rom is
  // registered in NoDumpRoms. Returns the rom linked, or none.
  TRom* LinkListedRom(TClone* clone, const std::string& crc, const std::string& romName);
  // The set an archive of that base name belongs to: the set of that name,
  // or the set of the member game of that name; none when there is neither.
  TGame* SetOfName(std::string_view name) const;
  // The game a listed entry belongs to: its parent's (created on the spot,
  // described by its name, when not read yet), or a game of its own.
  TGame* GameOfEntry(const std::string& name, const std::string& description,
                     const std::string& cloneOf);

 private:
  // Reads and writes the whole model, displaced clones included.
  friend class TGamesSnapshot;

  void StartZipMaster();
  // Runs the emulator with one option, standard output into WorkDir + file.
  int RunEmulator(const std::string& option, const std::string& outputFile);
  void DeleteWorkFiles(std::initializer_list<const char*> names);
  // The set node and the member node of clone in the "New roms" tree, found
  // in GameNodes and CloneNodes or added (picture 0) and filed there.
  TTreeNode* SrcMemberNode(TTreeView& tree, TClone* clone);

  // Clones read back from a cache in which their name occurs twice: the
  // index keeps the later one; these are still owned and freed by Clear.
  std::vector<std::unique_ptr<TClone>> displacedClones_;
};


}  // namespace zk
