#pragma once

#include <memory>
#include <string>

#include "TestEnv.h"

namespace zktest {

// A user account for the application tests: a private HOME, a fake emulator
// in HOME/emu/ with a mame.cfg naming HOME/emu/roms/, and a small game list:
//   alpha "Alpha One": a1.bin a2.bin; its clone alphab "Alpha One (bootleg)":
//     a1.bin ab2.bin
//   beta "Beta Two": b1.bin b2.bin
//   gamma "Gamma Three": g1.bin
// The collection holds alpha.zip (a1, a2: partly available) and beta.zip
// (complete); gamma is missing.
struct AppWorld {
  explicit AppWorld(const std::string& name, const std::string& version = "0.37b1");

  // The emulator now reports another version (same list).
  void SetVersion(const std::string& version);
  // A second emulator in HOME/emu2/ (version 0.38, same list, rompath roms2).
  std::unique_ptr<FakeEmulator> SecondEmulator();
  static std::string RomData(const std::string& romName) { return "rom data of " + romName; }
  static std::string Crc(const std::string& romName);

  ScopedHome Home;
  std::string Dir;     // HOME, ending with "/"
  std::string EmuDir;  // the emulator's directory
  FakeEmulator Mame;
};

}  // namespace zktest
