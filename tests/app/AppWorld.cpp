/*
 * Builds the files of the application tests' account: the fake emulator's answers, its
 * configuration and the rom archives. The -listinfo text and the archives take their bytes from
 * the same RomData, and Crc is computed from those bytes, so every listed CRC matches the archived
 * member. The constructor prepares HOME/emu/ and writes alpha.zip and beta.zip. SetVersion changes
 * only the version answer. SecondEmulator builds a separate emulator with its own rom directory
 * that holds only gamma.zip.
 */
#include "AppWorld.h"

#include <cstdio>
#include <filesystem>

#include "ZipFixture.h"

namespace zktest {
namespace {

std::string ListInfo() {
  auto rom = [](const std::string& name) {
    // Each rom line carries the CRC of that rom's RomData, so a member written by WriteZip is
    // recognised by its CRC.
    return "\trom ( name " + name + " size 16 crc " + AppWorld::Crc(name) + " )\n";
  };
  // The rom a1.bin appears under both alpha and its clone alphab.
  return "game (\n\tname alpha\n\tdescription \"Alpha One\"\n" + rom("a1.bin") + rom("a2.bin") +
         ")\n"
         "game (\n\tname alphab\n\tdescription \"Alpha One (bootleg)\"\n\tcloneof alpha\n" +
         rom("a1.bin") + rom("ab2.bin") +
         ")\n"
         "game (\n\tname beta\n\tdescription \"Beta Two\"\n" +
         rom("b1.bin") + rom("b2.bin") +
         ")\n"
         "game (\n\tname gamma\n\tdescription \"Gamma Three\"\n" +
         rom("g1.bin") + ")\n";
}

void WriteZip(const std::string& path, std::initializer_list<const char*> roms) {
  FixtureArchive archive;
  for (const char* name : roms) archive.Members.emplace_back(name, AppWorld::RomData(name));
  WriteFile(path, BuildZip(archive));
}

void MakeEmulator(FakeEmulator& mame, const std::string& dir, const std::string& version,
                  const std::string& romDir) {
  mame.Answer("/?", "M.A.M.E. v" + version + " - Multiple Arcade Machine Emulator\n");
  mame.Answer("-listinfo", ListInfo());
  // The rompath is written as given, for example the relative "roms"; the tests expect it to be
  // stored as EmuDir + "roms/".
  WriteFile(dir + "mame.cfg", "[directory]\nrompath = " + romDir + "\n");
}

}  // namespace

std::string AppWorld::Crc(const std::string& romName) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", Crc32Of(RomData(romName)));
  return text;
}

AppWorld::AppWorld(const std::string& name, const std::string& version)
    : Home(name), Dir(Home.Dir() + "/"), EmuDir(Dir + "emu/"), Mame(EmuDir) {
  MakeEmulator(Mame, EmuDir, version, "roms");
  std::filesystem::create_directories(EmuDir + "roms");
  WriteZip(EmuDir + "roms/alpha.zip", {"a1.bin", "a2.bin"});
  WriteZip(EmuDir + "roms/beta.zip", {"b1.bin", "b2.bin"});
}

void AppWorld::SetVersion(const std::string& version) {
  // Only the version answer changes; the -listinfo answer and the archives stay as they are.
  Mame.Answer("/?", "M.A.M.E. v" + version + " - Multiple Arcade Machine Emulator\n");
}

std::unique_ptr<FakeEmulator> AppWorld::SecondEmulator() {
  auto second = std::make_unique<FakeEmulator>(Dir + "emu2/");
  // This emulator uses the same list but version 0.38 and the rompath roms2, so switching to it
  // changes the version and the rom directories.
  MakeEmulator(*second, Dir + "emu2/", "0.38", "roms2");
  std::filesystem::create_directories(Dir + "emu2/roms2");
  // Only gamma.zip is written, so under this emulator alpha and beta are missing.
  WriteZip(Dir + "emu2/roms2/gamma.zip", {"g1.bin"});
  return second;
}

}  // namespace zktest
