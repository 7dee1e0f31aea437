#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "GamesInDirs.h"
#include "TestEnv.h"
#include "ZipFixture.h"
#include "gamedb/GamesList.h"
#include "util/Errors.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

struct GamesCache : zktest::GamesInDirs {
  GamesCache() : GamesInDirs("zk_games_cache") {}
  std::unique_ptr<zktest::FakeEmulator> mame;

  void SetUp() override {
    GamesInDirs::SetUp();
    mame = std::make_unique<zktest::FakeEmulator>(dir + "emu/", "mame.exe");
    games->MameExe = mame->Path();
    games->MameVersion = "0.37b1";
  }
  std::string CachePath() const { return dir + "app/games.dat"; }
  // A small database: a parent with a clone, a no-dump rom that later met a
  // real CRC, a clone without roms.
  void Build() {
    TGame* pac = games->FindOrAddGame("pacman", "Pac-Man");
    TClone* parent = pac->AddClone("pacman", "Pac-Man");
    TClone* clone = pac->AddClone("pacmanf", "Pac-Man (fast)");
    parent->AddRom(*games, "c1e6ab10", "pacman.6e");
    parent->AddRom(*games, "00000000", "pal.u1");
    clone->AddRom(*games, "c1e6ab10", "pacman.6e");
    clone->AddRom(*games, "abcd0001", "pal.u1");  // now NoDump with a real CRC
    games->FindOrAddGame("empty", "No roms")->AddClone("empty", "No roms");
  }
};

TEST_F(GamesCache, WritesTheExactFormat) {
  Build();
  games->SaveToCache(CachePath());
  const std::string expected =
      "0.37b1\r\nmame.exe\r\n1.20\r\n"
      "\xAC"
      "pacman\xAC"
      "Pac-Man\xAC"
      "pacman\xAC"
      "Pac-Man\xAC"
      "pacman.6e\xAC"
      "c1e6ab10\xAC\r\n"
      "\xAC"
      "pacman\xAC"
      "Pac-Man\xAC"
      "pacman\xAC"
      "Pac-Man\xAC"
      "pal.u1\xAC"
      "00000000\xAC\r\n"
      "\xAC"
      "pacman\xAC"
      "Pac-Man\xAC"
      "pacmanf\xAC"
      "Pac-Man (fast)\xAC"
      "pacman.6e\xAC"
      "c1e6ab10\xAC\r\n"
      "\xAC"
      "pacman\xAC"
      "Pac-Man\xAC"
      "pacmanf\xAC"
      "Pac-Man (fast)\xAC"
      "pal.u1\xAC"
      "00000000\xAC\r\n";
  EXPECT_EQ(zktest::ReadFile(CachePath()), expected);
  for (const auto& entry : fs::directory_iterator(dir + "app"))  // no temporary file left
    EXPECT_EQ(entry.path().filename(), "games.dat");
}

TEST_F(GamesCache, RoundTripKeepsGamesClonesRomsAndFlags) {
  Build();
  games->SaveToCache(CachePath());
  std::vector<int> counts;
  games->OnRomsCount = [&](int n) { counts.push_back(n); };
  games->LoadGames();  // the file fits: read back without the emulator
  EXPECT_TRUE(mame->Calls().empty());
  ASSERT_EQ(games->Count(), 1);  // the game without roms is not in the file
  const TGame* pac = games->Objects(0);
  EXPECT_EQ(pac->Owner, nullptr);
  ASSERT_EQ(pac->Clones.Count(), 2);
  const TClone* parent = pac->Clones.Objects(0);
  EXPECT_EQ(parent->Roms.Strings(1), "pal.u1");
  const TRom* pal = parent->Roms.Objects(1);
  EXPECT_EQ(pal->Crc, "00000000");  // written as "00000000" on every line
  EXPECT_TRUE(pal->NoDump);
  EXPECT_EQ(pac->Clones.Objects(1)->Roms.Objects(1), pal);
  EXPECT_EQ(games->RomsCount(), 2);
  EXPECT_EQ(games->NoDumpRoms.Count(), 1);
  EXPECT_EQ(counts.back(), 2);
  // Saved again, the file is the same.
  const std::string first = zktest::ReadFile(CachePath());
  games->SaveToCache(CachePath());
  EXPECT_EQ(zktest::ReadFile(CachePath()), first);
}

TEST_F(GamesCache, AHeaderThatDoesNotFitRebuildsFromTheEmulator) {
  struct Case {
    const char* what;
    std::string header;
    bool kept;
  };
  const Case cases[] = {
      {"same emulator", "0.37b1\r\nmame.exe\r\n1.20\r\n", true},
      {"same file name in another directory", "0.37b1\r\nmame.exe\r\n1.20\r\n", true},
      {"version differing in case", "0.37B1\r\nmame.exe\r\n1.20\r\n", false},
      {"renamed executable", "0.37b1\r\nmame2.exe\r\n1.20\r\n", false},
      {"other format", "0.37b1\r\nmame.exe\r\n1.10\r\n", false},
      {"two lines only", "0.37b1\r\nmame.exe\r\n", false},
      {"empty file", "", false},
  };
  mame->Answer(
      "-listinfo",
      "game (\n name fresh\n description \"Fresh\"\n rom ( name f.bin crc 0000000f )\n)\n");
  for (const Case& c : cases) {
    const std::string record =
        "\xAC"
        "old\xAC"
        "Old\xAC"
        "old\xAC"
        "Old\xAC"
        "o.bin\xAC"
        "00000001\xAC\r\n";
    zktest::WriteFile(CachePath(), c.header + (c.header.size() > 20 ? record : ""));
    games->LoadGames();
    EXPECT_EQ(games->Clones.IndexOf("old") >= 0, c.kept) << c.what;
    EXPECT_EQ(games->Clones.IndexOf("fresh") >= 0, !c.kept) << c.what;
    EXPECT_TRUE(fs::exists(CachePath())) << c.what;
  }
}

TEST_F(GamesCache, AnOutdatedCacheThatCannotBeDeletedIsAnError) {
  // Without this, the reload would find the same file again, and again.
  zktest::WriteFile(CachePath(), "other version\r\nmame.exe\r\n1.20\r\n");
  const std::string lock = "chattr +i '" + CachePath() + "' 2>/dev/null";
  if (std::system(lock.c_str()) != 0) GTEST_SKIP() << "cannot make a file undeletable here";
  EXPECT_THROW(games->LoadGames(), EZkError);
  EXPECT_TRUE(mame->Calls().empty());
  EXPECT_EQ(std::system(("chattr -i '" + CachePath() + "'").c_str()), 0);
}

TEST_F(GamesCache, OddRecordLines) {
  const std::string header = "0.37b1\r\nmame.exe\r\n1.20\r\n";
  auto line = [](const std::string& g, const std::string& c, const std::string& r,
                 const std::string& crc) {
    return "\xAC" + g + "\xAC" + g + " desc\xAC" + c + "\xAC" + c + " desc\xAC" + r + "\xAC" + crc +
           "\xAC\r\n";
  };
  // A first line without game name attaches nowhere; a game split in two
  // runs is created twice; a short line gives empty fields.
  zktest::WriteFile(CachePath(), header + line("", "", "lost.bin", "00000002") +
                                     line("a", "a", "a.bin", "0000000a") +
                                     line("b", "b", "b.bin", "0000000b") +
                                     line("a", "a", "a2.bin", "000000a2") +
                                     "\xAC"
                                     "a\r\n");
  games->LoadGames();
  ASSERT_EQ(games->Count(), 3);
  EXPECT_EQ(games->Strings(0), "a");
  EXPECT_EQ(games->Strings(2), "a");
  EXPECT_EQ(games->Roms.IndexOf("00000002"), -1);
  EXPECT_EQ(games->ClonesCount(), 2);  // the index keeps one clone "a"
  // The short last line, under the current game and clone.
  const TClone* last = games->Objects(2)->Clones.Objects(0);
  EXPECT_EQ(last->Roms.Count(), 2);
  EXPECT_EQ(last->Roms.Strings(1), "");
}

TEST_F(GamesCache, CountsAreRaisedAboutFiftyTimes) {
  std::string file = "0.37b1\r\nmame.exe\r\n1.20\r\n";
  for (int i = 0; i < 1000; ++i) {
    const std::string n = std::to_string(i);
    file +=
        "\xAC"
        "g" +
        n +
        "\xAC"
        "G\xAC"
        "g" +
        n +
        "\xAC"
        "G\xAC"
        "r" +
        n +
        ".bin\xAC"
        "0000" +
        std::to_string(1000 + i) + "\xAC\r\n";
  }
  zktest::WriteFile(CachePath(), file);
  int raised = 0;
  games->OnClonesCount = [&](int) { ++raised; };
  games->LoadGames();
  EXPECT_EQ(games->Count(), 1000);
  EXPECT_GE(raised, 45);
  EXPECT_LE(raised, 55);
}

}  // namespace
}  // namespace zk
