// The "New roms" tree, "All" and "New", from lists of dropped roms.
#include <gtest/gtest.h>

#include "SmallGames.h"
#include "gamedb/GamesList.h"
#include "gamedb/TreeView.h"
#include "newroms/SrcRomList.h"

namespace zk {
namespace {

// A dropped rom: the label of its content (or "P", a rom without dump
// recognised by the member's name), the member's name, its status.
struct Dropped {
  // The label is turned into a CRC by zktest::LabelCrc, except for "P", which RomOf resolves by
  // file name instead.
  std::string Label;
  std::string Name;
  std::uint8_t Status;
};

// One case of the tree fill. Tree is the expected dump: indentation gives the level (set, member,
// rom), and the bracketed number is the node's picture, which the "New" dumps leave out.
struct TreeCase {
  const char* Name;
  std::vector<Dropped> Roms;
  std::vector<std::string> Available;  // labels of roms the collection holds
  int Filter;                          // 0 "All", 1 "New"
  std::string Tree;
};

// The sets are the ones zktest::FillSmallGames builds, plus the eta set added in SetUp. In "All",
// a marked rom is drawn with picture 2 and an unmarked one with 0, and a no-dump rom recognised by
// name is drawn with 5.
const TreeCase kCases[] = {
    {"AllShowsEveryRomOfTheMembersAndMarksTheNewOnes",
     {{"A1", "a1.bin", 2}},
     {},
     0,
     "[1] Alpha One\n"
     "  [1] Alpha One\n"
     "    [2] a1.bin\n"
     "    [0] a2.bin\n"
     "  [1] Alpha One (bootleg)\n"
     "    [2] a1.bin\n"
     "    [0] ab2.bin\n"
     "    [0] b1x.bin\n"},
    {"RomsOfOneSetShareItsNodesAndCompleteItsMembers",
     {{"A1", "a1.bin", 2}, {"A2", "a2.bin", 1}, {"AB2", "AB2.BIN", 2}},
     {},
     0,
     "[2] Alpha One\n"
     "  [2] Alpha One\n"
     "    [2] a1.bin\n"
     "    [2] a2.bin\n"
     "  [2] Alpha One (bootleg)\n"
     "    [2] a1.bin\n"
     "    [2] ab2.bin\n"
     "    [2] b1x.bin\n"},
    {"ARomOfTwoSetsIsMarkedInBoth",
     {{"S", "shared.bin", 1}},
     {},
     0,
     "[2] Delta Four\n"
     "  [2] Delta Four\n"
     "    [2] other.bin\n"
     "[1] Gamma Three\n"
     "  [1] Gamma Three\n"
     "    [0] g1.bin\n"
     "    [2] shared.bin\n"},
    {"ARomWithoutDumpKnownByNameIsMarkedFiveInAnyLetterCase",
     {{"P", "PAL.BIN", 2}},
     {},
     0,
     "[4] Epsilon Five\n"
     "  [4] Epsilon Five\n"
     "    [0] e1.bin\n"
     "    [5] pal.bin\n"},
    // eta.bin has a dump but a clone lists it without one: its nodes are
    // filed under its name, which the renamed member does not carry.
    {"AMemberWithoutAMarkedRomShowsNothingAvailable",
     {{"E9", "renamed.bin", 1}},
     {},
     0,
     "[0] Eta Seven\n"
     "  [0] Eta Seven\n"
     "    [0] eta.bin\n"
     "  [0] Eta Seven (clone)\n"
     "    [0] eta.bin\n"},
    {"NewListsOnlyTheMissingRomsByEachMembersNameWithoutPictures",
     {{"A1", "a1.bin", 2}, {"S", "shared.bin", 1}, {"P", "PAL.BIN", 2}, {"A2", "a2.bin", 1}},
     {"A1"},
     1,
     "Alpha One\n"
     "  Alpha One\n"
     "    a2.bin\n"
     "  Alpha One (bootleg)\n"
     "    b1x.bin\n"
     "Delta Four\n"
     "  Delta Four\n"
     "    other.bin\n"
     "Epsilon Five\n"
     "  Epsilon Five\n"
     "    pal.bin\n"
     "Gamma Three\n"
     "  Gamma Three\n"
     "    shared.bin\n"},
    {"NewIsEmptyWhenEveryRomIsThere", {{"B1", "b1.bin", 2}}, {"B1"}, 1, ""},
};

struct SrcTree : testing::TestWithParam<TreeCase> {
  TGamesList games;
  TSrcRomList list;
  void SetUp() override {
    zktest::FillSmallGames(games);
    TGame* eta = games.FindOrAddGame("eta", "Eta Seven");
    // eta.bin has a real dump in eta, but etab lists the same file name with kNoDumpCrc. This is
    // the case where a member carries no marked rom.
    eta->AddClone("eta", "Eta Seven")->AddRom(games, zktest::LabelCrc("E9"), "eta.bin");
    eta->AddClone("etab", "Eta Seven (clone)")->AddRom(games, kNoDumpCrc, "eta.bin");
  }
  // "P" is looked up in NoDumpRoms by the file name "pal.bin"; any other label is looked up in
  // Roms by its CRC. The result is null if nothing matches.
  TRom* RomOf(const std::string& label) {
    TRom* rom = nullptr;
    if (label == "P")
      games.NoDumpRoms.Lookup("pal.bin", rom);
    else
      games.Roms.Lookup(zktest::LabelCrc(label), rom);
    return rom;
  }
  // Builds the entry the intake would make for a dropped rom and files it under its CRC.
  void Drop(const Dropped& d) {
    auto* src = new TSrcRom();
    src->Name = d.Name;
    src->Crc = zktest::LabelCrc(d.Label);
    src->Status = d.Status;
    src->Rom = RomOf(d.Label);
    ASSERT_NE(src->Rom, nullptr) << d.Label;
    list.AddObject(src->Crc, src);
  }
  void Fill(TTreeView& tree, int filter) {
    if (filter == 0)
      games.FillSrcTreeAll(tree, list);
    else
      games.FillSrcTreeNew(tree, list);
  }
};

TEST_P(SrcTree, Fill) {
  const TreeCase& c = GetParam();
  for (const Dropped& d : c.Roms) Drop(d);
  // Marking a rom kRomFound before the fill is what lets "New" leave it out; with B1 both dropped
  // and found, the "New" tree is empty.
  for (const std::string& label : c.Available) RomOf(label)->Status = kRomFound;
  TMemoryTreeView tree;
  std::vector<std::string> statuses;
  games.OnStatus = [&](const std::string& text) { statuses.push_back(text); };
  Fill(tree, c.Filter);
  EXPECT_EQ(tree.Dump(), c.Tree);
  EXPECT_FALSE(tree.Updating());
  // The fill announces itself on the status line and then clears the status with "".
  EXPECT_EQ(statuses, (std::vector<std::string>{"Loading tree view...", ""}));
  // The tables lead to the nodes: one per set and member shown.
  EXPECT_EQ(games.GameNodes.Count(), static_cast<int>(tree.Roots().size()));
  for (auto item : games.GameNodes) EXPECT_EQ(item.Object->Text, item.Key);
  // Member nodes sit on level 1 and rom nodes on level 2.
  for (auto item : games.CloneNodes) EXPECT_EQ(item.Object->Level(), 1);
  for (auto item : games.RomNodes) EXPECT_EQ(item.Object->Level(), 2);
}

INSTANTIATE_TEST_SUITE_P(Drops, SrcTree, testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.Name); });

// Rebuilding on an emptied tree must start the node tables afresh, so that each filter's counts
// depend only on the list it is given.
TEST(SrcTreeTables, AnEmptyTreeStartsTheTablesAfreshAndFiltersRebuildFromTheSameList) {
  TGamesList games;
  zktest::FillSmallGames(games);
  TSrcRomList list;
  auto* src = new TSrcRom();
  src->Name = "shared.bin";
  src->Crc = zktest::LabelCrc("S");
  src->Status = kSrcRenamed;
  games.Roms.Lookup(src->Crc, src->Rom);
  list.AddObject(src->Crc, src);
  TMemoryTreeView tree;
  games.FillSrcTreeAll(tree, list);
  // "All" shows every rom of both sets: g1.bin, shared.bin and other.bin.
  EXPECT_EQ(games.RomNodes.Count(), 3);  // g1.bin, shared.bin, other.bin
  tree.DeleteAll();
  games.FillSrcTreeNew(tree, list);
  EXPECT_EQ(games.GameNodes.Count(), 2);
  EXPECT_EQ(games.CloneNodes.Count(), 2);
  EXPECT_EQ(games.RomNodes.Count(), 2);  // shared.bin and other.bin, under the rom's CRC
  EXPECT_EQ(games.RomNodes.Strings(0), src->Crc);
  tree.DeleteAll();
  // Running "All" again after "New" gives 3 rom nodes again, so nothing from the "New" tables is
  // left over.
  games.FillSrcTreeAll(tree, list);
  EXPECT_EQ(games.RomNodes.Count(), 3);
}

}  // namespace
}  // namespace zk
