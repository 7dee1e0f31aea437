// Which roms, clones and games the rom directories hold, by CRC alone.
#include "gamedb/GamesList.h"
#include "util/TextCompare.h"

namespace zk {

void TGamesList::AnalyseRoms(const TStringListBase& foundCrcs) {
  ReportStatus("Analysing available roms...");
  ReportProgress(0, 100);
  ResetRomStatus();
  const int count = foundCrcs.Count();
  // The found CRCs come sorted like Roms (the scan's index by CRC): then
  // one walk of both lists in step finds each CRC's place, where a search
  // per CRC cost a descent of the index each.
  const bool inStep = foundCrcs.Sorted();
  int lowerBound = 0;  // in Roms, of the current CRC
  for (int i = 0; i < count; ++i) {
    ReportProgress(i, count);
    const std::string& crc = foundCrcs.Strings(i);
    int at = 0;
    if (inStep) {
      while (lowerBound < Roms.Count() && CompareText(Roms.Strings(lowerBound), crc) < 0)
        ++lowerBound;
      at = lowerBound;
      if (at == Roms.Count() || !SameText(Roms.Strings(at), crc)) continue;
    } else if (!Roms.Find(crc, at)) {
      continue;
    }
    Roms.Objects(at)->Status = kRomFound;
    // A real CRC can key several roms once a no-dump rom has taken the CRC
    // of a member or a BIOS file repeats another rom: the content is there
    // for all of them. Of the no-dump roms under "00000000", only the first.
    if (crc == kNoDumpCrc) continue;
    for (++at; at < Roms.Count() && SameText(Roms.Strings(at), crc); ++at)
      Roms.Objects(at)->Status = kRomFound;
  }
  ComputeSetStatus();
}

void TGamesList::ResetRomStatus() {
  for (auto item : Roms) item.Object->Status = kRomNotFound;
}

void TGamesList::ComputeSetStatus() {
  for (auto item : Clones) {
    item.Object->Complete = true;
    item.Object->SomeAvailable = false;
    item.Object->HasNoDump = false;
  }
  for (auto item : *this) {
    TGame* game = item.Object;
    game->Complete = true;
    game->AnyCloneComplete = false;
    game->SomeAvailable = false;
    game->HasNoDump = false;
  }
  // One walk of the roms for both marks (they touch different flags).
  for (auto item : Roms) {
    const TRom* rom = item.Object;
    const bool found = rom->Status == kRomFound;
    for (auto user : rom->Clones) {
      TClone* clone = user.Object;
      if (rom->NoDump) {
        clone->HasNoDump = true;
        clone->Game->HasNoDump = true;
      }
      if (found) {
        clone->SomeAvailable = true;
        clone->Game->SomeAvailable = true;
      } else {
        clone->Complete = false;
      }
    }
  }
  for (auto item : Clones) {
    TClone* clone = item.Object;
    if (clone->Complete)
      clone->Game->AnyCloneComplete = true;
    else
      clone->Game->Complete = false;
  }
}

}  // namespace zk
