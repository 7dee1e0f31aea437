/*
 * Checks how TGamesList turns a list of found CRCs into rom statuses and clone and set flags, and
 * how it fills a tree under each filter. The fixture builds three sets, one of which holds two
 * members sharing a rom and one of which has a rom without a dump. Analyse passes a sorted,
 * duplicate-accepting list of CRCs to AnalyseRoms. Tree fills a fresh memory tree with a filter,
 * checks the tree left update mode, and returns its dump.
 */
#include <gtest/gtest.h>

#include "gamedb/GamesList.h"
#include "gamedb/TreeView.h"

namespace zk {
namespace {

// pacman: member pacman (a, b) and pacmanf (a, c); galaxian: one member
// with g1 and a rom without dump; empty: one member without roms.
struct Availability : testing::Test {
  TGamesList games;
  TClone* pacman = nullptr;
  TClone* pacmanf = nullptr;
  TClone* galaxian = nullptr;
  TClone* empty = nullptr;
  void SetUp() override {
    TGame* pac = games.FindOrAddGame("pacman", "Pac-Man");
    pacman = pac->AddClone("pacman", "Pac-Man");
    pacmanf = pac->AddClone("pacmanf", "Pac-Man (fast)");
    pacman->AddRom(games, "aaaa0001", "a");
    pacman->AddRom(games, "bbbb0002", "b");
    pacmanf->AddRom(games, "aaaa0001", "a");
    pacmanf->AddRom(games, "cccc0003", "c");
    galaxian = games.FindOrAddGame("galaxian", "Galaxian")->AddClone("galaxian", "Galaxian");
    galaxian->AddRom(games, "dddd0004", "g1");
    galaxian->AddRom(games, "00000000", "pal");
    empty = games.FindOrAddGame("empty", "Empty")->AddClone("empty", "Empty");
  }
  // Each call starts from a new list, so a later call replaces what an earlier one found.
  void Analyse(std::initializer_list<const char*> crcs) {
    TStrings found(TListOrder::Sorted, TDuplicates::Accept);
    for (const char* crc : crcs) found.Add(crc);
    games.AnalyseRoms(found);
  }
  // A new tree each time means nothing carries over between filters.
  std::string Tree(TTreeFilter filter) {
    TMemoryTreeView tree;
    games.FillTreeView(tree, filter);
    EXPECT_FALSE(tree.Updating());
    return tree.Dump();
  }
};

TEST_F(Availability, FlagsFollowTheFoundCrcs) {
  Analyse({"AAAA0001", "bbbb0002", "ffff0000"});  // letter case ignored; unknown CRCs ignored
  EXPECT_TRUE(pacman->Complete);
  EXPECT_TRUE(pacman->SomeAvailable);
  EXPECT_FALSE(pacmanf->Complete);
  EXPECT_TRUE(pacmanf->SomeAvailable);  // the shared rom found once serves both
  const TGame* pac = pacman->Game;
  EXPECT_FALSE(pac->Complete);
  EXPECT_TRUE(pac->AnyCloneComplete);
  EXPECT_TRUE(pac->SomeAvailable);
  EXPECT_TRUE(galaxian->HasNoDump);
  EXPECT_TRUE(galaxian->Game->HasNoDump);
  EXPECT_FALSE(galaxian->SomeAvailable);
  EXPECT_TRUE(empty->Complete);  // no roms: complete, nothing available
  EXPECT_FALSE(empty->SomeAvailable);
  EXPECT_TRUE(empty->Game->Complete);
}

TEST_F(Availability, NothingFoundLeavesEverySetWithRomsMissing) {
  // The empty analysis clears the status set by the first one, so every rom ends as not found.
  Analyse({"aaaa0001"});
  Analyse({});
  for (auto item : games.Roms) EXPECT_EQ(item.Object->Status, kRomNotFound);
  EXPECT_FALSE(pacman->Complete);
  EXPECT_FALSE(pacman->Game->Complete);
  EXPECT_FALSE(pacman->Game->SomeAvailable);
  EXPECT_FALSE(galaxian->Game->Complete);
}

TEST_F(Availability, ComputeSetStatusAloneFollowsAStatusSetByHand) {
  Analyse({"aaaa0001", "bbbb0002"});
  // The second rom of pacmanf is c (cccc0003), the only one still missing. Marking it found and
  // recomputing makes pacmanf complete, and with it the whole set.
  TRom* c = pacmanf->Roms.Objects(1);
  c->Status = kRomFound;
  games.ComputeSetStatus();
  EXPECT_TRUE(pacmanf->Complete);
  EXPECT_TRUE(pacman->Game->Complete);
}

TEST_F(Availability, TreesOfTheThreeFilters) {
  // In the expected dumps, found roms and complete members show 2, missing roms 0, partly
  // available members 1, and the rom without a dump 3.
  Analyse({"aaaa0001", "bbbb0002"});
  std::vector<std::string> status;
  std::vector<int> progress;
  games.OnStatus = [&](const std::string& t) { status.push_back(t); };
  games.OnProgress = [&](int p) { progress.push_back(p); };
  EXPECT_EQ(Tree(TTreeFilter::All),
            "[2] Empty\n"
            "  [2] Empty\n"
            "[3] Galaxian\n"
            "  [3] Galaxian\n"
            "    [0] g1\n"
            "    [3] pal\n"
            "[1] Pac-Man\n"
            "  [2] Pac-Man\n"
            "    [2] a\n"
            "    [2] b\n"
            "  [1] Pac-Man (fast)\n"
            "    [2] a\n"
            "    [0] c\n");
  EXPECT_EQ(status, (std::vector<std::string>{"Updating list...", "Sorting list"}));
  // With three sets, progress is reported at 0, 33 and 66 percent, one step before each set, and
  // then reset to 0 for sorting.
  EXPECT_EQ(progress, (std::vector<int>{0, 33, 66, 0}));
  EXPECT_EQ(Tree(TTreeFilter::Available),
            "[1] Pac-Man\n"
            "  [2] Pac-Man\n"
            "    [2] a\n"
            "    [2] b\n"
            "  [1] Pac-Man (fast)\n"
            "    [2] a\n"
            "    [0] c\n");
  // The missing filter keeps only members with a missing rom and only their missing roms. Pac-Man
  // itself drops out, and Pac-Man (fast) shows only c.
  EXPECT_EQ(Tree(TTreeFilter::Missing),
            "[3] Galaxian\n"
            "  [3] Galaxian\n"
            "    [0] g1\n"
            "    [3] pal\n"
            "[1] Pac-Man\n"
            "  [1] Pac-Man (fast)\n"
            "    [0] c\n");
  // A found no-dump rom is pictured 5; with everything found nothing is missing.
  Analyse({"aaaa0001", "bbbb0002", "cccc0003", "dddd0004", "00000000"});
  EXPECT_NE(Tree(TTreeFilter::All).find("    [5] pal\n"), std::string::npos);
  EXPECT_EQ(Tree(TTreeFilter::Missing), "");
  Analyse({});
  EXPECT_EQ(Tree(TTreeFilter::Available), "");
}

TEST(TreeView, NodesKnowTheirObjectsAndLevels) {
  TMemoryTreeView tree;
  int object = 0;
  TTreeNode* root = tree.AddChild(nullptr, "b", 1, &object);
  TTreeNode* child = tree.AddChild(root, "x", 2, nullptr);
  tree.AddChild(nullptr, "A", 0, nullptr);
  tree.Select(child);
  EXPECT_EQ(child->Level(), 1);
  EXPECT_EQ(child->Parent->Object, &object);
  // The sort ignores letter case, so "A" comes before "b". Children move with their parents.
  tree.SortAlphabetically();
  EXPECT_EQ(tree.Dump(), "[0] A\n[1] b\n  [2] x\n");
  // Clear also drops the selection made earlier.
  tree.Clear();
  EXPECT_EQ(tree.Selected(), nullptr);
  EXPECT_TRUE(tree.Roots().empty());
}

}  // namespace
}  // namespace zk
