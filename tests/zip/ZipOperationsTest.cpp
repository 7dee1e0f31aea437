/*
 * Tests TZipMaster's extract, add and delete operations on archives built by BuildZip, and the
 * library checks that TGamesList runs when it is constructed. The ZipOperations fixture makes a
 * fresh directory the current one and routes message boxes into boxes through the static
 * ShowMessageBox hook. Before each operation it selects members through FSpecArgs. After each
 * call, the tests read ProcessedCount, ErrCode, Message, the reread listing and the files on disk.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ZipFixture.h"
#include "gamedb/GamesList.h"
#include "util/Errors.h"
#include "zip/ZipMaster.h"
#include "zip/ZipMessages.h"

namespace zk {
namespace {

namespace fs = std::filesystem;
using zktest::BuildZip;
using zktest::FixtureArchive;
using zktest::ReadFile;
using zktest::WriteFile;

// Works in a fresh current directory, as the program does in its work
// directory, and restores the old one afterwards.
struct ZipOperations : testing::Test {
  // Members initialize in declaration order, so dir exists and previous records the old current
  // directory before SetUp moves into dir.
  std::string dir = zktest::FreshDir("zk_zip_operations");
  fs::path previous = fs::current_path();
  TZipMaster zip;
  std::vector<std::string> boxes;

  void SetUp() override {
    fs::current_path(dir);
    // ShowMessageBox is static and outlives the fixture, which is why TearDown resets it; left
    // set, it would push into a destroyed vector in later tests.
    TZipMaster::ShowMessageBox = [this](const std::string& text) { boxes.push_back(text); };
  }
  void TearDown() override {
    TZipMaster::ShowMessageBox = nullptr;
    fs::current_path(previous);
  }
  // Writes the built bytes as name inside dir and returns the full path for SetZipFileName.
  std::string Archive(const FixtureArchive& archive, const std::string& name = "set.zip") {
    WriteFile(dir + name, BuildZip(archive));
    return dir + name;
  }
  void Select(const std::string& name) {
    zip.FSpecArgs.Clear();
    zip.FSpecArgs.Add(name);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < zip.EntryCount(); ++i) names.push_back(zip.Entries()[i].FileName);
    return names;
  }
};

// Two stored members, one under a directory, with an empty comment, prefix and trailer.
FixtureArchive Set() {
  return FixtureArchive{{{"dir/Rom.bin", "ROM DATA"}, {"other.bin", "OTHER"}}, "", "", ""};
}

TEST_F(ZipOperations, ExtractWritesTheBareNameAndNeverOverwrites) {
  zip.SetZipFileName(Archive(Set()));
  Select("DIR\\ROM.BIN");  // any letter case, "\" for "/"
  zip.ExtractFromArchive();
  EXPECT_EQ(zip.ProcessedCount, 1);
  EXPECT_EQ(ReadFile(dir + "Rom.bin"), "ROM DATA");
  // Add and delete empty FSpecArgs but extraction does not, so the second extraction below reuses
  // the same selection.
  EXPECT_EQ(zip.FSpecArgs.Count(), 1);  // extraction keeps its names

  WriteFile(dir + "Rom.bin", "KEEP ME");
  zip.ExtractFromArchive();
  // An existing Rom.bin is left alone and is not counted.
  EXPECT_EQ(zip.ProcessedCount, 0);
  EXPECT_EQ(ReadFile(dir + "Rom.bin"), "KEEP ME");

  Select("absent.bin");
  zip.ExtractFromArchive();
  EXPECT_EQ(zip.ProcessedCount, 0);
  // A name that matches no member is neither an error nor a box.
  EXPECT_EQ(zip.ErrCode, 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ZipOperations, ExtractIntoTheBaseDirectoryWhenGiven) {
  zip.SetZipFileName(Archive(Set()));
  const std::string out = zktest::FreshDir("zk_zip_extract_base");
  // With ExtrBaseDir set, the file goes there instead of into the current directory.
  zip.ExtrBaseDir = out;
  Select("other.bin");
  zip.ExtractFromArchive();
  EXPECT_EQ(zip.ProcessedCount, 1);
  EXPECT_EQ(ReadFile(out + "other.bin"), "OTHER");
  EXPECT_FALSE(fs::exists(dir + "other.bin"));
}

TEST_F(ZipOperations, ExtractFromNoArchiveReports10102) {
  zip.SetZipFileName(dir + "missing.zip");
  Select("a.bin");
  zip.ExtractFromArchive();
  EXPECT_EQ(zip.ProcessedCount, 0);
  // A missing archive leaves nothing to extract from, giving kZipNoZipSpecified and exactly one
  // box.
  EXPECT_EQ(zip.ErrCode, kZipNoZipSpecified);
  EXPECT_EQ(boxes, (std::vector<std::string>{"Error - no zip file specified!"}));
}

TEST_F(ZipOperations, ABadCrcIsWrittenOnlyWhenTheHandlerAllows) {
  FixtureArchive archive = Set();
  archive.Members[1].WrongCrc = true;
  zip.SetZipFileName(Archive(archive));
  Select("other.bin");
  zip.ExtractFromArchive();  // no handler: a damaged member is not written
  EXPECT_EQ(zip.ProcessedCount, 0);
  EXPECT_FALSE(fs::exists(dir + "other.bin"));

  // The handler records the member name and answers with allow, so the same member is offered
  // twice: once refused and once written.
  std::vector<std::string> calls;
  bool allow = false;
  zip.OnCRC32Error = [&](const std::string& file, std::uint32_t found, std::uint32_t expected,
                         bool& doExtract) {
    calls.push_back(file);
    EXPECT_EQ(found, zktest::Crc32Of("OTHER"));
    // The headers carry the inverted CRC because WrongCrc flips every bit, while found is the CRC
    // of the data itself.
    EXPECT_EQ(expected, ~zktest::Crc32Of("OTHER"));
    doExtract = allow;
  };
  zip.ExtractFromArchive();
  EXPECT_EQ(zip.ProcessedCount, 0);
  EXPECT_FALSE(fs::exists(dir + "other.bin"));
  allow = true;
  zip.ExtractFromArchive();
  EXPECT_EQ(zip.ProcessedCount, 1);
  EXPECT_EQ(ReadFile(dir + "other.bin"), "OTHER");
  EXPECT_EQ(calls, (std::vector<std::string>{"other.bin", "other.bin"}));
  // The directory still holds set.zip and other.bin, and none of its names may start with the
  // temporary prefix.
  EXPECT_EQ(fs::directory_iterator(dir) == fs::directory_iterator(), false);
  for (const auto& file : fs::directory_iterator(dir))  // no temporary file left behind
    EXPECT_EQ(file.path().filename().string().rfind(".zk-", 0), std::string::npos);
}

TEST_F(ZipOperations, AddCreatesTheArchiveStoresBareNamesAndRereads) {
  fs::create_directories(dir + "sub");
  WriteFile(dir + "sub/new.bin", std::string(4000, 'n'));
  WriteFile(dir + "pic.PNG", std::string(4000, 'p'));
  zip.SetZipFileName(dir + "fresh.zip");
  // Listing a missing archive gives no entries but keeps the name, so the add below creates the
  // file.
  EXPECT_EQ(zip.EntryCount(), 0);
  Select("sub/new.bin");
  zip.FSpecArgs.Add("pic.PNG");
  // An exclusion that matches nothing selected; the add still empties both lists.
  zip.FSpecArgsExcl.Add("*.txt");
  zip.AddToArchive();
  EXPECT_EQ(zip.ProcessedCount, 2);
  EXPECT_EQ(zip.FSpecArgs.Count(), 0);
  EXPECT_EQ(zip.FSpecArgsExcl.Count(), 0);
  ASSERT_EQ(Names(), (std::vector<std::string>{"new.bin", "pic.PNG"}));
  EXPECT_EQ(zip.Entries()[0].Method, 8);  // deflated
  // Deflate shrinks 4000 equal bytes below their size.
  EXPECT_LT(zip.Entries()[0].CompressedSize, 4000u);
  EXPECT_EQ(zip.Entries()[1].Method, 0);  // stored: already packed
  EXPECT_EQ(zip.Entries()[0].Crc32, zktest::Crc32Of(std::string(4000, 'n')));

  // Round trip through extraction.
  fs::remove(dir + "sub/new.bin");
  // The member is stored under its bare name, so that name selects it, and extraction writes it
  // back into dir.
  Select("new.bin");
  zip.ExtractFromArchive();
  EXPECT_EQ(ReadFile(dir + "new.bin"), std::string(4000, 'n'));
}

TEST_F(ZipOperations, AddingAnExistingNameReplacesTheMember) {
  zip.SetZipFileName(Archive(Set()));
  WriteFile(dir + "other.bin", "NEWER");
  Select("other.bin");
  zip.AddToArchive();
  EXPECT_EQ(zip.ProcessedCount, 1);
  // The replaced member keeps its place, and the listing shows the other member's separator as a
  // backslash.
  EXPECT_EQ(Names(), (std::vector<std::string>{"dir\\Rom.bin", "other.bin"}));
  EXPECT_EQ(zip.Entries()[1].Crc32, zktest::Crc32Of("NEWER"));
}

TEST_F(ZipOperations, DeleteRemovesMembersAndRereads) {
  zip.SetZipFileName(Archive(Set()));
  Select("dir/rom.BIN");
  // Delete clears the exclusion list as well.
  zip.FSpecArgsExcl.Add("x");
  zip.DeleteFromArchive();
  EXPECT_EQ(zip.ProcessedCount, 1);
  EXPECT_EQ(zip.FSpecArgs.Count(), 0);
  EXPECT_EQ(zip.FSpecArgsExcl.Count(), 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"other.bin"}));
}

TEST_F(ZipOperations, FailedChangesLeaveTheArchiveAsItWas) {
  const std::string path = Archive(Set());
  const std::string before = ReadFile(path);
  struct Case {
    const char* what;
    std::string archive;
    std::vector<std::string> names;
    bool add;
    int errCode;
  };
  // A missing source or member processes nothing yet sets no error; only an empty selection sets
  // an error code.
  const Case cases[] = {
      {"add of a missing source file", path, {"missing.bin"}, true, 0},
      {"delete of a member that is not there", path, {"missing.bin"}, false, 0},
      {"add with no names", path, {}, true, kZipNothingToZip},
      {"delete with no names", path, {}, false, kZipNothingToDelete},
  };
  WriteFile(dir + "other.bin", "x");
  for (const Case& c : cases) {
    // Cleared before listing, so each case starts without the previous case's error.
    zip.ErrCode = 0;
    zip.SetZipFileName(c.archive);
    zip.ErrCode = 0;  // a caller clears the listing's error before changing
    zip.FSpecArgs.Clear();
    for (const std::string& n : c.names) zip.FSpecArgs.Add(n);
    if (c.add)
      zip.AddToArchive();
    else
      zip.DeleteFromArchive();
    EXPECT_EQ(zip.ProcessedCount, 0) << c.what;
    EXPECT_EQ(zip.FSpecArgs.Count(), 0) << c.what;
    // Compared byte for byte: a failed change must not rewrite the archive.
    EXPECT_EQ(ReadFile(path), before) << c.what;
    EXPECT_EQ(zip.ErrCode, c.errCode) << c.what;
  }
}

TEST_F(ZipOperations, AnAddNeverOverwritesAFileThatIsNotAnArchive) {
  // Listed while missing, then something else appears under that name.
  zip.SetZipFileName(dir + "later.zip");
  // The non-archive appears only after the listing, so it is the add that meets it.
  WriteFile(dir + "later.zip", "this is not an archive");
  WriteFile(dir + "a.bin", "x");
  Select("a.bin");
  zip.AddToArchive();
  // libzip refuses to open the file, so nothing is added and the file keeps its bytes.
  EXPECT_EQ(zip.ProcessedCount, 0);
  EXPECT_EQ(ReadFile(dir + "later.zip"), "this is not an archive");
  EXPECT_FALSE(zip.Message.empty());  // libzip's reason
  // A failed listing empties ZipFileName: an add then has no archive.
  zip.SetZipFileName(dir + "later.zip");
  Select("a.bin");
  zip.AddToArchive();
  EXPECT_EQ(zip.ErrCode, kZipNoZipSpecified);
}

TEST_F(ZipOperations, DeleteOfAMissingArchiveReports10102) {
  zip.SetZipFileName(dir + "missing.zip");
  Select("a.bin");
  zip.DeleteFromArchive();
  EXPECT_EQ(zip.ErrCode, kZipNoZipSpecified);
  // A delete never creates the archive it was given.
  EXPECT_FALSE(fs::exists(dir + "missing.zip"));
}

TEST_F(ZipOperations, AnArchiveLeftWithoutMembersIsRemoved) {
  zip.SetZipFileName(Archive(FixtureArchive{{{"only.bin", "1"}}, "", "", ""}));
  Select("only.bin");
  zip.DeleteFromArchive();
  EXPECT_EQ(zip.ProcessedCount, 1);
  EXPECT_EQ(zip.EntryCount(), 0);
  // Deleting the last member removes the archive file instead of leaving an empty one.
  EXPECT_FALSE(fs::exists(dir + "set.zip"));
}

// Constructing TGamesList makes its ZipMaster, checks both libraries, and installs an OnCRC32Error
// handler that refuses extraction and records error 20 with a message.
TEST(ZipLibraries, TheDatabaseChecksThemAtStartAndRefusesDamagedMembers) {
  TGamesList games;
  ASSERT_NE(games.ZipMaster, nullptr);
  EXPECT_TRUE(TZipMaster::IsLoaded(TZipLibraryKind::Zip));
  EXPECT_TRUE(TZipMaster::IsLoaded(TZipLibraryKind::Unzip));
  bool doExtract = true;
  games.ZipMaster->OnCRC32Error("a.bin", 1, 2, doExtract);
  EXPECT_FALSE(doExtract);
  EXPECT_EQ(games.ZipMaster->ErrCode, 20);
  EXPECT_EQ(games.ZipMaster->Message, "Bad CRC. Archive is corrupted.");
}

TEST(ZipLibraries, AFailedCheckShowsTheFatalMessageAndTerminates) {
  std::vector<std::string> shown;
  TZipMaster::ShowMessageBox = [&](const std::string& text) { shown.push_back(text); };
  // Only Zip is reported present, so the Unzip check fails.
  TZipMaster::LibraryProbe = [](TZipLibraryKind kind) { return kind == TZipLibraryKind::Zip; };
  TGamesList::OnFatalError = [&](const std::string& text) { shown.push_back(text); };
  TGamesList::OnTerminate = [&] { shown.push_back("terminated"); };
  // The expected order is the box naming the missing library, then the fatal message, then the
  // terminate hook, after which the constructor throws.
  EXPECT_THROW(TGamesList games, EZkError);
  // The hooks are static, so they are reset here so that later tests start without them.
  TZipMaster::LibraryProbe = nullptr;
  TZipMaster::ShowMessageBox = nullptr;
  TGamesList::OnFatalError = nullptr;
  TGamesList::OnTerminate = nullptr;
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "UNZDLL.DLL not found!",
                       "*** Zipdll.dll or unzdll.dll not found***\n\n"
                       "You must install these files in your windows system directory\n"
                       "Download them from Zelkovane HomePage (see documentation)",
                       "terminated"}));
}

}  // namespace
}  // namespace zk
