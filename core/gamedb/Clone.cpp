#include "gamedb/Clone.h"

#include "gamedb/GamesList.h"
#include "gamedb/Rom.h"

namespace zk {

TRom* TClone::AddRom(TGamesList& games, const std::string& crc, const std::string& romName) {
  const bool noDumpLine = crc == kNoDumpCrc;
  TRom* rom = nullptr;
  if (!noDumpLine) {
    if (const int i = games.Roms.IndexOf(crc); i >= 0) rom = games.Roms.Objects(i);
  }
  if (!rom) {
    const int byName = games.RomsByName.IndexOf(romName);
    TRom* named = byName >= 0 ? games.RomsByName.Objects(byName) : nullptr;
    if (!named || (!named->NoDump && !noDumpLine)) {
      // A new content, or a different rom that only shares the file name.
      rom = new TRom(crc);
      games.Roms.AddObject(crc, rom);
      if (noDumpLine) {
        games.NoDumpRoms.AddObject(romName, rom);
        rom->NoDump = true;
      }
    } else {
      // A no-dump line joins the rom of that name; a no-dump rom takes the
      // CRC of this line. Either way its key in Roms follows its CRC.
      rom = named;
      const std::string oldKey = rom->Crc;
      if (rom->NoDump) rom->Crc = crc;
      if (const int at = games.Roms.IndexOfObject(oldKey, rom); at >= 0) games.Roms.Delete(at);
      games.Roms.AddObject(rom->Crc, rom);
    }
  }
  Roms.AddObject(romName, rom);
  rom->Clones.AddObject(Name, this);
  games.RomsByName.AddObject(romName, rom);
  if (noDumpLine) rom->NoDump = true;
  return rom;
}

std::string TClone::RomNameInClone(std::string_view crc) const {
  for (int i = 0; i < Roms.Count(); ++i)
    if (Roms.Objects(i)->Crc == crc) return Roms.Strings(i);
  return {};
}

}  // namespace zk
