#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Hand-made archives for the tests: stored members with correct local and
// central headers, so that libzip can work on them too, and every field open
// to tampering.
namespace zktest {

struct FixtureMember {
  FixtureMember(std::string name, std::string data, std::uint16_t versionMadeBy = 20,
                std::string comment = {})
      : Name(std::move(name)),
        Data(std::move(data)),
        VersionMadeBy(versionMadeBy),
        Comment(std::move(comment)) {}
  std::string Name;
  std::string Data;
  std::uint16_t VersionMadeBy = 20;  // MS-DOS host, version 2.0
  std::string Comment;
  std::string Extra;
  std::uint16_t Flags = 0;  // general purpose bit flag, in both headers
  // Central header fields written as all ones (kEscape... bits); the test
  // gives their values in Extra as a zip64 extra field (Zip64Extra).
  unsigned Escape = 0;
  bool WrongCrc = false;  // headers carry a CRC that does not match Data
};

enum : unsigned {
  kEscapeUncompressed = 1,
  kEscapeCompressed = 2,
  kEscapeOffset = 4,
  kEscapeDisk = 8,
};

struct FixtureArchive {
  std::vector<FixtureMember> Members;
  std::string Comment;  // archive comment
  std::string Prefix;   // bytes in front of the archive
  std::string Trailer;  // bytes after the archive comment
};

// A zip64 end record and its locator, between the directory and the end
// record.
struct Zip64Records {
  std::string Extensible;  // extensible data of the zip64 record
  // The end record's counts, directory size and offset written as all ones,
  // as writers do when only the zip64 record can hold them.
  bool EscapeEndRecord = false;
};

// The archive bytes, with zip64 records when given.
std::string BuildZip(const FixtureArchive& archive,
                     const std::optional<Zip64Records>& zip64 = std::nullopt);

// Offset of the end record in bytes built without trailer.
std::size_t EndRecordOffset(const std::string& zip, const FixtureArchive& archive);
// Offsets of the zip64 locator and of the zip64 end record in bytes built
// with these records and without trailer.
std::size_t Zip64LocatorOffset(const std::string& zip, const FixtureArchive& archive);
std::size_t Zip64EndOffset(const std::string& zip, const FixtureArchive& archive,
                           const Zip64Records& zip64);

// A zip64 extra field block (header id 1) holding these values: 8 bytes
// each, the last one 4 bytes when diskLast is set.
std::string Zip64Extra(const std::vector<std::uint64_t>& values, bool diskLast = false);

std::uint32_t Crc32Of(const std::string& data);
void PutU16(std::string& out, std::size_t at, std::uint16_t value);
void PutU32(std::string& out, std::size_t at, std::uint32_t value);

// A fresh empty directory under the test temp directory, of this process
// alone and removed when the process ends.
std::string FreshDir(const std::string& name);
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

}  // namespace zktest
