/*
 * Checks LoadGames when it must ask the emulator. It runs the emulator with "-listinfo", moving to
 * "-listxml" when that is refused or fails, and builds games, clones and roms from the answer. It
 * writes app/games.dat even when the reading then throws. A Neo-Geo Bios set always leads the
 * list, and an emulator that fails yields an empty database with a header-only cache. Status,
 * version, progress and count callbacks are recorded, and the work files infos.txt and infos.xml
 * must be gone after every run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "GamesInDirs.h"
#include "TestEnv.h"
#include "ZipFixture.h"
#include "gamedb/GamesList.h"
#include "util/Errors.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

// A database with its own application and work directories, a fake
// emulator, and a dump of what it holds.
struct GameList : zktest::GamesInDirs {
  GameList() : GamesInDirs("zk_game_list") {}
  std::unique_ptr<zktest::FakeEmulator> mame;

  // MameVersion is preset, so LoadGames writes it as the cache's first line and never asks the
  // emulator for it: the recorded calls show only list options.
  void SetUp() override {
    GamesInDirs::SetUp();
    mame = std::make_unique<zktest::FakeEmulator>(dir + "emu/");
    games->MameExe = mame->Path();
    games->MameVersion = "0.37b1";
  }

  // "game|description: clone|description: name=crc name=crc ..." per clone.
  std::vector<std::string> Dump() const {
    // One line per clone, with its roms in stored order; a game with no clones still gets a bare
    // line, so it cannot drop out of the comparison.
    std::vector<std::string> out;
    for (int g = 0; g < games->Count(); ++g) {
      const TGame* game = games->Objects(g);
      for (int c = 0; c < game->Clones.Count(); ++c) {
        const TClone* clone = game->Clones.Objects(c);
        std::string line = game->Name + "|" + game->Description + ": " + clone->Name + "|" +
                           clone->Description + ":";
        for (int r = 0; r < clone->Roms.Count(); ++r)
          line += " " + clone->Roms.Strings(r) + "=" + clone->Roms.Objects(r)->Crc;
        out.push_back(line);
      }
      if (game->Clones.Count() == 0) out.push_back(game->Name + "|" + game->Description + ":");
    }
    return out;
  }
  std::string Cache() const { return zktest::ReadFile(dir + "app/games.dat"); }
  bool WorkFilesGone() const {
    return !fs::exists(dir + "work/infos.txt") && !fs::exists(dir + "work/infos.xml");
  }
};

// Exercises the text grammar: keywords match in any case (Name, DESCRIPTION, ROM), and an entry
// starts only at an unindented "game (". Rom names are lowercased while CRCs keep their case, and
// several entries trip the grouping rules traced at the expectation below.
const char* const kListInfo =
    "game (\n"
    "\tname puckman\n"
    "\tdescription \"PuckMan (Japan set 1)\"\n"
    "\tyear 1980\n"
    "\tROM ( name PM1-1.7F size 4096 crc C1E6AB10 )\n"
    "\trom ( name pm1-2.7e size 4096 crc 00000000 flags nodump )\n"
    ")\n"
    " game (\n"  // indented: not an entry
    "\tname ghost\n"
    ")\n"
    "game (\n"
    "\tname mspacmab\n"
    "\tdescription \"Ms. Pac-Man (bootleg)\"\n"
    "\tcloneof mspacman\n"
    "\tromof mspacman\n"
    "\trom ( name boot1 size 4096 crc d16b31b7 )\n"
    ")\n"
    "game (\n"
    "\tName mspacman\n"
    "\tDESCRIPTION \"Ms. Pac-Man\"\n"
    "\trom ( name pm1-2.7e size 4096 crc 00000000 flags nodump )\n"
    "\trom ( name boot1 size 4096 crc d16b31b7 )\n"
    ")\n"
    "game (\n"
    "\tname norom\n"
    "\tdescription \"Entry without roms\"\n"
    ")\n"
    "game (\n"
    "\tname skipped\n"
    "\tdescription \"Passed over\"\n"
    "\trom ( name s.bin size 1 crc 11111111 )\n"
    ")\n"
    "game (\n"
    "\tname kof98\n"
    "\tdescription \"King of Fighters '98\"\n"
    "\trom ( name neo-geo.rom size 131072 crc 9036d879 )\n"
    "\trom ( name 242-p1.bin size 1 crc 22222222 )\n"
    "\trom ( name ng-sm1.rom size 1 crc 97cf998b )\n"
    ")\n"
    "game (\n"
    "\tname mslug\n"
    "\tdescription \"Metal Slug\"\n"
    "\trom ( name neo-geo.rom size 131072 crc 00000001 )\n"
    "\trom ( name 201-p1.bin size 1 crc 33333333 )\n"
    ")\n";

TEST_F(GameList, ReadsTheTextListWithItsGroupingRules) {
  mame->Answer("-listinfo", kListInfo);
  std::vector<std::string> status;
  games->OnStatus = [&](const std::string& t) { status.push_back(t); };
  std::vector<std::string> versions;
  games->OnVersion = [&](const std::string& v) { versions.push_back(v); };
  games->LoadGames();
  // Traced: mspacmab names mspacman with cloneof and is grouped under it, although mspacman comes
  // later. norom, having no rom lines, takes skipped's roms and skipped vanishes. neo-geo.rom and
  // ng-sm1.rom leave kof98 and mslug for the leading bios set, which keeps kof98's CRCs rather
  // than mslug's 00000001.
  EXPECT_EQ(Dump(), (std::vector<std::string>{
                        "neogeo|Neo-Geo Bios: neogeo|Neo-Geo Bios: neo-geo.rom=9036d879 "
                        "ng-sm1.rom=97cf998b",
                        "puckman|PuckMan (Japan set 1): puckman|PuckMan (Japan set 1): "
                        "pm1-1.7f=C1E6AB10 pm1-2.7e=00000000",
                        "mspacman|Ms. Pac-Man: mspacmab|Ms. Pac-Man (bootleg): boot1=d16b31b7",
                        "mspacman|Ms. Pac-Man: mspacman|Ms. Pac-Man: pm1-2.7e=00000000 "
                        "boot1=d16b31b7",
                        // The entry without roms takes the next entry's roms.
                        "norom|Entry without roms: norom|Entry without roms: s.bin=11111111",
                        "kof98|King of Fighters '98: kof98|King of Fighters '98: "
                        "242-p1.bin=22222222",
                        "mslug|Metal Slug: mslug|Metal Slug: 201-p1.bin=33333333",
                    }));
  EXPECT_EQ(games->Clones.IndexOf("skipped"), -1);
  // The no-dump lines of the two sets are two roms; the name leads to the
  // one registered last, and each set knows its own.
  const int nd = games->NoDumpRoms.IndexOf("pm1-2.7e");
  ASSERT_GE(nd, 0);
  const TRom* mspacmanPal = games->NoDumpRoms.Objects(nd);
  EXPECT_TRUE(mspacmanPal->NoDump);
  ASSERT_EQ(mspacmanPal->Clones.Count(), 1);
  EXPECT_EQ(mspacmanPal->Clones.Objects(0)->Name, "mspacman");
  const TGame* puckman = games->SetOfName("puckman");
  ASSERT_NE(puckman, nullptr);
  const int own = puckman->NoDumpRoms.IndexOf("pm1-2.7e");
  ASSERT_GE(own, 0);
  EXPECT_NE(puckman->NoDumpRoms.Objects(own), mspacmanPal);
  // The empty last status clears the message once the cache is saved.
  EXPECT_EQ(status,
            (std::vector<std::string>{"Creating batch... (on hangs, look at dos console)",
                                      "Extracting Games...", "Saving datas to file...", ""}));
  EXPECT_EQ(versions, (std::vector<std::string>{"0.37b1"}));
  EXPECT_EQ(mame->Calls(), (std::vector<std::string>{"-listinfo"}));
  EXPECT_TRUE(WorkFilesGone());
  // 45 is the number of lines in kListInfo, the indented ghost entry included.
  EXPECT_EQ(games->WorkList.Count(), 45);  // the list stays in WorkList
}

TEST_F(GameList, DescriptionsKeepTheirOwnBlanks) {
  // Runs of blanks between keyword and value are skipped, but inside the quotes the double blank
  // and the trailing blank survive; index 1 because the bios set is index 0.
  mame->Answer("-listinfo",
               "game (\n  name   bb\n  description  \"Big Banker (BB 2  T 2) \"  \n"
               "  rom ( name bb.p1 size 1 crc 0000bb01 )\n)\n");
  games->LoadGames();
  ASSERT_EQ(games->Count(), 2);
  EXPECT_EQ(games->Objects(1)->Description, "Big Banker (BB 2  T 2) ");
}

TEST_F(GameList, ReadingTwiceGivesTheSameDatabase) {
  mame->Answer("-listinfo", kListInfo);
  games->LoadGames();
  const std::vector<std::string> first = Dump();
  const std::string cache = Cache();
  // Removing the cache forces the second LoadGames back to the emulator instead of reading
  // games.dat; both runs must give the same model and the same cache bytes.
  fs::remove(dir + "app/games.dat");
  games->LoadGames();
  EXPECT_EQ(Dump(), first);
  EXPECT_EQ(Cache(), cache);
}

TEST_F(GameList, ACutShortListStillWritesTheCacheBeforeTheError) {
  // Entry b ends with neither roms nor a closing parenthesis. The read throws EListIndexError, yet
  // a's record is already in the cache, each field between separators and CRLF at the end.
  mame->Answer("-listinfo",
               "game (\n\tname a\n\tdescription \"A\"\n\trom ( name a.bin size 1 crc 0000000a )\n"
               ")\ngame (\n\tname b\n\tdescription \"B\"\n");
  EXPECT_THROW(games->LoadGames(), EListIndexError);
  EXPECT_TRUE(WorkFilesGone());
  EXPECT_NE(Cache().find("\xAC"
                         "a.bin\xAC"
                         "0000000a\xAC\r\n"),
            std::string::npos);
}

TEST_F(GameList, AFailedRunWritesAnEmptyCache) {
  // -listinfo exits with status 2 and -listxml with 3, both silent. Nothing is loaded, and the
  // cache holds only its three header lines: version, executable file name and format 1.20.
  mame->Answer("-listinfo", "", 2);
  mame->Answer("-listxml", "", 3);
  games->LoadGames();
  EXPECT_EQ(games->Count(), 0);
  EXPECT_EQ(Cache(), "0.37b1\r\nmame\r\n1.20\r\n");
  EXPECT_EQ(mame->Calls(), (std::vector<std::string>{"-listinfo", "-listxml"}));
}

// The XML list is read from a pipe while the emulator writes it: what it
// wrote before failing is dropped, and a list that does not parse is an
// error only when the emulator ended well. The cache is written either way.
TEST_F(GameList, AnEmulatorFailingHalfwayThroughItsListListsNothing) {
  // The output stops inside a rom name of beta, after alpha is complete.
  const std::string half =
      "<?xml version=\"1.0\"?>\n<mame build=\"0.251\">\n"
      "<machine name=\"alpha\"><description>Alpha</description>\n"
      "  <rom name=\"a.bin\" crc=\"0000000a\"/>\n</machine>\n"
      "<machine name=\"beta\"><description>Beta</description>\n  <rom name=\"b";
  struct Case {
    int Status;
    bool Error;
  };
  // Even the complete alpha is dropped for statuses 1 and 139; only status 0 turns the cut list
  // into an error, whose message starts with the path of infos.xml and a line.
  for (const Case c : {Case{1, false}, Case{139, false}, Case{0, true}}) {
    SCOPED_TRACE(c.Status);
    // Deleted each round so that LoadGames runs the emulator instead of reading the cache the
    // previous round wrote.
    fs::remove(dir + "app/games.dat");
    // -listinfo is refused, so each round goes through the XML path.
    mame->RefuseOldOptions();
    mame->Answer("-listxml", half, c.Status);
    if (c.Error) {
      try {
        games->LoadGames();
        ADD_FAILURE() << "a list cut short read as whole";
      } catch (const EZkError& error) {
        EXPECT_EQ(std::string(error.what())
                      .rfind("Cannot read the game list " + games->WorkDir + "infos.xml: line ", 0),
                  0u)
            << error.what();
      }
    } else {
      games->LoadGames();
      EXPECT_EQ(games->Count(), 0);
      EXPECT_EQ(games->RomsCount(), 0);
      EXPECT_EQ(Cache(), "0.37b1\r\nmame\r\n1.20\r\n");
    }
    EXPECT_TRUE(fs::exists(dir + "app/games.dat"));
    EXPECT_TRUE(WorkFilesGone());
  }
}

TEST_F(GameList, ReadsTheXmlListOfModernEmulators) {
  mame->RefuseOldOptions();
  // The disk element and the device machine z80 add nothing, and &amp; and &quot; are decoded. A
  // nodump rom and a rom without crc both get 00000000, and rom names are lowercased while CRC
  // text is kept as given. The bios set leads even with no roms.
  mame->Answer("-listxml",
               "<?xml version=\"1.0\"?>\n<mame build=\"0.251\">\n"
               "<machine name=\"puckman\" sourcefile=\"pacman.cpp\">\n"
               "\t<description>PuckMan (Japan set 1)</description>\n"
               "\t<rom name=\"PM1-1.7F\" size=\"4096\" crc=\"c1e6ab10\" sha1=\"x\"/>\n"
               "\t<rom name=\"pm1-2.7e\" size=\"4096\" status=\"nodump\"/>\n"
               "\t<disk name=\"hdd\" sha1=\"y\"/>\n"
               "</machine>\n"
               "<machine name=\"z80\" isdevice=\"yes\"><description>Zilog Z80</description>"
               "</machine>\n"
               "<machine name=\"puckmanb\" cloneof=\"puckman\" romof=\"puckman\">"
               "<description>Puck &amp; Man &quot;boot&quot;</description>"
               "<rom name=\"three wishes.bin\" size=\"1\" crc=\"0000abcd\"/>"
               "<rom name=\"nocrc.bin\" size=\"1\"/>"
               "<device_ref name=\"z80\"/></machine>\n"
               "</mame>\n");
  games->LoadGames();
  EXPECT_EQ(Dump(), (std::vector<std::string>{
                        "neogeo|Neo-Geo Bios: neogeo|Neo-Geo Bios:",
                        "puckman|PuckMan (Japan set 1): puckman|PuckMan (Japan set 1): "
                        "pm1-1.7f=c1e6ab10 pm1-2.7e=00000000",
                        "puckman|PuckMan (Japan set 1): puckmanb|Puck & Man \"boot\": "
                        "three wishes.bin=0000abcd nocrc.bin=00000000",
                    }));
  // Two no-dump roms: pm1-2.7e and, by the count, the rom without a crc attribute.
  EXPECT_EQ(games->NoDumpRoms.Count(), 2);
  // -listinfo is still tried first; RefuseOldOptions only makes it fail.
  EXPECT_EQ(mame->Calls(), (std::vector<std::string>{"-listinfo", "-listxml"}));
  EXPECT_TRUE(WorkFilesGone());
}

TEST_F(GameList, BrokenXmlStillWritesTheCacheBeforeTheError) {
  mame->RefuseOldOptions();
  // The output ends inside a machine's name attribute, after machine a is whole. The parse error
  // surfaces as EZkError only after a's record is in the cache.
  mame->Answer("-listxml",
               "<mame><machine name=\"a\"><description>A</description>"
               "<rom name=\"a.bin\" crc=\"0000000a\"/></machine><machine name=");
  EXPECT_THROW(games->LoadGames(), EZkError);
  EXPECT_TRUE(WorkFilesGone());
  EXPECT_NE(Cache().find("\xAC"
                         "a.bin\xAC"
                         "0000000a\xAC\r\n"),
            std::string::npos);
}

TEST_F(GameList, ProgressAndCountsArriveOncePerEntry) {
  mame->Answer("-listinfo", kListInfo);
  std::vector<int> progress;
  int sets = 0;
  // Only the first and last progress values are checked, both 0; the values in between are not
  // constrained.
  games->OnProgress = [&](int p) { progress.push_back(p); };
  games->OnSetsCount = [&](int) { ++sets; };
  games->LoadGames();
  // Six entries read (one passed over), then the end of the list.
  EXPECT_EQ(sets, 7);
  EXPECT_EQ(progress.front(), 0);
  EXPECT_EQ(progress.back(), 0);  // the cache writer ends at 0
}

}  // namespace
}  // namespace zk
