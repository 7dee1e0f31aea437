#include "gamedb/Clone.h"

#include "gamedb/Game.h"
#include "gamedb/GamesList.h"
#include "gamedb/Rom.h"

namespace zk {

TRom* TClone::AddRom(TGamesList& games, std::string_view crc, std::string_view romName) {
  const bool noDumpLine = crc == kNoDumpCrc;
  TRom* rom = nullptr;
  if (!noDumpLine) games.Roms.Lookup(crc, rom);
  if (!rom) {
    TRom* named = nullptr;
    Game->RomsByName.Lookup(romName, named);
    if (!named || (!named->NoDump && !noDumpLine)) {
      // A new content, or a different rom that only shares the file name.
      rom = new TRom(std::string(crc));
      games.Roms.PutObject(rom->Crc, rom);
      if (noDumpLine) {
        games.NoDumpRoms.PutObject(romName, rom);
        rom->NoDump = true;
      }
    } else {
      // A no-dump line joins the rom of that name; a no-dump rom takes the
      // CRC of this line. Either way its key in Roms follows its CRC.
      rom = named;
      const std::string oldKey = rom->Crc;
      if (rom->NoDump) rom->Crc = crc;
      if (const int at = games.Roms.IndexOfObject(oldKey, rom); at >= 0) games.Roms.Delete(at);
      games.Roms.PutObject(rom->Crc, rom);
    }
  }
  LinkRom(romName, rom, crc);
  Game->RomsByName.PutObject(romName, rom);
  if (noDumpLine) {
    rom->NoDump = true;
    Game->NoDumpRoms.PutObject(romName, rom);
  }
  return rom;
}

void TClone::LinkRom(std::string_view romName, TRom* rom, std::string_view lineCrc) {
  Roms.AddObject(std::string(romName), rom);
  RomLineCrcs.Add(lineCrc);
  rom->Clones.AddObject(Name, this);
}

std::string TClone::RomNameInClone(std::string_view crc) const {
  for (int i = 0; i < Roms.Count(); ++i)
    if (Roms.Objects(i)->Crc == crc) return Roms.Strings(i);
  return {};
}

}  // namespace zk
