// games.dat: three header lines (version text, executable file name, format
// tag), then one line per rom of every clone of every game, six fields each
// between 0xAC separators, every line ended by CR LF. The CRC of a line is
// the one the game list gave that line, so a reload rebuilds the same roms.
#include <filesystem>
#include <string_view>
#include <system_error>

#include "gamedb/GamesList.h"
#include "gamedb/GamesSnapshot.h"
#include "util/Errors.h"
#include "util/TextFile.h"
#include "util/TextUtils.h"

namespace zk {
namespace {

constexpr const char* kCacheFormat = "1.20";

}  // namespace

void TGamesList::SaveToCache(const std::string& fileName) {
  // Room for every line at once: growing a buffer of 37 MB by doubling
  // copied it twice and touched twice the pages. Reserved pages that stay
  // unused cost nothing.
  size_t lines = 0;
  for (auto game : *this)
    for (auto clone : game.Object->Clones) lines += static_cast<size_t>(clone.Object->Roms.Count());
  std::string out;
  out.reserve(lines * 160 + 1024);
  for (const std::string& header : {MameVersion, ExtractName(MameExe), std::string(kCacheFormat)}) {
    out += header;
    out += "\r\n";
  }
  ReportStatus("Saving datas to file...");
  for (int g = 0; g < Count(); ++g) {
    ReportProgress(g, Count());
    const TGame* game = Objects(g);
    for (int c = 0; c < game->Clones.Count(); ++c) {
      const TClone* clone = game->Clones.Objects(c);
      for (int r = 0; r < clone->Roms.Count(); ++r) {
        for (const std::string* field : {&game->Name, &game->Description, &clone->Name,
                                         &clone->Description, &clone->Roms.Strings(r)}) {
          out += kSepAC;
          out += *field;
        }
        out += kSepAC;
        out += clone->RomLineCrcs[static_cast<size_t>(r)];
        out += kSepAC;
        out += "\r\n";
      }
    }
  }
  WriteFileAtomically(fileName, out);
  // An image of the games.dat replaced here no longer holds.
  TGamesSnapshot::Remove(fileName);
  ReportStatus("");
  ReportProgress(0, 100);
}

void TGamesList::LoadFromCache() {
  const std::string path = AppDir + "games.dat";
  WorkList.Clear();
  // The stamp before the read: a games.dat replaced meanwhile then does not
  // match the image written from this read.
  TGamesSnapshot::TStamp stamp;
  const bool stamped = TGamesSnapshot::StampOf(path, stamp);
  // The header first, from the file's first block; the whole file only when
  // the image of the model cannot stand in for it.
  std::string bytes = ReadFileHead(path, 4096);
  bool whole = bytes.size() < 4096;
  std::string_view header[3];
  size_t at = 0;
  int headerLines = 0;
  for (int pass = 0; pass < 2; ++pass) {
    at = 0;
    headerLines = 0;
    for (; headerLines < 3 && at < bytes.size(); ++headerLines) {
      const size_t end = LineEnd(bytes, at);
      header[headerLines] = std::string_view(bytes).substr(at, end - at);
      at = NextLineStart(bytes, end);
    }
    // A header line that may go on past the first block: read it all.
    if (whole || (headerLines == 3 && at < bytes.size())) break;
    bytes = ReadWholeFile(path);
    whole = true;
  }
  // A file without its whole header cannot tell which emulator it belongs
  // to: like one of another emulator, it is rebuilt.
  if (headerLines < 3 || header[0] != MameVersion || header[1] != ExtractName(MameExe) ||
      header[2] != kCacheFormat) {
    // The file must go, or the reload would find it again.
    TGamesSnapshot::Remove(path);
    std::error_code ec;
    if (!std::filesystem::remove(path, ec) || ec)
      throw EZkError("Cannot delete the outdated " + path + ": " + ec.message());
    LoadGames();
    return;
  }
  Clear();
  // The image holds the model that this very games.dat builds (a start
  // with no-dump names already registered reads the file, as they stay).
  const bool fresh = NoDumpRoms.Count() == 0;
  if (fresh && stamped && TGamesSnapshot::Load(*this, path)) {
    if (OnVersion) OnVersion(MameVersion);
    ReportCounts();
    return;
  }
  ReportStatus("Loading datas...");
  // The file is read through a window, twice: once to count its lines
  // (progress and counts are told by line number out of the line count, as
  // they always were), once to build the model. Held whole, its 37 MB added
  // to the peak of the model built from it.
  std::string().swap(bytes);
  std::string_view line;
  int count = 0;
  for (TFileLines counted(path); counted.Next(line);) ++count;
  TFileLines lines(path);
  for (int i = 0; i < 3 && lines.Next(line);) ++i;
  TGame* game = nullptr;
  TClone* clone = nullptr;
  const int countsEvery = count / 50 + 1;
  for (int i = 3; i < count && lines.Next(line); ++i) {
    ReportProgress(i, count);
    std::string_view field[7];
    SplitFields(line, kSepAC, field, 6);
    // An empty game or clone field (a short line) keeps the current one.
    // (The current game and clone carry the names of the last lines that
    // named one.)
    if (!field[1].empty() && (!game || field[1] != game->Name)) {
      game = new TGame(std::string(field[1]), std::string(field[2]), nullptr);
      AddObject(game->Name, game);
    }
    if (!field[3].empty() && game && (!clone || field[3] != clone->Name)) {
      clone = new TClone(std::string(field[3]), std::string(field[4]), game);
      // A clone name met again (its game's lines split in two runs) files
      // the later clone in the index; the earlier one stays owned.
      if (TClone* earlier = nullptr; Clones.Lookup(field[3], earlier))
        displacedClones_.emplace_back(earlier);
      Clones.PutObject(clone->Name, clone);
      game->Clones.AddObject(clone->Name, clone);
    }
    // A first line without game or clone has nothing to attach to.
    if (clone) {
      TRom* rom = clone->AddRom(*this, field[6], field[5]);
      // Every no-dump line is known by its name, as after a read of the list.
      if (field[6] == kNoDumpCrc) NoDumpRoms.PutObject(field[5], rom);
    }
    if (i % countsEvery == 0) ReportCounts();
  }
  if (OnVersion) OnVersion(MameVersion);
  ReportCounts();
  if (fresh && stamped) TGamesSnapshot::Save(*this, path, stamp);
}

}  // namespace zk
