#pragma once

#include <cstdint>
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
  bool WrongCrc = false;    // headers carry a CRC that does not match Data
};

struct FixtureArchive {
  std::vector<FixtureMember> Members;
  std::string Comment;  // archive comment
  std::string Prefix;   // bytes in front of the archive
  std::string Trailer;  // bytes after the archive comment
};

// The archive bytes.
std::string BuildZip(const FixtureArchive& archive);

// Offset of the end record in bytes built without trailer.
std::size_t EndRecordOffset(const std::string& zip, const FixtureArchive& archive);

std::uint32_t Crc32Of(const std::string& data);
void PutU16(std::string& out, std::size_t at, std::uint16_t value);
void PutU32(std::string& out, std::size_t at, std::uint32_t value);

// A fresh empty directory under the test temp directory.
std::string FreshDir(const std::string& name);
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

}  // namespace zktest
