#include "zip/ZipDirectoryReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "zip/Cp437.h"
#include "zip/ZipMessages.h"

namespace zk {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kSpanMarker = 0x08074B50;
constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kMaxEndWindow = kEndRecordSize + 65535;

std::uint16_t U16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t U32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void Warn(const TZipReadEvents& events, int id) {
  if (events.OnWarning) events.OnWarning(id);
}

// The end record and where it lies.
struct EndRecord {
  unsigned char Bytes[kEndRecordSize];
  std::uint64_t Position;
};

// The last bytes of the archive, read with one read before anything else:
// they hold the end record and, for most archives, the whole directory.
constexpr std::size_t kTailRead = 16 * 1024;
struct Tail {
  std::uint64_t Start = 0;
  std::string Bytes;  // from Start to the end of the file
  bool Holds(std::uint64_t pos, std::size_t len) const {
    return pos >= Start && pos - Start + len <= Bytes.size();
  }
};

// Copies len bytes at pos, from the tail when it holds them.
std::size_t ReadAt(TZipInput& input, const Tail& tail, std::uint64_t pos, void* out,
                   std::size_t len) {
  if (tail.Holds(pos, len)) {
    std::memcpy(out, tail.Bytes.data() + (pos - tail.Start), len);
    return len;
  }
  return input.ReadAt(pos, out, len);
}

// Returns 0 with the record found, or a failure id.
int FindEndOfCentralDirectory(TZipInput& input, Tail& tail, EndRecord& record, std::string& comment,
                              const TZipReadEvents& events) {
  const std::uint64_t size = input.Size();
  const std::size_t tailLength = static_cast<std::size_t>(std::min<std::uint64_t>(size, kTailRead));
  tail.Start = size - tailLength;
  tail.Bytes.resize(tailLength);
  if (input.ReadAt(tail.Start, tail.Bytes.data(), tailLength) != tailLength) tail.Bytes.clear();

  // Fast path: an archive without comment ends with its record.
  if (size >= kEndRecordSize &&
      ReadAt(input, tail, size - kEndRecordSize, record.Bytes, kEndRecordSize) == kEndRecordSize &&
      U32(record.Bytes) == kEndSignature) {
    record.Position = size - kEndRecordSize;
    return 0;
  }

  const std::size_t window = static_cast<std::size_t>(std::min<std::uint64_t>(size, kMaxEndWindow));
  std::string bytes(window, '\0');
  if (ReadAt(input, tail, size - window, bytes.data(), window) != window) return kZipEocdReadError;
  const auto* w = reinterpret_cast<const unsigned char*>(bytes.data());
  // The record at window - 22 was the fast path's; the match nearest the end
  // of the file wins.
  if (window > kEndRecordSize) {
    for (std::size_t p = window - kEndRecordSize - 1;; --p) {
      if (w[p] == 0x50 && w[p + 1] == 0x4B && w[p + 2] == 0x05 && w[p + 3] == 0x06) {
        std::memcpy(record.Bytes, w + p, kEndRecordSize);
        record.Position = size - window + p;
        const std::size_t commentStart = p + kEndRecordSize;
        const std::size_t commentEnd = commentStart + U16(w + p + 20);  // may pass the window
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
  const bool spannedFirstPiece = ReadAt(input, tail, 0, head, 8) == 8 && U32(head) == kSpanMarker &&
                                 U32(head + 4) == kLocalSignature;
  return spannedFirstPiece ? kZipSpannedFirstPiece : kZipNotAZipArchive;
}

// Reads the directory from one buffer filled at its start; a malformed
// directory that runs past the buffer reads on from the input.
class DirectoryCursor {
 public:
  DirectoryCursor(TZipInput& input, const Tail& tail, std::uint64_t start, std::size_t expected)
      : input_(input), start_(start) {
    if (tail.Holds(start, expected)) {
      buffer_.assign(tail.Bytes, static_cast<std::size_t>(start - tail.Start), expected);
      return;
    }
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

int ReadZipDirectory(TZipInput& input, std::vector<ZipDirEntry>& entries, std::string& comment,
                     const TZipReadEvents& events) {
  EndRecord record{};
  Tail tail;
  if (const int failure = FindEndOfCentralDirectory(input, tail, record, comment, events))
    return failure;

  const std::uint16_t totalEntries = U16(record.Bytes + 10);
  const std::uint32_t directorySize = U32(record.Bytes + 12);
  const std::uint32_t storedOffset = U32(record.Bytes + 16);
  // The directory ends where the record begins. Data in front of the archive
  // moves it away from the stored offset; the computed place is the one used.
  const auto start = static_cast<std::int64_t>(record.Position) - directorySize;
  if (start != static_cast<std::int64_t>(storedOffset)) Warn(events, kZipStructureWarning);
  if (start < 0) return kZipSeekError;

  // A sound directory is followed by the record and its comment only.
  const std::size_t expected = static_cast<std::size_t>(
      std::min<std::uint64_t>(input.Size() - static_cast<std::uint64_t>(start),
                              std::uint64_t{directorySize} + kMaxEndWindow));
  DirectoryCursor cursor(input, tail, static_cast<std::uint64_t>(start), expected);
  entries.reserve(entries.size() +
                  std::min<std::size_t>(totalEntries, expected / kCentralHeaderSize + 1));
  std::uint64_t pos = 0;
  std::string header;
  std::string text;
  for (int seq = 1; seq <= totalEntries; ++seq) {
    if (!cursor.Read(pos, kCentralHeaderSize, header)) return kZipCentralReadError;
    const auto* h = reinterpret_cast<const unsigned char*>(header.data());
    if (U32(h) != kCentralSignature) return kZipCentralSignatureWrong;
    ZipDirEntry e;
    e.VersionMadeBy = U16(h + 4);
    e.VersionNeeded = U16(h + 6);
    e.Flags = U16(h + 8);
    e.Method = U16(h + 10);
    e.DosDateTime = U32(h + 12);
    e.Crc32 = U32(h + 16);
    e.CompressedSize = U32(h + 20);
    e.UncompressedSize = U32(h + 24);
    e.FileNameLength = U16(h + 28);
    e.ExtraFieldLength = U16(h + 30);
    e.CommentLength = U16(h + 32);
    e.DiskNumberStart = U16(h + 34);
    e.InternalAttributes = U16(h + 36);
    e.ExternalAttributes = U32(h + 38);
    e.LocalHeaderOffset = U32(h + 42);
    e.Encrypted = (e.Flags & 1) != 0;
    pos += kCentralHeaderSize;
    if (!cursor.Read(pos, e.FileNameLength, text)) return kZipCentralNameReadError;
    e.FileName = ConvertZipText(text, e.VersionMadeBy, e.Flags);
    std::replace(e.FileName.begin(), e.FileName.end(), '/', '\\');
    pos += e.FileNameLength + e.ExtraFieldLength;
    // The member is listed from here on, even when its comment cannot be read.
    ZipDirEntry& listed = entries.emplace_back(std::move(e));
    if (listed.CommentLength != 0) {
      if (!cursor.Read(pos, listed.CommentLength, text)) return kZipCommentReadError;
      listed.FileComment = ConvertZipText(text, listed.VersionMadeBy, listed.Flags);
      pos += listed.CommentLength;
    }
    if (events.OnNewName) events.OnNewName(seq, listed);
  }
  return 0;
}

}  // namespace zk
