/*
 * Builds zip archive bytes by hand for the tests and lets them tamper with the result. BuildZip
 * writes, in order, each member of a FixtureArchive as a stored local header followed by its data,
 * then the central directory, optional zip64 end record and locator, and the end record. Every
 * multi-byte field goes through Append or Append64 as little-endian. The offset helpers walk back
 * from the end using fixed record sizes, so a test can find a record and overwrite its fields in
 * place with PutU16 and PutU32.
 */
#include "ZipFixture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include "TestEnv.h"

namespace zktest {
namespace {

// Written in place of a 32-bit central header field whose kEscape bit is set; the real value is
// left to the zip64 extra field the test supplies.
constexpr std::uint32_t kAllOnes = 0xFFFFFFFF;

// Appends the low bytes of value, least significant first: Append(out, 0x0201, 2) pushes 0x01 then
// 0x02.
void Append(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Low 32 bits first, so the whole 64-bit value ends up little-endian.
void Append64(std::string& out, std::uint64_t value) {
  Append(out, static_cast<std::uint32_t>(value), 4);
  Append(out, static_cast<std::uint32_t>(value >> 32), 4);
}

}  // namespace

std::uint32_t Crc32Of(const std::string& data) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Overwrites two bytes already present, so at + 1 must lie inside out; tests use it to alter
// fields of bytes that BuildZip has already built.
void PutU16(std::string& out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>(value >> 8);
}

void PutU32(std::string& out, std::size_t at, std::uint32_t value) {
  PutU16(out, at, static_cast<std::uint16_t>(value & 0xFFFF));
  PutU16(out, at + 2, static_cast<std::uint16_t>(value >> 16));
}

// Every offset stored in headers and records counts from the end of Prefix, so a nonempty Prefix
// leaves them short of the file positions by its length.
std::string BuildZip(const FixtureArchive& archive, const std::optional<Zip64Records>& zip64) {
  std::string zip = archive.Prefix;
  std::vector<std::uint32_t> offsets;
  const std::uint32_t dosTime = 0x5A8C6000;  // 2025-04-12 12:00
  for (const FixtureMember& m : archive.Members) {
    // WrongCrc inverts every bit of the real CRC, the same way in both headers, so the expected
    // CRC is ~Crc32Of(Data).
    const std::uint32_t crc = Crc32Of(m.Data) ^ (m.WrongCrc ? 0xFFFFFFFFu : 0u);
    offsets.push_back(static_cast<std::uint32_t>(zip.size() - archive.Prefix.size()));
    Append(zip, 0x04034B50, 4);
    Append(zip, 10, 2);
    Append(zip, m.Flags, 2);
    Append(zip, 0, 2);  // stored
    Append(zip, dosTime, 4);
    Append(zip, crc, 4);
    // Both sizes are the data length, because members are stored.
    Append(zip, static_cast<std::uint32_t>(m.Data.size()), 4);
    Append(zip, static_cast<std::uint32_t>(m.Data.size()), 4);
    Append(zip, static_cast<std::uint32_t>(m.Name.size()), 2);
    // The local extra field is always empty; Extra goes only into the central header, so local
    // sizes stay plain even for escaped members.
    Append(zip, 0, 2);
    zip += m.Name;
    zip += m.Data;
  }
  const std::size_t directoryStart = zip.size();
  for (std::size_t i = 0; i < archive.Members.size(); ++i) {
    const FixtureMember& m = archive.Members[i];
    const std::uint32_t crc = Crc32Of(m.Data) ^ (m.WrongCrc ? 0xFFFFFFFFu : 0u);
    Append(zip, 0x02014B50, 4);
    Append(zip, m.VersionMadeBy, 2);
    Append(zip, 10, 2);
    Append(zip, m.Flags, 2);
    Append(zip, 0, 2);
    Append(zip, dosTime, 4);
    Append(zip, crc, 4);
    const auto size = static_cast<std::uint32_t>(m.Data.size());
    // Each kEscape bit replaces the matching central field with all ones, or with 0xFFFF for the
    // 16-bit disk number.
    Append(zip, m.Escape & kEscapeCompressed ? kAllOnes : size, 4);
    Append(zip, m.Escape & kEscapeUncompressed ? kAllOnes : size, 4);
    Append(zip, static_cast<std::uint32_t>(m.Name.size()), 2);
    Append(zip, static_cast<std::uint32_t>(m.Extra.size()), 2);
    Append(zip, static_cast<std::uint32_t>(m.Comment.size()), 2);
    Append(zip, m.Escape & kEscapeDisk ? 0xFFFF : 0, 2);
    Append(zip, 0, 2);
    Append(zip, 0x81A40000, 4);  // a regular file, rw-r--r--
    Append(zip, m.Escape & kEscapeOffset ? kAllOnes : offsets[i], 4);
    zip += m.Name;
    zip += m.Extra;
    zip += m.Comment;
  }
  const std::size_t directorySize = zip.size() - directoryStart;
  const std::size_t directoryOffset = directoryStart - archive.Prefix.size();
  const std::size_t count = archive.Members.size();
  // The zip64 record and its locator go right after the directory, and recordOffset is taken first
  // so the locator can point back at the record.
  if (zip64) {
    const std::size_t recordOffset = zip.size() - archive.Prefix.size();
    Append(zip, 0x06064B50, 4);
    // The size field counts the record after its first 12 bytes: 56 fixed bytes minus 12 gives 44,
    // plus the extensible data.
    Append64(zip, 44 + zip64->Extensible.size());
    Append(zip, 0x032D, 2);  // Unix, 4.5
    Append(zip, 45, 2);
    Append(zip, 0, 4);
    Append(zip, 0, 4);
    Append64(zip, count);
    Append64(zip, count);
    Append64(zip, directorySize);
    Append64(zip, directoryOffset);
    zip += zip64->Extensible;
    // The locator holds disk 0, the record's offset and a total of one disk.
    Append(zip, 0x07064B50, 4);
    Append(zip, 0, 4);
    Append64(zip, recordOffset);
    Append(zip, 1, 4);
  }
  // Without zip64 records, the end record always carries the real count, size and offset, cut to
  // 16 and 32 bits.
  const bool escape = zip64 && zip64->EscapeEndRecord;
  Append(zip, 0x06054B50, 4);
  Append(zip, 0, 2);
  Append(zip, 0, 2);
  Append(zip, escape ? 0xFFFF : static_cast<std::uint32_t>(count), 2);
  Append(zip, escape ? 0xFFFF : static_cast<std::uint32_t>(count), 2);
  Append(zip, escape ? kAllOnes : static_cast<std::uint32_t>(directorySize), 4);
  Append(zip, escape ? kAllOnes : static_cast<std::uint32_t>(directoryOffset), 4);
  Append(zip, static_cast<std::uint32_t>(archive.Comment.size()), 2);
  zip += archive.Comment;
  // The comment length field does not count the trailer.
  zip += archive.Trailer;
  return zip;
}

// The end record is 22 bytes before its comment. For example, a 100-byte zip with a 5-byte comment
// and no trailer gives 100 - 0 - 5 - 22 = 73. archive must be the one the bytes were built from.
std::size_t EndRecordOffset(const std::string& zip, const FixtureArchive& archive) {
  return zip.size() - archive.Trailer.size() - archive.Comment.size() - 22;
}

// The 20-byte locator sits directly before the end record, so the result is only meaningful for
// bytes built with zip64 records.
std::size_t Zip64LocatorOffset(const std::string& zip, const FixtureArchive& archive) {
  return EndRecordOffset(zip, archive) - 20;
}

// The zip64 record is 56 fixed bytes plus its extensible data and ends where the locator begins.
std::size_t Zip64EndOffset(const std::string& zip, const FixtureArchive& archive,
                           const Zip64Records& zip64) {
  return Zip64LocatorOffset(zip, archive) - zip64.Extensible.size() - 56;
}

// Values {100, 200} give 16 data bytes and a 20-byte block; with diskLast set, {100, 0} gives 12
// data bytes.
std::string Zip64Extra(const std::vector<std::uint64_t>& values, bool diskLast) {
  std::string data;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (diskLast && i + 1 == values.size())
      Append(data, static_cast<std::uint32_t>(values[i]), 4);
    else
      Append64(data, values[i]);
  }
  std::string block;
  Append(block, 0x0001, 2);
  Append(block, static_cast<std::uint32_t>(data.size()), 2);
  return block + data;
}

// Deletes whatever an earlier run left under the name, then returns the path with a trailing slash
// so callers can append file names directly.
std::string FreshDir(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(zktest::ScratchRoot()) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string() + "/";
}

// The temporary stream is flushed and closed at the end of the statement, so the bytes are on disk
// when this returns.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace zktest
