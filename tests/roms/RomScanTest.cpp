#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "GamesInDirs.h"
#include "TestEnv.h"
#include "ZipFixture.h"
#include "roms/PathsList.h"

namespace zk {
namespace {

namespace fs = std::filesystem;
using zktest::BuildZip;
using zktest::FixtureArchive;
using zktest::FixtureMember;

const std::string kA4(1, '\xA4');

std::string Line(const std::string& archive, const std::string& member, const std::string& crc) {
  return kA4 + archive + kA4 + member + kA4 + crc + kA4 + "\r\n";
}

// A collection of rom directories under the database's test directory;
// directories listed in readOnly count as read-only. Error boxes are
// recorded.
struct RomScan : zktest::GamesInDirs {
  RomScan() : GamesInDirs("zk_rom_scan") {}
  std::set<std::string> readOnly;
  std::vector<std::string> boxes;
  TPathsList paths;

  void SetUp() override {
    GamesInDirs::SetUp();
    TPathsList::WriteProbe = [this](const std::string& d) {
      return fs::is_directory(d) && !readOnly.count(d);
    };
    TPathsList::ShowErrorBox = [this](const std::string& text) { boxes.push_back(text); };
    TZipMaster::ShowMessageBox = [this](const std::string& text) { boxes.push_back(text); };
  }
  void TearDown() override {
    TPathsList::WriteProbe = nullptr;
    TPathsList::ShowErrorBox = nullptr;
    TZipMaster::ShowMessageBox = nullptr;
    GamesInDirs::TearDown();
  }
  std::string RomDir(const std::string& name, bool writable = true) {
    const std::string d = dir + name + "/";
    fs::create_directories(d);
    if (!writable) readOnly.insert(d);
    paths.AddPath(d);
    return d;
  }
  // "dir-name/archive: member=crc ..." per archive, directories in order.
  std::vector<std::string> Model() const {
    std::vector<std::string> out;
    for (int d = 0; d < paths.Count(); ++d) {
      const TPath* p = paths.GetPath(d);
      for (int f = 0; f < p->Files.Count(); ++f) {
        const TFile* file = p->Files.Objects(f);
        std::string line =
            fs::path(p->Name).parent_path().filename().string() + "/" + file->Name + ":";
        for (int r = 0; r < file->Roms.Count(); ++r)
          line += " " + file->Roms.Objects(r)->Name + "=" + file->Roms.Objects(r)->Crc;
        out.push_back(line);
      }
    }
    return out;
  }
};

const std::string kRomA = "ROM A";
const std::string kRomB = "ROM B";
std::string CrcOf(const std::string& data) {
  return CrcToText(zktest::Crc32Of(data));
}

TEST_F(RomScan, ScansArchivesWritesTheCacheAndTrustsItNextTime) {
  const std::string roms = RomDir("roms");
  zktest::WriteFile(roms + "Pacman.ZIP",
                    BuildZip(FixtureArchive{
                        {{"Sub/ROM1.BIN", kRomA}, {"sub/", ""}, {"b.bin", kRomB}}, "", "", ""}));
  zktest::WriteFile(roms + "broken.zip", "not an archive");
  zktest::WriteFile(roms + "readme.txt", "not a zip");
  paths.ScanRoms(*games, false);
  // Members of an archive are kept by CRC.
  EXPECT_EQ(Model(), (std::vector<std::string>{"roms/Pacman.ZIP: b.bin=" + CrcOf(kRomB) +
                                               " Sub\\rom1.bin=" + CrcOf(kRomA)}));
  EXPECT_EQ(
      boxes,
      (std::vector<std::string>{"File \"broken.zip\": This archive is not a valid Zip archive"}));
  EXPECT_EQ(zktest::ReadFile(roms + "zelkovane.dat"),
            "1.20\r\n" + roms + "\r\n" + Line("Pacman.ZIP", "Sub\\rom1.bin", CrcOf(kRomA)) +
                Line("Pacman.ZIP", "sub\\", "00000000") +
                Line("Pacman.ZIP", "b.bin", CrcOf(kRomB)));
  const TFile* pacman = paths.AllFiles.Objects(0);
  EXPECT_EQ(pacman->FullName(), roms + "Pacman.ZIP");
  EXPECT_EQ(pacman->BaseName(), "Pacman");
  EXPECT_EQ(paths.ZipRomsByCrc.Count(), 2);
  EXPECT_EQ(paths.ZipRomsByName.Strings(0), "b.bin");
  EXPECT_EQ(paths.AllFiles.Count(), 1);

  // Next scan: from the cache. The archives that did not change since are
  // not opened again (the broken one shows no box); an archive added since
  // is read and joins the cache.
  zktest::WriteFile(roms + "new.zip", BuildZip(FixtureArchive{{{"n.bin", "N"}}, "", "", ""}));
  boxes.clear();
  paths.ScanRoms(*games, false);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Model(), (std::vector<std::string>{"roms/Pacman.ZIP: b.bin=" + CrcOf(kRomB) +
                                                   " Sub\\rom1.bin=" + CrcOf(kRomA),
                                               "roms/new.zip: n.bin=" + CrcOf("N")}));
  EXPECT_NE(zktest::ReadFile(roms + "zelkovane.dat").find(Line("new.zip", "n.bin", CrcOf("N"))),
            std::string::npos);
  // A forced scan reads every archive again.
  paths.ScanRoms(*games, true);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Model().size(), 2u);
}

// A start that uses a cache notices archives added, removed, replaced or
// changed on disk since the cache was written, and reads just those again.
TEST_F(RomScan, TheCacheFollowsTheArchivesOnDisk) {
  const std::string roms = RomDir("roms");
  const std::string ro = RomDir("ro", false);
  for (const std::string& d : {roms, ro}) {
    zktest::WriteFile(d + "keep.zip", BuildZip(FixtureArchive{{{"k.bin", "K"}}, "", "", ""}));
    zktest::WriteFile(d + "change.zip", BuildZip(FixtureArchive{{{"c.bin", "C1"}}, "", "", ""}));
    zktest::WriteFile(d + "gone.zip", BuildZip(FixtureArchive{{{"g.bin", "G"}}, "", "", ""}));
  }
  paths.ScanRoms(*games, false);
  const std::string roCache = games->AppDir + "zelkovane0.dat";
  const std::string writtenCache = zktest::ReadFile(roms + "zelkovane.dat");
  // Unchanged: the caches are used as they are and not rewritten.
  const auto cacheTime = fs::last_write_time(roms + "zelkovane.dat");
  paths.ScanRoms(*games, false);
  EXPECT_EQ(fs::last_write_time(roms + "zelkovane.dat"), cacheTime);
  EXPECT_EQ(Model().size(), 6u);

  for (const std::string& d : {roms, ro}) {
    fs::remove(d + "gone.zip");
    zktest::WriteFile(d + "change.zip",
                      BuildZip(FixtureArchive{{{"c.bin", "C2"}, {"d.bin", "D"}}, "", "", ""}));
    zktest::WriteFile(d + "added.zip", BuildZip(FixtureArchive{{{"a.bin", "A"}}, "", "", ""}));
  }
  paths.ScanRoms(*games, false);
  const std::vector<std::string> expected = {
      "ro/keep.zip: k.bin=" + CrcOf("K"),
      "ro/change.zip: c.bin=" + CrcOf("C2") + " d.bin=" + CrcOf("D"),
      "ro/added.zip: a.bin=" + CrcOf("A"),
      "roms/keep.zip: k.bin=" + CrcOf("K"),
      "roms/change.zip: c.bin=" + CrcOf("C2") + " d.bin=" + CrcOf("D"),
      "roms/added.zip: a.bin=" + CrcOf("A"),
  };
  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(sorted(Model()), sorted(expected));
  // The updated caches say the same: a start from them, and a forced scan.
  paths.ScanRoms(*games, false);
  EXPECT_EQ(sorted(Model()), sorted(expected));
  const std::string cache = zktest::ReadFile(roms + "zelkovane.dat");
  EXPECT_EQ(cache.find("gone.zip"), std::string::npos);
  EXPECT_NE(cache.find(Line("change.zip", "d.bin", CrcOf("D"))), std::string::npos);
  EXPECT_NE(zktest::ReadFile(roCache).find(Line("added.zip", "a.bin", CrcOf("A"))),
            std::string::npos);
  paths.ScanRoms(*games, true);
  EXPECT_EQ(sorted(Model()), sorted(expected));
  EXPECT_NE(writtenCache, cache);
}

// A cache written before the program kept stamps is trusted for the archives
// it lists; archives it does not list are read, and stamps start from there.
TEST_F(RomScan, ACacheWithoutStampsIsTrustedForWhatItLists) {
  const std::string roms = RomDir("roms");
  zktest::WriteFile(roms + "a.zip", BuildZip(FixtureArchive{{{"a.bin", kRomA}}, "", "", ""}));
  zktest::WriteFile(roms + "b.zip", BuildZip(FixtureArchive{{{"b.bin", kRomB}}, "", "", ""}));
  // The old cache lists a.zip with another CRC and knows nothing of b.zip.
  zktest::WriteFile(roms + "zelkovane.dat",
                    "1.20\r\n" + roms + "\r\n" + Line("a.zip", "a.bin", "0000abcd"));
  paths.ScanRoms(*games, false);
  EXPECT_EQ(Model(), (std::vector<std::string>{"roms/a.zip: a.bin=0000abcd",
                                               "roms/b.zip: b.bin=" + CrcOf(kRomB)}));
  paths.ScanRoms(*games, false);
  EXPECT_EQ(Model().size(), 2u);
  // From now on a change of a.zip is noticed.
  zktest::WriteFile(roms + "a.zip",
                    BuildZip(FixtureArchive{{{"a.bin", kRomA}, {"x.bin", "X"}}, "", "", ""}));
  paths.ScanRoms(*games, false);
  EXPECT_EQ(Model()[1], "roms/a.zip: a.bin=" + CrcOf(kRomA) + " x.bin=" + CrcOf("X"));
}

TEST_F(RomScan, CachesOfAnotherVersionOrTooShortAreRebuilt) {
  const std::string roms = RomDir("roms");
  zktest::WriteFile(roms + "a.zip", BuildZip(FixtureArchive{{{"a.bin", kRomA}}, "", "", ""}));
  for (const std::string& stale :
       {"1.10\r\n" + roms + "\r\n", std::string("1.20\r\n"), std::string()}) {
    zktest::WriteFile(roms + "zelkovane.dat", stale);
    paths.ScanRoms(*games, false);
    EXPECT_EQ(Model(), (std::vector<std::string>{"roms/a.zip: a.bin=" + CrcOf(kRomA)}));
    EXPECT_EQ(zktest::ReadFile(roms + "zelkovane.dat"),
              "1.20\r\n" + roms + "\r\n" + Line("a.zip", "a.bin", CrcOf(kRomA)));
  }
}

TEST_F(RomScan, DirectoriesWithoutMembersGetNoCache) {
  const std::string empty = RomDir("empty");
  const std::string folders = RomDir("folders");
  zktest::WriteFile(folders + "f.zip", BuildZip(FixtureArchive{{{"sub/", ""}}, "", "", ""}));
  paths.ScanRoms(*games, false);
  EXPECT_FALSE(fs::exists(empty + "zelkovane.dat"));
  // An archive holding only a folder: a file without members, one cache line.
  EXPECT_EQ(Model(), (std::vector<std::string>{"folders/f.zip:"}));
  EXPECT_EQ(zktest::ReadFile(folders + "zelkovane.dat"),
            "1.20\r\n" + folders + "\r\n" + Line("f.zip", "sub\\", "00000000"));
  paths.ScanRoms(*games, false);
  EXPECT_TRUE(Model().empty());  // from the cache: no file without members
  EXPECT_FALSE(fs::exists(empty + "zelkovane.dat"));
}

TEST_F(RomScan, ReadOnlyDirectoriesKeepNumberedCachesInAppDir) {
  const std::string cd1 = RomDir("cd1", false);
  const std::string cd2 = RomDir("cd2", false);
  zktest::WriteFile(cd1 + "a.zip", BuildZip(FixtureArchive{{{"a.bin", kRomA}}, "", "", ""}));
  zktest::WriteFile(cd2 + "b.zip", BuildZip(FixtureArchive{{{"b.bin", kRomB}}, "", "", ""}));
  const std::string app = games->AppDir;
  const std::string foreign = "1.20\r\n/gone/\r\n" + Line("x.zip", "x.bin", "00000001");
  zktest::WriteFile(app + "zelkovane0.dat", foreign);
  paths.ScanRoms(*games, false);
  EXPECT_FALSE(fs::exists(cd1 + "zelkovane.dat"));
  EXPECT_EQ(zktest::ReadFile(app + "zelkovane1.dat"),
            "1.20\r\n" + cd1 + "\r\n" + Line("a.zip", "a.bin", CrcOf(kRomA)));
  EXPECT_EQ(zktest::ReadFile(app + "zelkovane2.dat"),
            "1.20\r\n" + cd2 + "\r\n" + Line("b.zip", "b.bin", CrcOf(kRomB)));
  // From the caches, then forced: the directories' own caches are renewed,
  // the foreign one stays.
  // An archive removed is noticed from the cache: cd1's cache, without
  // members now, goes.
  fs::remove(cd1 + "a.zip");
  paths.ScanRoms(*games, false);
  EXPECT_EQ(Model(), (std::vector<std::string>{"cd2/b.zip: b.bin=" + CrcOf(kRomB)}));
  EXPECT_FALSE(fs::exists(app + "zelkovane1.dat"));
  paths.ScanRoms(*games, true);
  EXPECT_EQ(Model(), (std::vector<std::string>{"cd2/b.zip: b.bin=" + CrcOf(kRomB)}));
  EXPECT_EQ(zktest::ReadFile(app + "zelkovane0.dat"), foreign);
  // cd1 lost its cache (no members left); cd2's new one takes the free number.
  EXPECT_EQ(zktest::ReadFile(app + "zelkovane1.dat"),
            "1.20\r\n" + cd2 + "\r\n" + Line("b.zip", "b.bin", CrcOf(kRomB)));
  EXPECT_FALSE(fs::exists(app + "zelkovane2.dat"));
}

TEST_F(RomScan, CacheLinesWithoutMemberAreSkipped) {
  const std::string roms = RomDir("roms");
  zktest::WriteFile(roms + "a.zip", "");  // listed by the cache, which is trusted for it
  zktest::WriteFile(roms + "zelkovane.dat", "1.20\r\n" + roms + "\r\n" +
                                                Line("a.zip", "", "00000001") +
                                                Line("a.zip", "a.bin", "ABCDEF01"));
  paths.ScanRoms(*games, false);
  EXPECT_EQ(Model(), (std::vector<std::string>{"roms/a.zip: a.bin=abcdef01"}));
}

TEST_F(RomScan, AFoundNoDumpRomTakesTheMemberCrc) {
  TClone* clone = games->FindOrAddGame("g", "G")->AddClone("g", "G");
  TRom* pal = clone->AddRom(*games, "00000000", "pal.u1");
  TRom* dumped = clone->AddRom(*games, CrcOf(kRomB), "b.bin");
  const std::string roms = RomDir("roms");
  zktest::WriteFile(roms + "g.zip",
                    BuildZip(FixtureArchive{{{"PAL.U1", kRomA}, {"b.bin", kRomB}}, "", "", ""}));
  paths.ScanRoms(*games, false);
  EXPECT_EQ(pal->Crc, CrcOf(kRomA));
  EXPECT_EQ(pal->Status, kRomFound);
  EXPECT_EQ(dumped->Status, kRomFound);
  TRom* found = nullptr;
  ASSERT_TRUE(games->Roms.Lookup(CrcOf(kRomA), found));
  EXPECT_EQ(found, pal);
  EXPECT_EQ(games->Roms.IndexOf("00000000"), -1);
}

// A no-dump rom takes a CRC only from a member of its own set's archives
// (named after the set or one of its member games), whatever order the sets
// registered their no-dump names in.
TEST_F(RomScan, ANoDumpRomTakesACrcOnlyFromItsOwnSetsArchives) {
  for (const bool setGFirst : {true, false}) {
    SCOPED_TRACE(setGFirst ? "set g registered first" : "set h registered first");
    games->Clear();
    games->NoDumpRoms.Clear();
    TRom* gPal = nullptr;
    TRom* hPal = nullptr;
    auto addG = [&] {
      TGame* g = games->FindOrAddGame("g", "G");
      g->AddClone("g", "G")->AddRom(*games, "11111111", "g.bin");
      gPal = g->AddClone("gb", "G B")->AddRom(*games, "00000000", "pal.u1");
    };
    auto addH = [&] {
      hPal =
          games->FindOrAddGame("h", "H")->AddClone("h", "H")->AddRom(*games, "00000000", "pal.u1");
    };
    if (setGFirst) {
      addG();
      addH();
    } else {
      addH();
      addG();
    }
    // Another set's dumped rom has the CRC that g's no-dump rom will take.
    TRom* kRom =
        games->FindOrAddGame("k", "K")->AddClone("k", "K")->AddRom(*games, CrcOf(kRomA), "k.bin");
    const std::string roms = zktest::FreshDir("adopt");
    paths.ClearAll(false);
    paths.AddPath(roms);
    // The clone's archive gives g's rom its CRC; a stray archive gives none.
    zktest::WriteFile(roms + "gb.zip", BuildZip(FixtureArchive{{{"PAL.U1", kRomA}}, "", "", ""}));
    zktest::WriteFile(roms + "stray.zip",
                      BuildZip(FixtureArchive{{{"pal.u1", kRomB}}, "", "", ""}));
    paths.ScanRoms(*games, false);
    EXPECT_EQ(gPal->Crc, CrcOf(kRomA));
    EXPECT_EQ(hPal->Crc, "00000000");
    // Both roms under that CRC are there: the content is found for each.
    games->AnalyseRoms(paths.ZipRomsByCrc);
    EXPECT_EQ(gPal->Status, kRomFound);
    EXPECT_EQ(kRom->Status, kRomFound);
    EXPECT_EQ(hPal->Status, kRomNotFound);
    EXPECT_TRUE(games->SetOfName("k")->Complete);
  }
}

// Found in two archives of its set, a no-dump rom keeps the CRC of the
// member that comes last by CRC, and the index by CRC holds it once, under
// that CRC; the other no-dump roms stay under "00000000".
TEST_F(RomScan, ANoDumpRomFoundTwiceTakesTheLastCrcAndIsIndexedOnce) {
  TClone* g = games->FindOrAddGame("g", "G")->AddClone("g", "G");
  TRom* pal = g->AddRom(*games, "00000000", "pal.u1");
  TRom* other = g->AddRom(*games, "00000000", "gal.u2");
  TRom* h = games->FindOrAddGame("h", "H")->AddClone("h", "H")->AddRom(*games, "00000000", "x");
  const std::string a = RomDir("a");
  const std::string b = RomDir("b");
  zktest::WriteFile(a + "g.zip", BuildZip(FixtureArchive{{{"pal.u1", kRomA}}, "", "", ""}));
  zktest::WriteFile(b + "g.zip", BuildZip(FixtureArchive{{{"pal.u1", kRomB}}, "", "", ""}));
  paths.ScanRoms(*games, false);
  EXPECT_EQ(pal->Crc, std::max(CrcOf(kRomA), CrcOf(kRomB)));
  EXPECT_EQ(pal->Status, kRomFound);
  std::vector<std::string> keysOfPal;
  for (auto item : games->Roms)
    if (item.Object == pal) keysOfPal.push_back(item.Key);
  EXPECT_EQ(keysOfPal, std::vector<std::string>{pal->Crc});
  TRom* found = nullptr;
  ASSERT_TRUE(games->Roms.Lookup(pal->Crc, found));
  EXPECT_EQ(found, pal);
  std::set<TRom*> stillNoDump;
  for (int at = games->Roms.IndexOf("00000000");
       at >= 0 && at < games->Roms.Count() && games->Roms.Strings(at) == "00000000"; ++at)
    stillNoDump.insert(games->Roms.Objects(at));
  EXPECT_EQ(stillNoDump, (std::set<TRom*>{other, h}));
}

// The collection's indexes list archives and members in the same order
// whether a directory was read from its archives or from its cache: the
// order of filing them one by one, directory after directory.
TEST_F(RomScan, TheIndexesKeepTheirOrderWhicheverDirectoriesComeFromCaches) {
  const std::string a = RomDir("a");
  const std::string b = RomDir("b");
  for (const std::string& d : {a, b}) {
    zktest::WriteFile(d + "pacman.zip",
                      BuildZip(FixtureArchive{{{"p1", kRomA}, {"p2", d + "P"}}, "", "", ""}));
    zktest::WriteFile(d + "galaga.zip",
                      BuildZip(FixtureArchive{{{"p1", kRomA}, {"g1", kRomB}}, "", "", ""}));
  }
  zktest::WriteFile(b + "only.zip", BuildZip(FixtureArchive{{{"o", kRomB}}, "", "", ""}));
  auto indexes = [&] {
    std::vector<std::string> out;
    for (auto item : paths.AllFiles) out.push_back(item.Key + " " + item.Object->FullName());
    for (const TZipRomsList* list : {&paths.ZipRomsByCrc, &paths.ZipRomsByName})
      for (auto item : *list)
        out.push_back(item.Key + " " + item.Object->File->FullName() + " " + item.Object->Name);
    return out;
  };
  paths.ScanRoms(*games, true);
  const std::vector<std::string> expected = indexes();
  ASSERT_EQ(expected.size(), 5u + 9u + 9u);
  // Filed one by one, a new pair goes in front of its equals: the later
  // directory's come first.
  auto dirsOf = [](const auto& list, const std::string& key) {
    std::string out;
    for (int at = list.IndexOf(key); at >= 0 && at < list.Count() && list.Strings(at) == key; ++at)
      out += fs::path(list.Objects(at)->FullName()).parent_path().filename().string();
    return out;
  };
  EXPECT_EQ(dirsOf(paths.AllFiles, "pacman.zip"), "ba");
  std::string p1;
  for (auto item : paths.ZipRomsByName)
    if (item.Key == "p1")
      p1 += fs::path(item.Object->File->FullName()).parent_path().filename().string();
  EXPECT_EQ(p1, "bbaa");
  paths.ScanRoms(*games, false);
  EXPECT_EQ(indexes(), expected) << "both from their caches";
  for (const std::string& d : {a, b}) {
    fs::remove(d + "zelkovane.dat");
    paths.ScanRoms(*games, false);
    EXPECT_EQ(indexes(), expected) << d << " read again, the other from its cache";
  }
}

// Names holding the separator bytes inside UTF-8 characters, blanks and
// quotes come back from the cache byte for byte.
TEST_F(RomScan, NamesWithAnyCharactersSurviveTheCache) {
  const std::string roms = RomDir("roms");
  const std::string archive = "K\xC3\xA4se \xC2\xA4\xC2\xAC.zip";
  const std::uint16_t unixHost = 3 << 8 | 20;  // names stored as UTF-8 bytes
  zktest::WriteFile(roms + archive,
                    BuildZip(FixtureArchive{{{"spiel \xC3\xA4.bin", kRomA, unixHost},
                                             {"\"q\" \xC3\xAC\xC2\xA4.bin", kRomB, unixHost},
                                             {"sub/\xC3\xA4\xC3\xA4", kRomA, unixHost}},
                                            "",
                                            "",
                                            ""}));
  paths.ScanRoms(*games, false);
  const std::vector<std::string> scanned = Model();
  // Members in CRC order, the later of two equal CRCs first.
  EXPECT_EQ(scanned,
            (std::vector<std::string>{
                "roms/" + archive + ": \"q\" \xC3\xAC\xC2\xA4.bin=" + CrcOf(kRomB) +
                " sub\\\xC3\xA4\xC3\xA4=" + CrcOf(kRomA) + " spiel \xC3\xA4.bin=" + CrcOf(kRomA)}));
  paths.ScanRoms(*games, false);  // from the cache
  EXPECT_EQ(Model(), scanned);
}

}  // namespace
}  // namespace zk
