/*
 * Builds archives in memory with BuildZip, lists them through the ZipListing fixture's TZipMaster,
 * and checks what a listing yields. It covers each entry's header fields, where the end record is
 * found, and how names and comments are converted by host and UTF-8 flag. It also covers which
 * error code, message and message boxes follow trailing bytes, data in front, damaged directories
 * and a spanned first piece. boxes collects the message boxes a listing shows, so its size tells a
 * warning shown to the user from a failure that shows none. The message test at the end installs
 * its own box hook and removes it before returning.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZipFixture.h"
#include "ZipListing.h"
#include "zip/ZipMaster.h"
#include "zip/ZipMessages.h"

namespace zk {
namespace {

using zktest::BuildZip;
using zktest::FixtureArchive;
using zktest::FixtureMember;

using ZipDirectory = zktest::ZipListing;

// Two stored members with nine-byte names and six-byte contents, so the second local header starts
// at 30 + 9 + 6 = 45, the offset these tests expect.
FixtureArchive TwoRoms() {
  return FixtureArchive{{{"pacman.6e", "ROM-6E"}, {"pacman.6f", "ROM-6F"}}, "", "", ""};
}

TEST_F(ZipDirectory, ListsMembersWithTheirHeaderFields) {
  FixtureArchive archive = TwoRoms();
  // The extra field and comment on the second member show up in its length fields, and the comment
  // also shows up in FileComment.
  archive.Members[1].Extra = std::string(8, 'x');
  archive.Members[1].Comment = "member comment";
  List(BuildZip(archive));
  EXPECT_EQ(zip.ErrCode, 0);
  ASSERT_EQ(zip.EntryCount(), 2);
  const ZipDirEntry& e = zip.Entries()[1];
  EXPECT_EQ(e.FileName, "pacman.6f");
  EXPECT_EQ(e.Crc32, zktest::Crc32Of("ROM-6F"));
  EXPECT_EQ(CrcToText(e.Crc32).size(), 8u);
  EXPECT_EQ(e.UncompressedSize, 6u);
  EXPECT_EQ(e.CompressedSize, 6u);
  EXPECT_EQ(e.VersionMadeBy, 20);
  EXPECT_EQ(e.VersionNeeded, 10);
  EXPECT_EQ(e.DosDateTime, 0x5A8C6000u);
  EXPECT_EQ(e.FileNameLength, 9);
  EXPECT_EQ(e.ExtraFieldLength, 8);
  EXPECT_EQ(e.CommentLength, 14);
  EXPECT_EQ(e.FileComment, "member comment");
  EXPECT_EQ(e.ExternalAttributes, 0x81A40000u);
  EXPECT_EQ(e.LocalHeaderOffset, 30u + 9 + 6);
  EXPECT_FALSE(e.Encrypted);
  EXPECT_TRUE(boxes.empty());
}

// CrcToText pads with leading zeros to eight digits, as 0x0000ABCD shows.
TEST(ZipText, CrcTextIsEightLowerCaseDigits) {
  EXPECT_EQ(CrcToText(0x0000ABCD), "0000abcd");
  EXPECT_EQ(CrcToText(0xFFFFFFFF), "ffffffff");
}

TEST_F(ZipDirectory, FindsTheEndRecordWithAndWithoutComment) {
  // Comment lengths: none (the fast path), short, and the longest possible.
  for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{65535}}) {
    FixtureArchive archive = TwoRoms();
    archive.Comment = std::string(length, 'c');
    // With a 65535-byte comment the end record begins 22 + 65535 bytes before the end of the file,
    // the farthest the backward search must look.
    List(BuildZip(archive));
    EXPECT_EQ(zip.ErrCode, 0) << length;
    EXPECT_EQ(zip.EntryCount(), 2) << length;
    EXPECT_EQ(zip.ZipComment().size(), length);
  }
}

TEST_F(ZipDirectory, TheEndSignatureNearestTheEndWins) {
  // The archive comment holds the record of an empty archive with a comment
  // of its own that ends the file: the backward scan meets it first, takes
  // it, and the real members are not seen.
  FixtureArchive archive = TwoRoms();
  std::string zipBytes = BuildZip(archive);
  const std::size_t realRecord = zktest::EndRecordOffset(zipBytes, archive);
  std::string fake = "XY";
  fake += std::string("\x50\x4B\x05\x06", 4) + std::string(18, '\0') + "end";
  // The fake signature lies past the real record's 22 bytes and the two bytes of XY that open its
  // comment.
  const std::size_t fakeAt = realRecord + 22 + 2;
  // Fields of the fake record sit 2 bytes later than in a record of its own: the directory offset
  // at 16 and the comment length at 20.
  zktest::PutU32(fake, 2 + 16, static_cast<std::uint32_t>(fakeAt));  // stored offset = itself
  zktest::PutU16(fake, 2 + 20, 3);                                   // its comment: "end"
  // The real record's comment length is made to cover the whole fake, 2 + 22 + 3 = 27 bytes, so
  // the real record still ends exactly at the end of the file.
  zktest::PutU16(zipBytes, realRecord + 20, static_cast<std::uint16_t>(fake.size()));
  zipBytes += fake;
  List(zipBytes);
  EXPECT_EQ(zip.ErrCode, 0);
  // The fake record describes an empty directory at its own offset, so nothing is listed though
  // two members are present.
  EXPECT_EQ(zip.EntryCount(), 0);
  EXPECT_EQ(zip.ZipFileName(), dir + "a.zip");
  EXPECT_EQ(zip.ZipComment(), "end");
}

TEST_F(ZipDirectory, EmptyArchiveAndDirectoryEntry) {
  List(BuildZip(FixtureArchive{}));
  EXPECT_EQ(zip.ErrCode, 0);
  EXPECT_EQ(zip.EntryCount(), 0);
  List(BuildZip(FixtureArchive{{{"dir/", ""}, {"dir/rom.bin", "R"}}, "", "", ""}));
  // Forward slashes in stored names are listed as backslashes, for the directory entry and the
  // member inside it alike.
  EXPECT_EQ(Names(), (std::vector<std::string>{"dir\\", "dir\\rom.bin"}));
}

TEST_F(ZipDirectory, ConvertsHighBytesOfDosNamesOnly) {
  // 0x82 is e-acute in code page 437; 0xE1 is sharp s.
  const std::string raw = "caf\x82-\xE1.bin";
  FixtureArchive archive;
  // The high byte of version-made-by is the host, as the next test labels them. MS-DOS, HPFS and
  // NTFS made by version 0x32 have names converted from code page 437, while NTFS at version 0x14
  // and Unix keep the raw bytes.
  const std::uint16_t hosts[] = {0x0014, 0x0614, 0x0B32, 0x0B14, 0x0314};
  for (std::uint16_t madeBy : hosts) archive.Members.push_back({raw, "x", madeBy});
  List(BuildZip(archive));
  // Each high byte becomes its two-byte UTF-8 form: 0x82 gives C3 A9 and 0xE1 gives C3 9F.
  const std::string dos = "caf\xC3\xA9-\xC3\x9F.bin";
  EXPECT_EQ(Names(), (std::vector<std::string>{dos, dos, dos, raw, raw}));
  // A member comment from an MS-DOS host is converted the same way as its name.
  archive.Members = {{"dos\x82.bin", "x", 0x0014, "n\x82"}};
  List(BuildZip(archive));
  ASSERT_EQ(zip.EntryCount(), 1);
  EXPECT_EQ(zip.Entries()[0].FileComment, "n\xC3\xA9");
}

TEST_F(ZipDirectory, NamesFlaggedAsUtf8AreTakenAsStored) {
  // "Spiel ä.bin" and its comment "grün" in UTF-8. Read as code page 437 the
  // two bytes of each umlaut are two box-drawing and letter characters.
  const std::string name = "Spiel \xC3\xA4.bin";
  const std::string comment = "gr\xC3\xBCn";
  const std::string nameAs437 = "Spiel \xE2\x94\x9C\xC3\xB1.bin";
  const std::string commentAs437 = "gr\xE2\x94\x9C\xE2\x95\x9Dn";
  struct Case {
    const char* what;
    std::uint16_t versionMadeBy;
    std::uint16_t flags;
    bool converted;
  };
  // Bit 0x0800 stops conversion on every host tested. Without it, only the hosts that convert
  // names do so, and other bits such as 0x0008 make no difference.
  const Case cases[] = {
      {"MS-DOS host, UTF-8 flag", 0x0014, 0x0800, false},
      {"HPFS host, UTF-8 flag", 0x0614, 0x0800, false},
      {"NTFS host 5.0, UTF-8 flag and others", 0x0B32, 0x0808, false},
      {"Unix host, UTF-8 flag", 0x0314, 0x0800, false},
      {"MS-DOS host, no flag", 0x0014, 0x0000, true},
      {"MS-DOS host, other flags only", 0x0014, 0x0006 | 0x0008, true},
      {"NTFS host 5.0, no flag", 0x0B32, 0x0000, true},
      {"Unix host, no flag", 0x0314, 0x0000, false},
  };
  for (const Case& c : cases) {
    FixtureMember member(name, "x", c.versionMadeBy, comment);
    member.Flags = c.flags;
    List(BuildZip(FixtureArchive{{member}, "", "", ""}));
    EXPECT_EQ(zip.ErrCode, 0) << c.what;
    ASSERT_EQ(zip.EntryCount(), 1) << c.what;
    EXPECT_EQ(zip.Entries()[0].FileName, c.converted ? nameAs437 : name) << c.what;
    EXPECT_EQ(zip.Entries()[0].FileComment, c.converted ? commentAs437 : comment) << c.what;
    // Flags are reported as stored, whether or not the name was converted.
    EXPECT_EQ(zip.Entries()[0].Flags, c.flags) << c.what;
  }
}

TEST_F(ZipDirectory, TrailingBytes) {
  const std::string clean = BuildZip(TwoRoms());
  struct Case {
    const char* what;
    std::string bytes;
    int errCode;
  };
  // These are the bytes needed to reach the next multiple of 512; a 200-byte archive would need
  // 312. Only zero fill ending exactly there is accepted, and one more full zero block counts as
  // garbage.
  const std::size_t toBlock = 512 - clean.size() % 512;
  std::string oneByte = clean + std::string(1, '\0');
  const Case cases[] = {
      {"zero fill to a 512 block", clean + std::string(toBlock, '\0'), 0},
      {"zero fill not ending a block", clean + std::string(toBlock - 1, '\0'), 10204},
      {"non-zero fill to a block", clean + std::string(toBlock - 1, '\0') + "x", 10204},
      {"text after the archive", clean + "garbage", 10204},
      {"a full 512 zero block", clean + std::string(toBlock + 512, '\0'), 10204},
  };
  for (const Case& c : cases) {
    // Both are reset before each case so one case's warning and box cannot be seen in the next.
    zip.ErrCode = 0;
    boxes.clear();
    List(c.bytes);
    EXPECT_EQ(zip.ErrCode, c.errCode) << c.what;
    EXPECT_EQ(zip.EntryCount(), 2) << c.what;  // listed all the same
    if (c.errCode) {
      EXPECT_EQ(boxes, (std::vector<std::string>{"Warning - Garbage at the end of the zipfile!"}))
          << c.what;
    }
  }
}

TEST_F(ZipDirectory, CommentLongerThanTheFileIsGarbage) {
  FixtureArchive archive = TwoRoms();
  archive.Comment = "short";
  std::string bytes = BuildZip(archive);
  // The comment length is raised to 50 while only five bytes follow. The archive is still listed,
  // and the comment is read as those five with the garbage warning.
  zktest::PutU16(bytes, zktest::EndRecordOffset(bytes, archive) + 20, 50);
  List(bytes);
  EXPECT_EQ(zip.ErrCode, kZipGarbageWarning);
  EXPECT_EQ(zip.EntryCount(), 2);
  EXPECT_EQ(zip.ZipComment(), "short");
}

TEST_F(ZipDirectory, DataInFrontIsListedWithAStructureWarning) {
  FixtureArchive archive = TwoRoms();
  archive.Prefix = "MZ self-extractor stub";
  List(BuildZip(archive));
  EXPECT_EQ(zip.ErrCode, kZipStructureWarning);
  EXPECT_EQ(zip.Message, "Warning - Error in zip structure!");
  EXPECT_EQ(zip.EntryCount(), 2);
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(ZipDirectory, Failures) {
  const FixtureArchive archive = TwoRoms();
  const std::string good = BuildZip(archive);
  const std::size_t record = zktest::EndRecordOffset(good, archive);
  // Each central header here is 46 fixed bytes plus a nine-byte name, so the directory starts 110
  // bytes before the end record.
  const std::size_t directory = record - 2 * (46 + 9);
  auto tamper = [&](auto edit) {
    std::string bytes = good;
    edit(bytes);
    return bytes;
  };
  struct Case {
    const char* what;
    std::string bytes;
    int errCode;
    std::size_t boxes = 0;
  };
  // Patched fields sit at the zip format's fixed offsets: the entry count at 10 and the directory
  // size at 12 in the end record, and the name and comment lengths at 28 and 32 in the second
  // central header. A size of 0x00FFFFFF puts the directory's start before the file begins.
  const Case cases[] = {
      {"shorter than an end record", "PK\x05\x06 tiny", kZipNotAZipArchive},
      {"no end signature", std::string(100, 'z'), kZipNotAZipArchive},
      {"empty file", "", kZipNotAZipArchive},
      // A third header would start at the end record: 22 bytes, not 46.
      {"directory cut short", tamper([&](std::string& b) { zktest::PutU16(b, record + 10, 3); }),
       kZipCentralReadError},
      {"wrong header signature", tamper([&](std::string& b) { b[directory + 46 + 9] = 'Q'; }),
       kZipCentralSignatureWrong},
      {"directory past the start of the file",
       tamper([&](std::string& b) { zktest::PutU32(b, record + 12, 0x00FFFFFF); }), kZipSeekError,
       1},  // after the structure warning's box
      {"name running past the end",
       tamper([&](std::string& b) { zktest::PutU16(b, directory + 46 + 9 + 28, 0xFFFF); }),
       kZipCentralNameReadError},
      {"comment running past the end",
       tamper([&](std::string& b) { zktest::PutU16(b, directory + 46 + 9 + 32, 0xFFFF); }),
       kZipCommentReadError},
  };
  for (const Case& c : cases) {
    zip.ErrCode = 0;
    boxes.clear();
    List(c.bytes);
    EXPECT_EQ(zip.ErrCode, c.errCode) << c.what;
    EXPECT_EQ(zip.Message, ZipMessageText(c.errCode)) << c.what;
    EXPECT_EQ(zip.EntryCount(), 0) << c.what;
    // A failed listing leaves no entries and clears the archive name.
    EXPECT_EQ(zip.ZipFileName(), "") << c.what;
    EXPECT_EQ(boxes.size(), c.boxes) << c.what;  // the walk's failures show no box
  }
}

TEST_F(ZipDirectory, SpannedFirstPieceIsReported) {
  // A spanning marker followed at once by a local header signature, with no end record, is
  // reported as the first piece of a spanned archive with one box.
  std::string piece("\x50\x4B\x07\x08\x50\x4B\x03\x04", 8);
  piece += std::string(200, 'd');
  List(piece);
  EXPECT_EQ(zip.ErrCode, kZipSpannedFirstPiece);
  EXPECT_EQ(boxes.size(), 1u);
  // The marker alone, with an end record, is an ordinary archive.
  boxes.clear();
  zip.ErrCode = 0;
  List(std::string("\x50\x4B\x07\x08", 4) + BuildZip(TwoRoms()));
  EXPECT_EQ(zip.EntryCount(), 2);
  EXPECT_EQ(zip.ErrCode, kZipStructureWarning);  // four bytes in front
}

TEST_F(ZipDirectory, AMissingFileListsNothingAndKeepsTheEarlierError) {
  List("not a zip at all, just text");
  EXPECT_EQ(zip.ErrCode, kZipNotAZipArchive);
  int updates = 0;
  zip.OnDirUpdate = [&] { ++updates; };
  // Naming a missing file keeps the error from the failed listing, records the new name, lists
  // nothing and raises OnDirUpdate once.
  zip.SetZipFileName(dir + "missing.zip");
  EXPECT_EQ(zip.ErrCode, kZipNotAZipArchive);
  EXPECT_EQ(zip.ZipFileName(), dir + "missing.zip");
  EXPECT_EQ(zip.EntryCount(), 0);
  EXPECT_EQ(updates, 1);
}

TEST_F(ZipDirectory, RaisesNewNameForEachMember) {
  std::vector<std::pair<int, std::string>> seen;
  zip.OnNewName = [&](int seq, const ZipDirEntry& e) { seen.emplace_back(seq, e.FileName); };
  List(BuildZip(TwoRoms()));
  // Sequence numbers count from 1 in directory order.
  EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{{1, "pacman.6e"}, {2, "pacman.6f"}}));
}

TEST(ZipMessages, TextsFallbackAndReporting) {
  EXPECT_EQ(ZipMessageText(10102), "Error - no zip file specified!");
  EXPECT_EQ(ZipMessageText(10202), "Unknown error in List() function\n");
  // An id with no text falls back to a message that names the id.
  EXPECT_EQ(ZipMessageText(4242),
            "ZipMsgXX.res is probably not linked to the executable\nMissing String ID is: 4242");
  std::vector<std::string> boxes;
  TZipMaster::ShowMessageBox = [&](const std::string& text) { boxes.push_back(text); };
  TZipMaster zip;
  std::vector<std::pair<int, std::string>> messages;
  zip.OnMessage = [&](int id, const std::string& text) { messages.emplace_back(id, text); };
  // ReportZipMessage appends its extra text to the id's text, stores the result in Message and
  // sets ErrCode to the id.
  zip.ReportZipMessage(11003, "C:\\");
  EXPECT_EQ(zip.Message, "Not a valid drive: C:\\");
  zip.ReportZipMessage(10202, "disk on fire");
  EXPECT_EQ(zip.Message, "Unknown error in List() function\ndisk on fire");
  EXPECT_EQ(zip.ErrCode, 10202);
  zip.Unattended = true;
  zip.ReportZipMessage(10301);
  // Unattended stops the box for the third report while OnMessage still receives all three.
  EXPECT_EQ(boxes.size(), 2u);  // no box when unattended
  EXPECT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages.back(), (std::pair<int, std::string>{10301, "Error - no files to zip!"}));
  // The hook captures the local boxes by reference, so it is cleared before that vector goes out
  // of scope.
  TZipMaster::ShowMessageBox = nullptr;
}

}  // namespace
}  // namespace zk
