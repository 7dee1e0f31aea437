// Archives with zip64 end records and zip64 extra fields, and the same
// archives without them.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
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
using zktest::Zip64Records;

using Zip64Directory = zktest::ZipListing;

const std::vector<std::string> kTwoNames = {"pacman.6e", "pacman.6f"};

FixtureArchive TwoRoms() {
  return FixtureArchive{{{"pacman.6e", "ROM-6E"}, {"pacman.6f", "ROM-6F"}}, "", "", ""};
}

TEST_F(Zip64Directory, ListsTheDirectoryTheZip64EndRecordDescribes) {
  struct Case {
    const char* what;
    std::optional<Zip64Records> zip64;
    std::string comment;
  };
  const Case cases[] = {
      {"no zip64 records", std::nullopt, ""},
      {"no zip64 records, an archive comment", std::nullopt, "archive comment"},
      {"zip64 records, end record fields as they are", Zip64Records{"", false}, ""},
      {"zip64 records, end record fields all ones", Zip64Records{"", true}, ""},
      {"zip64 records and an archive comment", Zip64Records{"", true}, "archive comment"},
      {"zip64 record with extensible data", Zip64Records{"extensible data", true}, ""},
  };
  for (const Case& c : cases) {
    FixtureArchive archive = TwoRoms();
    archive.Comment = c.comment;
    ListAfresh(BuildZip(archive, c.zip64));
    EXPECT_EQ(zip.ErrCode, 0) << c.what;
    EXPECT_TRUE(boxes.empty()) << c.what;
    EXPECT_EQ(zip.ZipFileName(), dir + "a.zip") << c.what;
    EXPECT_EQ(Names(), kTwoNames) << c.what;
    EXPECT_EQ(zip.ZipComment(), c.comment) << c.what;
    ASSERT_EQ(zip.EntryCount(), 2) << c.what;
    EXPECT_EQ(zip.Entries()[1].Crc32, zktest::Crc32Of("ROM-6F")) << c.what;
    EXPECT_EQ(zip.Entries()[1].LocalHeaderOffset, 30u + 9 + 6) << c.what;
  }
}

TEST_F(Zip64Directory, MisplacedDirectoryIsListedWithAStructureWarning) {
  // As without zip64: the directory is taken where it must be, in front of
  // the record that follows it, and a stored offset that disagrees earns
  // the warning.
  struct Case {
    const char* what;
    std::string prefix;
    bool damageStoredOffset;
  };
  const Case cases[] = {
      {"data in front", "MZ self-extractor stub", false},
      {"stored directory offset wrong", "", true},
  };
  const Zip64Records zip64{"", true};
  for (const Case& c : cases) {
    FixtureArchive archive = TwoRoms();
    archive.Prefix = c.prefix;
    std::string bytes = BuildZip(archive, zip64);
    if (c.damageStoredOffset)
      zktest::PutU32(bytes, zktest::Zip64EndOffset(bytes, archive, zip64) + 48, 7);
    ListAfresh(bytes);
    EXPECT_EQ(zip.ErrCode, kZipStructureWarning) << c.what;
    EXPECT_EQ(boxes, (std::vector<std::string>{"Warning - Error in zip structure!"})) << c.what;
    EXPECT_EQ(Names(), kTwoNames) << c.what;
  }
}

TEST_F(Zip64Directory, UnsoundZip64RecordsLeaveTheEndRecordToDescribeTheDirectory) {
  enum class Place { Locator, Zip64End };
  struct Case {
    const char* what;
    bool escapeEndRecord;
    Place place;
    std::size_t offset;  // from that place
    char byte;
    int errCode;
    std::size_t boxes;  // the structure warning's
  };
  const Case cases[] = {
      // The directory is then computed to end at the end record, begins
      // inside itself and away from its stored offset: the warning, then
      // the failure archives with zip64 records met before.
      {"locator signature damaged", false, Place::Locator, 3, 'Q', kZipCentralSignatureWrong, 1},
      {"zip64 record signature damaged", false, Place::Zip64End, 3, 'Q', kZipCentralSignatureWrong,
       1},
      // An all-ones directory size cannot lie in front of the end record.
      {"zip64 record damaged, end record all ones", true, Place::Zip64End, 0, 'Q', kZipSeekError,
       1},
      // Sound records whose values do not fit the directory fail as a
      // sound end record with those values does.
      {"zip64 directory size beyond the start", true, Place::Zip64End, 47, '\x01', kZipSeekError,
       1},
      {"zip64 entry count one too many", true, Place::Zip64End, 32, '\x03',
       kZipCentralSignatureWrong, 0},
  };
  for (const Case& c : cases) {
    const FixtureArchive archive = TwoRoms();
    const Zip64Records zip64{"", c.escapeEndRecord};
    std::string bytes = BuildZip(archive, zip64);
    const std::size_t at = c.place == Place::Locator
                               ? zktest::Zip64LocatorOffset(bytes, archive)
                               : zktest::Zip64EndOffset(bytes, archive, zip64);
    bytes[at + c.offset] = c.byte;
    ListAfresh(bytes);
    EXPECT_EQ(zip.ErrCode, c.errCode) << c.what;
    EXPECT_EQ(zip.Message, ZipMessageText(c.errCode)) << c.what;
    EXPECT_EQ(zip.EntryCount(), 0) << c.what;
    EXPECT_EQ(zip.ZipFileName(), "") << c.what;
    EXPECT_EQ(boxes.size(), c.boxes) << c.what;
  }
}

TEST_F(Zip64Directory, ALocatorSignatureWithoutItsRecordChangesNothing) {
  // The last member's comment ends the directory with what looks like a
  // zip64 locator; no zip64 record lies in front of it.
  FixtureArchive archive = TwoRoms();
  archive.Members[1].Comment =
      std::string(60, 'c') + std::string("PK\x06\x07", 4) + std::string(16, '\0');
  List(BuildZip(archive));
  EXPECT_EQ(zip.ErrCode, 0);
  EXPECT_EQ(Names(), kTwoNames);
  ASSERT_EQ(zip.EntryCount(), 2);
  EXPECT_EQ(zip.Entries()[1].FileComment, archive.Members[1].Comment);
}

TEST_F(Zip64Directory, TakesEscapedFieldsFromTheZip64ExtraField) {
  using zktest::kEscapeCompressed;
  using zktest::kEscapeDisk;
  using zktest::kEscapeOffset;
  using zktest::kEscapeUncompressed;
  using zktest::Zip64Extra;
  constexpr std::uint64_t kOnes = 0xFFFFFFFF;
  constexpr std::uint64_t kBig = 0x100000006;  // a size past 4 GiB
  constexpr std::uint64_t kFar = 0x20000002D;  // an offset past 4 GiB
  const std::string unixTime(
      "UT\x05\x00\x03"
      "abcd",
      9);  // another block
  struct Case {
    const char* what;
    unsigned escape;
    std::string extra;
    std::uint64_t uncompressed, compressed, offset;
    std::uint32_t disk;
  };
  const Case cases[] = {
      {"all four escaped", kEscapeUncompressed | kEscapeCompressed | kEscapeOffset | kEscapeDisk,
       Zip64Extra({kBig, kBig - 4, kFar, 7}, true), kBig, kBig - 4, kFar, 7},
      {"offset only", kEscapeOffset, Zip64Extra({kFar}), 6, 6, kFar, 0},
      {"after another block", kEscapeUncompressed, unixTime + Zip64Extra({kBig}), kBig, 6, 45, 0},
      {"block shorter than the escapes", kEscapeUncompressed | kEscapeCompressed,
       Zip64Extra({kBig}), kBig, kOnes, 45, 0},
      {"no zip64 block", kEscapeOffset, unixTime, 6, 6, kOnes, 0},
      {"zip64 block running past the extra field", kEscapeOffset, Zip64Extra({kFar}).substr(0, 10),
       6, 6, kOnes, 0},
      {"nothing escaped", 0, Zip64Extra({kBig, kBig, kFar}), 6, 6, 45, 0},
  };
  for (const Case& c : cases) {
    FixtureArchive archive = TwoRoms();
    archive.Members[1].Escape = c.escape;
    archive.Members[1].Extra = c.extra;
    ListAfresh(BuildZip(archive));
    EXPECT_EQ(zip.ErrCode, 0) << c.what;
    EXPECT_EQ(Names(), kTwoNames) << c.what;
    ASSERT_EQ(zip.EntryCount(), 2) << c.what;
    const ZipDirEntry& e = zip.Entries()[1];
    EXPECT_EQ(e.UncompressedSize, c.uncompressed) << c.what;
    EXPECT_EQ(e.CompressedSize, c.compressed) << c.what;
    EXPECT_EQ(e.LocalHeaderOffset, c.offset) << c.what;
    EXPECT_EQ(e.DiskNumberStart, c.disk) << c.what;
    EXPECT_EQ(e.Crc32, zktest::Crc32Of("ROM-6F")) << c.what;
    EXPECT_EQ(e.ExtraFieldLength, c.extra.size()) << c.what;
    EXPECT_EQ(zip.Entries()[0].UncompressedSize, 6u) << c.what;
  }
}

}  // namespace
}  // namespace zk
