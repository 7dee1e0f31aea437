#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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
      "abcd0001\xAC\r\n";  // each line keeps the CRC its list line had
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
  EXPECT_EQ(pal->Crc, "abcd0001");  // the real CRC survives the reload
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

// Every no-dump case of the model, names and descriptions with the bytes
// of the field separators inside UTF-8 characters ("ä" C3 A4, "ì" C3 AC,
// "¤" C2 A4, "¬" C2 AC), blanks and quotes. The clones of each set come in
// name order, as games.dat stores them.
const char* const kNoDumpList = R"(<?xml version="1.0"?>
<mame build="0.37b1">
<machine name="alpha"><description>Alpha</description>
  <rom name="pal.u1" status="nodump"/>
  <rom name="a.bin" crc="11111111"/>
  <rom name="1.bin" crc="22222222"/>
</machine>
<machine name="alphab" cloneof="alpha"><description>Alpha B</description>
  <rom name="pal.u1" crc="33333333"/>
  <rom name="1.bin" status="nodump"/>
</machine>
<machine name="alphac" cloneof="alpha"><description>Alpha C</description>
  <rom name="x.pal" status="nodump"/>
  <rom name="y.pal" status="nodump"/>
  <rom name="pal.u1" crc="44444444"/>
</machine>
<machine name="beta"><description>Beta</description>
  <rom name="1.bin" crc="55555555"/>
</machine>
<machine name="betab" cloneof="beta"><description>Beta B</description>
  <rom name="1.bin" crc="66666666"/>
</machine>
<machine name="betac" cloneof="beta"><description>Beta C</description>
  <rom name="1.bin" status="nodump"/>
  <rom name="a.bin" crc="11111111"/>
</machine>
<machine name="gamma"><description>K&#228;se &#236; &#172; &#164; &quot;quoted&quot;</description>
  <rom name="pal.u1" status="nodump"/>
  <rom name="1.bin" status="nodump"/>
  <rom name="three wishes.bin" crc="77777777"/>
  <rom name="K&#228;se &#236;&#164;&#172;.bin" crc="88888888"/>
</machine>
</mame>
)";

// The whole model as text: rom objects numbered in order of first link.
std::vector<std::string> ModelDump(const TGamesList& games) {
  std::map<const TRom*, int> number;
  auto id = [&](const TRom* rom) {
    return "#" + std::to_string(number.emplace(rom, static_cast<int>(number.size())).first->second);
  };
  std::vector<std::string> out;
  for (int g = 0; g < games.Count(); ++g) {
    const TGame* game = games.Objects(g);
    // A set without roms (the BIOS set here) is not in games.dat.
    if (game->RomsByName.Count() == 0) continue;
    for (int c = 0; c < game->Clones.Count(); ++c) {
      const TClone* clone = game->Clones.Objects(c);
      std::string line = game->Name + "|" + game->Description + ": " + clone->Name + "|" +
                         clone->Description + ":";
      for (int r = 0; r < clone->Roms.Count(); ++r) {
        const TRom* rom = clone->Roms.Objects(r);
        line += " " + clone->Roms.Strings(r) + "=" + id(rom) + ":" + rom->Crc +
                (rom->NoDump ? "/nodump" : "");
      }
      out.push_back(line);
    }
    std::string noDumps = game->Name + " no-dump:";
    for (int n = 0; n < game->NoDumpRoms.Count(); ++n)
      noDumps += " " + game->NoDumpRoms.Strings(n) + "=" + id(game->NoDumpRoms.Objects(n));
    out.push_back(noDumps);
  }
  std::string noDumps = "no-dump:";
  for (int n = 0; n < games.NoDumpRoms.Count(); ++n)
    noDumps += " " + games.NoDumpRoms.Strings(n) + "=" + id(games.NoDumpRoms.Objects(n));
  out.push_back(noDumps);
  std::string keys = "roms:";
  for (int r = 0; r < games.Roms.Count(); ++r)
    keys += " " + games.Roms.Strings(r) + "=" + id(games.Roms.Objects(r));
  out.push_back(keys);
  return out;
}

TEST_F(GamesCache, AListAndItsReloadGiveTheSameModelAndTheSameFile) {
  mame->RefuseOldOptions();
  mame->Answer("-listxml", kNoDumpList);
  games->LoadGames();  // from the emulator; writes games.dat
  const std::vector<std::string> fromList = ModelDump(*games);
  const std::string written = zktest::ReadFile(CachePath());
  games->LoadGames();  // from games.dat
  EXPECT_EQ(mame->Calls(), (std::vector<std::string>{"-listinfo", "-listxml"}));
  EXPECT_EQ(ModelDump(*games), fromList);
  games->SaveToCache(CachePath());
  EXPECT_EQ(zktest::ReadFile(CachePath()), written);

  // The model is the one the rules give; the lines keep the list's CRCs.
  EXPECT_EQ(fromList[0],
            "alpha|Alpha: alpha|Alpha: pal.u1=#0:44444444/nodump a.bin=#1:11111111 "
            "1.bin=#2:22222222/nodump");
  EXPECT_EQ(fromList[1],
            "alpha|Alpha: alphab|Alpha B: pal.u1=#0:44444444/nodump 1.bin=#2:22222222/nodump");
  EXPECT_EQ(fromList[2],
            "alpha|Alpha: alphac|Alpha C: x.pal=#3:00000000/nodump y.pal=#4:00000000/nodump "
            "pal.u1=#0:44444444/nodump");
  EXPECT_EQ(fromList[4], "beta|Beta: beta|Beta: 1.bin=#5:55555555");
  EXPECT_EQ(fromList[6], "beta|Beta: betac|Beta C: 1.bin=#6:66666666/nodump a.bin=#1:11111111");
  EXPECT_EQ(fromList[8],
            "gamma|K\xC3\xA4se \xC3\xAC \xC2\xAC \xC2\xA4 \"quoted\": gamma|K\xC3\xA4se \xC3\xAC "
            "\xC2\xAC \xC2\xA4 \"quoted\": pal.u1=#7:00000000/nodump 1.bin=#8:00000000/nodump "
            "three wishes.bin=#9:77777777 k\xC3\xA4se \xC3\xAC\xC2\xA4\xC2\xAC.bin=#10:88888888");
  EXPECT_NE(written.find("\xAC"
                         "alpha\xAC"
                         "Alpha\xAC"
                         "alphab\xAC"
                         "Alpha B\xAC"
                         "pal.u1\xAC"
                         "33333333\xAC\r\n"),
            std::string::npos);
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

// Every list of the model in order, objects numbered by first sight: what
// a start from the image must give exactly as a start from games.dat.
std::string FullModelDump(const TGamesList& games) {
  std::map<const void*, int> number;
  auto id = [&](const void* object) {
    return std::to_string(number.emplace(object, static_cast<int>(number.size())).first->second);
  };
  std::string out;
  auto list = [&](const std::string& name, const auto& pairs) {
    out += name + ":";
    for (int i = 0; i < pairs.Count(); ++i)
      out += " " + pairs.Strings(i) + "=" + id(pairs.Objects(i));
    out += "\n";
  };
  list("games", games);
  for (int g = 0; g < games.Count(); ++g) {
    const TGame* game = games.Objects(g);
    out += game->Name + "|" + game->Description + (game->Owner ? " owned" : "") + "\n";
    list(" clones", game->Clones);
    list(" by name", game->RomsByName);
    list(" no-dump", game->NoDumpRoms);
    for (int c = 0; c < game->Clones.Count(); ++c) {
      const TClone* clone = game->Clones.Objects(c);
      out += "  " + clone->Name + "|" + clone->Description + " of " + id(clone->Game) + "\n";
      list("  roms", clone->Roms);
      for (size_t l = 0; l < clone->RomLineCrcs.size(); ++l)
        out += " " + std::string(clone->RomLineCrcs[l]);
      out += "\n";
      for (int r = 0; r < clone->Roms.Count(); ++r) {
        const TRom* rom = clone->Roms.Objects(r);
        out += "   " + rom->Crc + (rom->NoDump ? " nodump " : " ") + std::to_string(rom->Status);
        list("", rom->Clones);
      }
    }
  }
  list("all clones", games.Clones);
  list("all roms", games.Roms);
  list("all no-dump", games.NoDumpRoms);
  return out;
}

TEST_F(GamesCache, AStartFromTheModelImageBuildsTheModelOfGamesDat) {
  mame->RefuseOldOptions();
  mame->Answer("-listxml", kNoDumpList);
  games->LoadGames();  // from the emulator; writes games.dat, no image
  const std::string image = CachePath() + ".model";
  EXPECT_FALSE(fs::exists(image));
  games->LoadGames();  // from games.dat; writes the image
  const std::string fromText = FullModelDump(*games);
  ASSERT_TRUE(fs::exists(image));
  games->LoadGames();  // from the image
  EXPECT_EQ(FullModelDump(*games), fromText);
  const std::string written = zktest::ReadFile(CachePath());
  games->SaveToCache(CachePath());
  EXPECT_EQ(zktest::ReadFile(CachePath()), written);
  EXPECT_FALSE(fs::exists(image));  // games.dat rewritten: the image is gone
  EXPECT_EQ(mame->Calls(), (std::vector<std::string>{"-listinfo", "-listxml"}));
}

// An image is read through a window of the file: texts of every length
// cross the window's edges, and one text is longer than the window itself.
TEST_F(GamesCache, AnImageLargerThanItsReadWindowGivesTheSameModel) {
  std::string xml = "<?xml version=\"1.0\"?>\n<mame build=\"0.37b1\">\n";
  char crc[9];
  for (int i = 0; i < 4000; ++i) {
    const std::string name = "m" + std::to_string(i);
    const std::string description = i == 1234 ? std::string(1300 * 1024, 'L')
                                              : std::string(static_cast<size_t>(i * 37 % 401), 'd');
    xml += "<machine name=\"" + name + "\"" +
           (i % 3 ? " cloneof=\"m" + std::to_string(i - i % 3) + "\"" : "") + "><description>" +
           description + "</description>\n";
    for (int r = 0; r < 3; ++r) {
      std::snprintf(crc, sizeof crc, "%08x", (i * 3 + r) * 2654435761u);
      xml += "  <rom name=\"" + name + "." + std::string(static_cast<size_t>(r * 7 + i % 5), 'r') +
             "\" crc=\"" + crc + "\"/>\n";
    }
    xml += "</machine>\n";
  }
  xml += "</mame>\n";
  mame->RefuseOldOptions();
  mame->Answer("-listxml", xml);
  games->LoadGames();
  games->LoadGames();  // from games.dat; writes the image
  const std::string fromText = FullModelDump(*games);
  ASSERT_GT(fs::file_size(CachePath() + ".model"), 3u << 20);
  // games.dat changed behind the image's back, size and time kept: only a
  // start from the image still gives the model of before.
  const auto stamp = fs::last_write_time(CachePath());
  std::string text = zktest::ReadFile(CachePath());
  const size_t description = text.rfind("ddd");
  ASSERT_NE(description, std::string::npos);
  text[description] = 'e';
  zktest::WriteFile(CachePath(), text);
  fs::last_write_time(CachePath(), stamp);
  games->LoadGames();  // from the image
  EXPECT_EQ(FullModelDump(*games), fromText);
  EXPECT_EQ(mame->Calls(), (std::vector<std::string>{"-listinfo", "-listxml"}));
}

TEST_F(GamesCache, AnImageOfAnotherOrDamagedGamesDatIsNotUsed) {
  mame->RefuseOldOptions();
  mame->Answer("-listxml", kNoDumpList);
  games->LoadGames();
  games->LoadGames();  // writes the image
  const std::string fromText = FullModelDump(*games);
  const std::string image = CachePath() + ".model";
  const std::string bytes = zktest::ReadFile(image);
  ASSERT_GT(bytes.size(), 200u);
  // Damaged images: cut short, a byte changed in the middle, another tag.
  for (const std::string& damaged : {bytes.substr(0, bytes.size() / 2),
                                     bytes.substr(0, 100) + "\xFF\xFF\xFF\x7F" + bytes.substr(104),
                                     "ZKMODEL9" + bytes.substr(8)}) {
    zktest::WriteFile(image, damaged);
    games->LoadGames();
    EXPECT_EQ(FullModelDump(*games), fromText);
  }
  // A games.dat of other content (same header) is read, whatever the image.
  games->LoadGames();  // a good image again
  std::string other = zktest::ReadFile(CachePath());
  const size_t pac = other.find("alpha");
  ASSERT_NE(pac, std::string::npos);
  other.replace(pac, 5, "ALPHA");
  fs::remove(CachePath());
  zktest::WriteFile(CachePath(), other + other.substr(other.find("\xAC")));
  games->LoadGames();
  EXPECT_EQ(games->Objects(0)->Name, "ALPHA");
  EXPECT_EQ(mame->Calls(), (std::vector<std::string>{"-listinfo", "-listxml"}));
}

}  // namespace
}  // namespace zk
