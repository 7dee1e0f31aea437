/*
 * Tests TGamesList, the in-memory game database, along with the free function
 * GamesUsingRomFileName. The tests cover how it is built and which directory it enters, its
 * progress, status and count events, and how it adds games and clones with lookups that ignore
 * letter case. They also cover emptying it with Clear, and finding the games that use a rom
 * through GamesUsingRom. Games, clones and roms are linked through shared tables on the list:
 * Clones, Roms, NoDumpRoms and the node tables. Each TClone::AddRom call takes the list, so that
 * the rom is registered there. The SharedRoms fixture builds one such web of shared and no-dump
 * roms for the lookup tests.
 */
#include "gamedb/GamesList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestEnv.h"
#include "util/Errors.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

TEST(GamesList, ConstructionSetsAppDirAndEntersTheWorkDirectory) {
  // The constructor changes the process's current directory, so it is saved here and put back
  // further down; otherwise later tests would run from the scratch directory.
  const fs::path before = fs::current_path();
  const fs::path work = fs::path(zktest::ScratchRoot()) / "zk_games_work";
  fs::create_directories(work);
  {
    TGamesList games("/some/app", work.string());
    // A trailing slash is appended to the application directory.
    EXPECT_EQ(games.AppDir, "/some/app/");
    EXPECT_EQ(fs::current_path(), fs::canonical(work));
    EXPECT_EQ(games.Count(), 0);
    EXPECT_EQ(games.Roms.Count(), 0);
    // The index settings checked below: clone names are kept sorted, Roms and RomNodes accept
    // duplicate keys, and GameNodes keeps insertion order.
    EXPECT_TRUE(games.Clones.Sorted());
    EXPECT_EQ(games.Roms.Duplicates(), TDuplicates::Accept);
    EXPECT_EQ(games.RomNodes.Duplicates(), TDuplicates::Accept);
    EXPECT_FALSE(games.GameNodes.Sorted());
  }
  fs::current_path(before);
  // A work directory that does not exist makes construction throw EZkError.
  EXPECT_THROW(TGamesList("/app/", (work / "missing").string()), EZkError);
  // Built without arguments, the list takes the current directory, plus a slash, as AppDir.
  TGamesList here;
  EXPECT_EQ(here.AppDir, before.string() + "/");
}

// ReportProgress gives index * 100 / total, truncated toward zero, and gives 100 when total is 0.
TEST(GamesList, ReportProgressTruncatesAndTreatsAZeroTotalAsDone) {
  TGamesList games;
  std::vector<int> seen;
  games.OnProgress = [&](int p) { seen.push_back(p); };
  // Worked values: 1/3 gives 33, 2/3 gives 66 (not 67), 44999/45000 gives 99, and 5/0 gives 100
  // whatever the index.
  const std::pair<int, int> calls[] = {{5, 0},   {1, 3},     {2, 3},
                                       {0, 100}, {100, 100}, {44999, 45000}};
  for (auto [index, total] : calls) games.ReportProgress(index, total);
  EXPECT_EQ(seen, (std::vector<int>{100, 33, 66, 0, 100, 99}));
}

TEST(GamesList, EventsAreRaisedInOrderAndSkippedWhenUnbound) {
  TGamesList games;
  // With no handler bound, each Report call must simply return.
  games.ReportProgress(1, 2);  // nothing bound: nothing happens
  games.ReportStatus("x");
  games.ReportCounts();
  TGame* game = games.FindOrAddGame("pacman", "Pac-Man");
  TClone* clone = game->AddClone("pacman", "Pac-Man");
  clone->AddRom(games, "c1c5dc4e", "pacman.6e");
  clone->AddRom(games, "a1b2c3d4", "pacman.6f");
  game->AddClone("puckman", "Puck Man");
  std::vector<std::string> log;
  games.OnSetsCount = [&](int n) { log.push_back("sets " + std::to_string(n)); };
  games.OnClonesCount = [&](int n) { log.push_back("clones " + std::to_string(n)); };
  games.OnRomsCount = [&](int n) { log.push_back("roms " + std::to_string(n)); };
  games.OnStatus = [&](const std::string& t) { log.push_back("status " + t); };
  // Counts are raised as sets, then clones, then roms: 1 game, 2 clones (pacman and puckman) and
  // the 2 roms added to pacman.
  games.ReportCounts();
  games.ReportStatus("Loading datas...");
  EXPECT_EQ(log,
            (std::vector<std::string>{"sets 1", "clones 2", "roms 2", "status Loading datas..."}));
}

TEST(GamesList, FindOrAddGameKeepsOrderAndReplacesTheDescription) {
  TGamesList games;
  TGame* a = games.FindOrAddGame("sf2", "Street Fighter II");
  TGame* b = games.FindOrAddGame("mslug", "Metal Slug");
  EXPECT_EQ(a->Owner, &games);
  // "SF2" finds the game stored as "sf2". The stored name keeps its first spelling, while the
  // description is replaced by the newer one.
  EXPECT_EQ(games.FindOrAddGame("SF2", "Street Fighter II (World)"), a);
  EXPECT_EQ(a->Description, "Street Fighter II (World)");
  EXPECT_EQ(a->Name, "sf2");
  EXPECT_EQ(games.Count(), 2);
  EXPECT_EQ(games.Objects(0), a);
  EXPECT_EQ(games.Objects(1), b);
  // A long list is still searched by the first match.
  for (int i = 0; i < 200; ++i) games.FindOrAddGame("g" + std::to_string(i), "");
  // Among 202 games the search still ignores case and returns the existing entry, adding nothing.
  EXPECT_EQ(games.FindOrAddGame("G150", "d")->Name, "g150");
  EXPECT_EQ(games.Count(), 202);
}

TEST(GamesList, AddCloneReturnsAnExistingCloneEvenOfAnotherGame) {
  TGamesList games;
  TGame* sf2 = games.FindOrAddGame("sf2", "Street Fighter II");
  TGame* other = games.FindOrAddGame("other", "Other");
  TClone* sf2j = sf2->AddClone("sf2j", "Street Fighter II (Japan)");
  EXPECT_EQ(sf2j->Game, sf2);
  // AddClone looks the name up across the whole database, not just within this game. The clone of
  // sf2 comes back unchanged: it is not moved to other and its description is not replaced.
  EXPECT_EQ(other->AddClone("SF2J", "changed"), sf2j);
  EXPECT_EQ(sf2j->Description, "Street Fighter II (Japan)");
  EXPECT_EQ(other->Clones.Count(), 0);
  EXPECT_EQ(games.Clones.Count(), 1);
  // Clones of a game are kept by name.
  sf2->AddClone("sf2", "Street Fighter II");
  sf2->AddClone("sf2ce", "Champion Edition");
  // Clones of a game are ordered by name, not by insertion: sf2j was added first but comes last.
  EXPECT_EQ(sf2->Clones.Strings(0), "sf2");
  EXPECT_EQ(sf2->Clones.Strings(1), "sf2ce");
  EXPECT_EQ(sf2->Clones.Strings(2), "sf2j");
  TGame orphan("x", "y", nullptr);
  // A game built with a null owner throws EZkError on AddClone.
  EXPECT_THROW(orphan.AddClone("z", ""), EZkError);
}

TEST(GamesList, ClearFreesTheModelAndLeavesTheNameIndexes) {
  TGamesList games;
  TClone* clone = games.FindOrAddGame("a", "A")->AddClone("a", "A");
  clone->AddRom(games, "11111111", "a.bin");
  // The all-zero CRC rom is also filed in NoDumpRoms under its file name. Clear leaves that table
  // alone, so it still holds 1 entry and the test empties it itself.
  clone->AddRom(games, "00000000", "pal.u1");
  games.Clear();  // ASan reports a leak if anything stays allocated
  EXPECT_EQ(games.Count(), 0);
  EXPECT_EQ(games.Clones.Count(), 0);
  EXPECT_EQ(games.Roms.Count(), 0);
  EXPECT_EQ(games.NoDumpRoms.Count(), 1);
  games.NoDumpRoms.Clear();
  // The database is usable again.
  games.FindOrAddGame("b", "B")->AddClone("b", "B")->AddRom(games, "22222222", "b.bin");
  EXPECT_EQ(games.RomsCount(), 1);
}

// One parent with two clones sharing a rom, a second game using the same
// rom only in a clone, and a no-dump rom.
struct SharedRoms : testing::Test {
  TGamesList games;
  TClone* parent = nullptr;
  TClone* cloneA = nullptr;
  TClone* cloneB = nullptr;
  TClone* otherClone = nullptr;
  // The order of the AddRom calls fixes the link index that GamesUsingRom appends to each key, so
  // moving these lines changes the expected keys.
  void SetUp() override {
    TGame* game = games.FindOrAddGame("galaxian", "Galaxian");
    cloneA = game->AddClone("galaxiana", "Galaxian (set 2)");
    cloneA->AddRom(games, "12345678", "7f.bin");
    parent = game->AddClone("galaxian", "Galaxian");
    parent->AddRom(games, "12345678", "galmidw.u");
    // pal.6l is a no-dump rom that appears in galaxian here and again in moonalnb below.
    parent->AddRom(games, "00000000", "pal.6l");
    cloneB = game->AddClone("galaxianb", "Galaxian (set 3)");
    cloneB->AddRom(games, "12345678", "galb.u");
    TGame* other = games.FindOrAddGame("moonaln", "Moon Alien");
    other->AddClone("moonaln", "Moon Alien")->AddRom(games, "87654321", "m.bin");
    otherClone = other->AddClone("moonalnb", "Moon Alien (bootleg)");
    otherClone->AddRom(games, "12345678", "mb.7f");
    otherClone->AddRom(games, "00000000", "pal.6l");
  }
  // Flattens GamesUsingRom's result into (key, game) pairs. A null result, meaning no game uses
  // the key, becomes an empty vector.
  std::vector<std::pair<std::string, TGame*>> Using(const std::string& key) {
    std::vector<std::pair<std::string, TGame*>> out;
    auto list = games.GamesUsingRom(key);
    if (!list) return out;
    for (auto item : *list) out.emplace_back(item.Key, item.Object);
    return out;
  }
};

// RomNameInClone gives the file name this clone uses for a CRC. An unknown CRC, or a clone with no
// roms, gives "".
TEST_F(SharedRoms, RomNameInCloneIsTheCloneOwnNameForTheCrc) {
  EXPECT_EQ(cloneA->RomNameInClone("12345678"), "7f.bin");
  EXPECT_EQ(parent->RomNameInClone("12345678"), "galmidw.u");
  EXPECT_EQ(parent->RomNameInClone("00000000"), "pal.6l");
  EXPECT_EQ(parent->RomNameInClone("ABCDEF01"), "");
  TClone* empty = games.FindOrAddGame("e", "E")->AddClone("e", "E");
  EXPECT_EQ(empty->RomNameInClone("12345678"), "");
}

TEST_F(SharedRoms, GamesUsingRomNamesEachGameOnceByItsParentFirst) {
  TGame* galaxian = parent->Game;
  TGame* moonaln = otherClone->Game;
  // galaxiana linked first (i = 0), then galaxian (1), galaxianb (2), moonalnb (3).
  EXPECT_EQ(Using("12345678"), (std::vector<std::pair<std::string, TGame*>>{
                                   {"galmidw.u 1", galaxian}, {"mb.7f 3", moonaln}}));
  EXPECT_TRUE(Using("deadbeef").empty());
  // When no game uses the key, the result is null rather than an empty list.
  EXPECT_EQ(games.GamesUsingRom("deadbeef"), nullptr);
}

TEST_F(SharedRoms, GamesUsingRomFindsANoDumpRomByItsFileName) {
  // "00000000" is in Roms, so the name is what finds the no-dump rom. The
  // two sets' no-dump lines of that name are two roms; the name leads to the
  // one registered last.
  EXPECT_EQ(Using("pal.6l"),
            (std::vector<std::pair<std::string, TGame*>>{{"pal.6l 0", otherClone->Game}}));
}

TEST(GamesUsingRomFileName, IsTheTextBeforeTheLastBlank) {
  // Rom names may hold blanks; the clone's position follows the last one.
  EXPECT_EQ(GamesUsingRomFileName("three wishes.bin 12"), "three wishes.bin");
  EXPECT_EQ(GamesUsingRomFileName("a  b.bin 0"), "a  b.bin");
  EXPECT_EQ(GamesUsingRomFileName("pal.6l 1"), "pal.6l");
  // Text with no blank comes back whole.
  EXPECT_EQ(GamesUsingRomFileName("noblank"), "noblank");
  TGamesList games;
  TGame* game = games.FindOrAddGame("wishes", "Wishes");
  game->AddClone("wishes", "Wishes")->AddRom(games, "0badcafe", "three wishes.bin");
  auto list = games.GamesUsingRom("0badcafe");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->Count(), 1);
  // A key made by GamesUsingRom gives back the full file name, blanks included.
  EXPECT_EQ(GamesUsingRomFileName(list->Strings(0)), "three wishes.bin");
}

}  // namespace
}  // namespace zk
