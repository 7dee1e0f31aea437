#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>

#include "gamedb/GamesList.h"

namespace zk {
namespace {

// Every rom in Roms exactly once under its Crc; every link recorded on both
// sides; clones in exactly one game and in the global index.
void ExpectModelInvariants(const TGamesList& games) {
  std::map<const TRom*, int> romSeen;
  for (int i = 0; i < games.Roms.Count(); ++i) {
    const TRom* rom = games.Roms.Objects(i);
    ++romSeen[rom];
    EXPECT_EQ(games.Roms.Strings(i), rom->Crc) << "rom keyed under a stale CRC";
  }
  for (auto [rom, n] : romSeen) EXPECT_EQ(n, 1) << rom->Crc << " filed " << n << " times";
  for (int i = 1; i < games.Roms.Count(); ++i)
    EXPECT_LE(games.Roms.Strings(i - 1), games.Roms.Strings(i));

  std::set<const TClone*> inGames;
  for (int g = 0; g < games.Count(); ++g) {
    const TGame* game = games.Objects(g);
    for (int c = 0; c < game->Clones.Count(); ++c) {
      const TClone* clone = game->Clones.Objects(c);
      EXPECT_EQ(clone->Game, game);
      EXPECT_TRUE(inGames.insert(clone).second) << clone->Name << " in two games";
      EXPECT_EQ(games.Clones.Objects(games.Clones.IndexOf(clone->Name)), clone);
      for (int r = 0; r < clone->Roms.Count(); ++r) {
        const TRom* rom = clone->Roms.Objects(r);
        EXPECT_EQ(romSeen.count(rom), 1u) << "linked rom not in Roms";
        EXPECT_GE(rom->Clones.IndexOfObject(clone), 0) << "link missing on the rom side";
      }
    }
  }
  EXPECT_EQ(static_cast<int>(inGames.size()), games.Clones.Count());
}

struct AddRom : testing::Test {
  TGamesList games;
  TClone* Clone(const std::string& name) {
    return games.FindOrAddGame("set", "Set")->AddClone(name, name);
  }
  // The set's rom under a file name by its name index.
  TRom* Named(const std::string& romName) {
    const TStringList<TRom>& index = games.FindOrAddGame("set", "Set")->RomsByName;
    return index.Objects(index.IndexOf(romName));
  }
};

TEST_F(AddRom, ClonesListingOneCrcUnderOwnNamesShareOneRom) {
  TRom* a = Clone("one")->AddRom(games, "aaaa0001", "one.bin");
  TRom* b = Clone("two")->AddRom(games, "aaaa0001", "two.bin");
  EXPECT_EQ(a, b);
  EXPECT_EQ(games.RomsCount(), 1);
  EXPECT_EQ(Clone("one")->RomNameInClone("aaaa0001"), "one.bin");
  EXPECT_EQ(Clone("two")->RomNameInClone("aaaa0001"), "two.bin");
  EXPECT_EQ(a->Clones.Count(), 2);
  EXPECT_EQ(Named("two.bin"), a);
  // One clone may list the same rom under two names.
  EXPECT_EQ(Clone("one")->AddRom(games, "aaaa0001", "copy.bin"), a);
  EXPECT_EQ(Clone("one")->Roms.Count(), 2);
  EXPECT_FALSE(a->NoDump);
  ExpectModelInvariants(games);
}

TEST_F(AddRom, NoDumpThenRealCrcBecomesOneRomRekeyedStillFlagged) {
  TRom* first = Clone("one")->AddRom(games, "00000000", "pal.u1");
  EXPECT_TRUE(first->NoDump);
  EXPECT_EQ(games.NoDumpRoms.IndexOf("pal.u1"), 0);
  TRom* second = Clone("two")->AddRom(games, "bbbb0002", "pal.u1");
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->Crc, "bbbb0002");
  EXPECT_TRUE(first->NoDump);
  EXPECT_EQ(games.Roms.IndexOf("00000000"), -1);
  EXPECT_EQ(games.Roms.Objects(games.Roms.IndexOf("bbbb0002")), first);
  ExpectModelInvariants(games);
  // A third, no-dump, line of that name takes the CRC back to "00000000".
  EXPECT_EQ(Clone("three")->AddRom(games, "00000000", "pal.u1"), first);
  EXPECT_EQ(first->Crc, "00000000");
  ExpectModelInvariants(games);
}

TEST_F(AddRom, RealCrcThenNoDumpJoinsTheDumpedRomAndFlagsIt) {
  TRom* dumped = Clone("one")->AddRom(games, "cccc0003", "prom.bin");
  TRom* joined = Clone("two")->AddRom(games, "00000000", "prom.bin");
  EXPECT_EQ(dumped, joined);
  EXPECT_EQ(dumped->Crc, "cccc0003");
  EXPECT_TRUE(dumped->NoDump);
  EXPECT_EQ(games.NoDumpRoms.Count(), 0);  // only a new rom is registered here
  EXPECT_EQ(games.RomsCount(), 1);
  ExpectModelInvariants(games);
}

TEST_F(AddRom, NoDumpRomsOfDifferentNamesAreDistinctUnderOneKey) {
  TRom* a = Clone("one")->AddRom(games, "00000000", "a.pal");
  TRom* b = Clone("one")->AddRom(games, "00000000", "b.pal");
  EXPECT_NE(a, b);
  EXPECT_EQ(games.RomsCount(), 2);
  EXPECT_EQ(games.Roms.Strings(0), "00000000");
  EXPECT_EQ(games.Roms.Strings(1), "00000000");
  EXPECT_EQ(games.NoDumpRoms.Count(), 2);
  // The same no-dump name again links the same rom, filed once.
  EXPECT_EQ(Clone("two")->AddRom(games, "00000000", "a.pal"), a);
  EXPECT_EQ(games.RomsCount(), 2);
  EXPECT_EQ(games.Roms.Objects(0), a);  // re-added in front of its equals
  ExpectModelInvariants(games);
}

TEST_F(AddRom, SameNameDifferentCrcsAreTwoRomsAndTheLastWinsTheName) {
  TRom* first = Clone("one")->AddRom(games, "dddd0001", "1.bin");
  TRom* second = Clone("two")->AddRom(games, "dddd0002", "1.bin");
  EXPECT_NE(first, second);
  EXPECT_EQ(Named("1.bin"), second);
  EXPECT_EQ(Clone("three")->AddRom(games, "00000000", "1.bin"), second);
  EXPECT_TRUE(second->NoDump);
  EXPECT_FALSE(first->NoDump);
  // A CRC already known wins over the name.
  EXPECT_EQ(Clone("four")->AddRom(games, "dddd0001", "1.bin"), first);
  EXPECT_EQ(Named("1.bin"), first);
  ExpectModelInvariants(games);
}

// File names such as "1.bin" repeat across unrelated machines: a no-dump
// line joins a rom by its name only within its own set.
TEST_F(AddRom, NoDumpLinesJoinByNameOnlyWithinTheirSet) {
  TClone* other = games.FindOrAddGame("other", "Other")->AddClone("other", "Other");
  TClone* otherClone = games.FindOrAddGame("other", "Other")->AddClone("otherb", "Other B");
  TRom* dumped = Clone("one")->AddRom(games, "eeee0001", "1.bin");
  TRom* noDump = other->AddRom(games, "00000000", "1.bin");
  EXPECT_NE(noDump, dumped);
  EXPECT_FALSE(dumped->NoDump);
  EXPECT_TRUE(noDump->NoDump);
  // A dumped line of another set does not give that no-dump rom its CRC...
  TRom* elsewhere = Clone("two")->AddRom(games, "eeee0002", "1.bin");
  EXPECT_NE(elsewhere, noDump);
  EXPECT_EQ(noDump->Crc, "00000000");
  // ...a dumped line of its own set does.
  EXPECT_EQ(otherClone->AddRom(games, "eeee0003", "1.bin"), noDump);
  EXPECT_EQ(noDump->Crc, "eeee0003");
  EXPECT_TRUE(noDump->NoDump);
  // No-dump roms of two sets under one name stay two roms; each set knows
  // its own, the database the one registered last.
  TRom* mine = Clone("three")->AddRom(games, "00000000", "pal.u1");
  TRom* theirs = other->AddRom(games, "00000000", "pal.u1");
  EXPECT_NE(mine, theirs);
  const TGame* set = Clone("one")->Game;
  EXPECT_EQ(set->NoDumpRoms.Objects(set->NoDumpRoms.IndexOf("pal.u1")), mine);
  EXPECT_EQ(other->Game->NoDumpRoms.Objects(other->Game->NoDumpRoms.IndexOf("pal.u1")), theirs);
  EXPECT_EQ(games.NoDumpRoms.Objects(games.NoDumpRoms.IndexOf("pal.u1")), theirs);
  ExpectModelInvariants(games);
}

TEST_F(AddRom, ModelStaysConsistentOverAMixedList) {
  // Many sets sharing names, CRCs and no-dump lines in random order.
  std::mt19937 rnd(7);
  for (int entry = 0; entry < 600; ++entry) {
    TGame* game = games.FindOrAddGame("g" + std::to_string(entry % 150), "G");
    TClone* clone = game->AddClone("c" + std::to_string(entry), "C");
    for (int line = 0; line < 8; ++line) {
      const bool noDump = rnd() % 10 == 0;
      char crc[9];
      std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(rnd() % 2000) + 1);
      clone->AddRom(games, noDump ? "00000000" : crc, "r" + std::to_string(rnd() % 700));
    }
  }
  EXPECT_EQ(games.SetsCount(), 150);
  EXPECT_EQ(games.ClonesCount(), 600);
  ExpectModelInvariants(games);
}

}  // namespace
}  // namespace zk
