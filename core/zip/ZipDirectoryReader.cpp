#include "zip/ZipDirectoryReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "zip/Cp437.h"
#include "zip/Zip64.h"
#include "zip/ZipBytes.h"
#include "zip/ZipMessages.h"
#include "zip/ZipTailInput.h"

namespace zk {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kSpanMarker = 0x08074B50;
constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kMaxEndWindow = kEndRecordSize + 65535;
// The last bytes of the archive are read with one read before anything else.
constexpr std::size_t kTailRead = 16 * 1024;

void Warn(const TZipReadEvents& events, int id) {
  if (events.OnWarning) events.OnWarning(id);
}

// The end record and where it lies.
struct EndRecord {
  unsigned char Bytes[kEndRecordSize];
  std::uint64_t Position;
};

// Returns 0 with the record found, or a failure id.
int FindEndOfCentralDirectory(TZipInput& input, EndRecord& record, std::string& comment,
                              const TZipReadEvents& events) {
  const std::uint64_t size = input.Size();
  // Fast path: an archive without comment ends with its record.
  if (size >= kEndRecordSize &&
      input.ReadAt(size - kEndRecordSize, record.Bytes, kEndRecordSize) == kEndRecordSize &&
      LeU32(record.Bytes) == kEndSignature) {
    record.Position = size - kEndRecordSize;
    return 0;
  }

  const std::size_t window = static_cast<std::size_t>(std::min<std::uint64_t>(size, kMaxEndWindow));
  std::string bytes(window, '\0');
  if (input.ReadAt(size - window, bytes.data(), window) != window) return kZipEocdReadError;
  const auto* w = reinterpret_cast<const unsigned char*>(bytes.data());
  // The record at window - 22 was the fast path's; the match nearest the end
  // of the file wins.
  if (window > kEndRecordSize) {
    for (std::size_t p = window - kEndRecordSize - 1;; --p) {
      if (w[p] == 0x50 && w[p + 1] == 0x4B && w[p + 2] == 0x05 && w[p + 3] == 0x06) {
        std::memcpy(record.Bytes, w + p, kEndRecordSize);
        record.Position = size - window + p;
        const std::size_t commentStart = p + kEndRecordSize;
        const std::size_t commentEnd = commentStart + LeU16(w + p + 20);  // may pass the window
        if (commentEnd != window) {
          // Bytes after the comment are garbage, unless a transfer program
          // zero-filled the last 512-byte block; a comment running past the
          // end of the file is garbage too.
          bool zeroFill = commentEnd < window && window - commentEnd < 512 && size % 512 == 0;
          for (std::size_t i = commentEnd; zeroFill && i < window; ++i) zeroFill = w[i] == 0;
          if (!zeroFill) Warn(events, kZipGarbageWarning);
        }
        comment.assign(bytes, commentStart, std::min(commentEnd, window) - commentStart);
        return 0;
      }
      if (p == 0) break;
    }
  }
  // No record: the first piece of a spanned set says so at its start.
  unsigned char head[8];
  const bool spannedFirstPiece = input.ReadAt(0, head, 8) == 8 && LeU32(head) == kSpanMarker &&
                                 LeU32(head + 4) == kLocalSignature;
  return spannedFirstPiece ? kZipSpannedFirstPiece : kZipNotAZipArchive;
}

// What the end records say about the directory: the end record's fields, or
// the zip64 record's when the archive has one.
struct DirectoryPlace {
  std::uint64_t TotalEntries;
  std::uint64_t Size;
  std::uint64_t StoredOffset;
  std::uint64_t End;  // where the directory must end: the record that follows it
};

DirectoryPlace PlaceOfDirectory(TZipInput& input, const EndRecord& record) {
  TZip64End zip64;
  if (FindZip64End(input, record.Position, zip64))
    return {zip64.TotalEntries, zip64.DirectorySize, zip64.DirectoryOffset, zip64.Position};
  return {LeU16(record.Bytes + 10), LeU32(record.Bytes + 12), LeU32(record.Bytes + 16),
          record.Position};
}

// Reads the directory from one buffer filled at its start; a malformed
// directory that runs past the buffer reads on from the input.
class DirectoryCursor {
 public:
  DirectoryCursor(TZipInput& input, std::uint64_t start, std::size_t expected)
      : input_(input), start_(start) {
    buffer_.resize(expected);
    buffer_.resize(input_.ReadAt(start, buffer_.data(), expected));
  }
  // Copies len bytes at offset pos from the start; false on a short read.
  bool Read(std::uint64_t pos, std::size_t len, std::string& out) {
    out.resize(len);
    if (pos + len <= buffer_.size()) {
      std::memcpy(out.data(), buffer_.data() + pos, len);
      return true;
    }
    return input_.ReadAt(start_ + pos, out.data(), len) == len;
  }

 private:
  TZipInput& input_;
  std::uint64_t start_;
  std::string buffer_;
};

}  // namespace

int ReadZipDirectory(TZipInput& file, std::vector<ZipDirEntry>& entries, std::string& comment,
                     const TZipReadEvents& events) {
  TTailBufferedZipInput input(file, kTailRead);
  EndRecord record{};
  if (const int failure = FindEndOfCentralDirectory(input, record, comment, events)) return failure;

  // The directory ends where the record after it begins. Data in front of
  // the archive moves it away from the stored offset; the computed place is
  // the one used.
  const DirectoryPlace place = PlaceOfDirectory(input, record);
  const bool beforeTheFile = place.Size > place.End;
  const std::uint64_t start = beforeTheFile ? 0 : place.End - place.Size;
  if (beforeTheFile || start != place.StoredOffset) Warn(events, kZipStructureWarning);
  if (beforeTheFile) return kZipSeekError;

  // A sound directory is followed by the end records and the comment only.
  const std::size_t expected = static_cast<std::size_t>(
      std::min<std::uint64_t>(input.Size() - start, place.Size + kMaxEndWindow));
  DirectoryCursor cursor(input, start, expected);
  entries.reserve(entries.size() + static_cast<std::size_t>(std::min<std::uint64_t>(
                                       place.TotalEntries, expected / kCentralHeaderSize + 1)));
  std::uint64_t pos = 0;
  std::string header;
  std::string text;
  for (std::uint64_t seq = 1; seq <= place.TotalEntries; ++seq) {
    if (!cursor.Read(pos, kCentralHeaderSize, header)) return kZipCentralReadError;
    const auto* h = reinterpret_cast<const unsigned char*>(header.data());
    if (LeU32(h) != kCentralSignature) return kZipCentralSignatureWrong;
    ZipDirEntry e;
    e.VersionMadeBy = LeU16(h + 4);
    e.VersionNeeded = LeU16(h + 6);
    e.Flags = LeU16(h + 8);
    e.Method = LeU16(h + 10);
    e.DosDateTime = LeU32(h + 12);
    e.Crc32 = LeU32(h + 16);
    e.CompressedSize = LeU32(h + 20);
    e.UncompressedSize = LeU32(h + 24);
    e.FileNameLength = LeU16(h + 28);
    e.ExtraFieldLength = LeU16(h + 30);
    e.CommentLength = LeU16(h + 32);
    e.DiskNumberStart = LeU16(h + 34);
    e.InternalAttributes = LeU16(h + 36);
    e.ExternalAttributes = LeU32(h + 38);
    e.LocalHeaderOffset = LeU32(h + 42);
    e.Encrypted = (e.Flags & 1) != 0;
    pos += kCentralHeaderSize;
    if (!cursor.Read(pos, e.FileNameLength, text)) return kZipCentralNameReadError;
    e.FileName = ConvertZipText(text, e.VersionMadeBy, e.Flags);
    std::replace(e.FileName.begin(), e.FileName.end(), '/', '\\');
    pos += e.FileNameLength;
    // An extra field that cannot be read is passed over as before: only the
    // values it should have given are missing.
    if (NeedsZip64Extra(e) && cursor.Read(pos, e.ExtraFieldLength, text)) ApplyZip64Extra(text, e);
    pos += e.ExtraFieldLength;
    // The member is listed from here on, even when its comment cannot be read.
    ZipDirEntry& listed = entries.emplace_back(std::move(e));
    if (listed.CommentLength != 0) {
      if (!cursor.Read(pos, listed.CommentLength, text)) return kZipCommentReadError;
      listed.FileComment = ConvertZipText(text, listed.VersionMadeBy, listed.Flags);
      pos += listed.CommentLength;
    }
    if (events.OnNewName) events.OnNewName(static_cast<int>(seq), listed);
  }
  return 0;
}

}  // namespace zk
