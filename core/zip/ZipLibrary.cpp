/*
 * Runs archive changes and member reads through libzip. Each archive is held in a unique_ptr whose
 * deleter discards unsaved changes, so any early return abandons the job; only Commit writes.
 * Extraction, deletion and TArchiveReader first compare the archive's member count with the count
 * the caller listed, so positions from an earlier listing are never applied to a changed archive.
 * Additions from files or buffers share one template that builds a libzip source per item, picks
 * store or deflate from the name's extension, and commits once. CanUnzip and CanZip test libzip
 * in-process against a small archive held in memory.
 */
#include "zip/ZipLibrary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

#include "util/TextCompare.h"
#include "util/TextUtils.h"

namespace zk::ziplib {
namespace {

// zip_discard closes without writing, so an Archive dropped anywhere except after a successful
// Commit leaves the file as it was.
struct ArchiveCloser {
  void operator()(zip_t* za) const { zip_discard(za); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// Turns a zip_open error code into libzip's text through a temporary zip_error_t, released before
// returning.
std::string OpenError(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// On failure this returns an empty Archive and sets error; on success error is not touched.
Archive OpenArchive(const std::string& path, int flags, std::string& error) {
  int code = 0;
  zip_t* za = zip_open(path.c_str(), flags, &code);
  if (!za) error = OpenError(code);
  return Archive(za);
}

// lstat does not follow links, so a symbolic link at the path counts as existing even when its
// target is missing.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// stat follows links: a link to a regular file qualifies.
bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Commits the changes; on failure the archive file is left untouched.
bool Commit(Archive& archive, std::string& error) {
  // zip_close has freed the archive on success, so ownership is released to keep the deleter off
  // it; on failure the archive stays owned so its error text can be read before it is discarded.
  if (zip_close(archive.get()) == 0) {
    archive.release();
    return true;
  }
  error = zip_strerror(archive.get());
  return false;
}

// Copies one member into a new file at target. False when nothing was
// written (the target exists, the member cannot be read, or its CRC is wrong
// and the handler refuses it).
bool ExtractOne(zip_t* za, std::uint64_t index, const std::string& forFile,
                const std::string& target, const BadCrcHandler& onBadCrc) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za, index, 0, &st) != 0) return false;
  zip_file_t* member = zip_fopen_index(za, index, 0);
  if (!member) return false;
  // The temporary file lies in the target's directory so that link() stays on one file system; for
  // target "./a.txt" it is "./.zk-extract-XXXXXX".
  std::string temp = target.substr(0, target.rfind('/') + 1) + ".zk-extract-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    zip_fclose(member);
    return false;
  }
  ::fchmod(fd, 0644);
  // The CRC is computed over the bytes actually read, so a mismatch can be reported with the found
  // value even when libzip ends the read with its own CRC error.
  uLong crc = crc32(0L, Z_NULL, 0);
  std::array<char, 1 << 16> buffer;
  bool ok = true;
  bool crcReported = false;
  for (;;) {
    const zip_int64_t n = zip_fread(member, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      // libzip checks the CRC at the end of the data; that case is ours to
      // judge below, every other read error ends the member.
      crcReported = zip_error_code_zip(zip_file_get_error(member)) == ZIP_ER_CRC;
      ok = crcReported;
      break;
    }
    crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(n));
    // Writes may be partial: the loop continues from done until the whole chunk is out, retrying
    // on EINTR; a zero or failed write ends the member.
    for (zip_int64_t done = 0; ok && done < n;) {
      const ssize_t w = ::write(fd, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0)
        ok = false;
      else
        done += w;
    }
    if (!ok) break;
  }
  zip_fclose(member);
  const auto found = static_cast<std::uint32_t>(crc);
  // Only a member read to its end is judged here; without a handler a bad CRC drops it.
  if (ok && (crcReported || found != st.crc))
    ok = onBadCrc && onBadCrc(forFile, found, static_cast<std::uint32_t>(st.crc));
  // The descriptor is closed even when ok is already false.
  ok = ::close(fd) == 0 && ok;
  // link() refuses an existing target: a file that appeared meanwhile is kept.
  ok = ok && ::link(temp.c_str(), target.c_str()) == 0;
  ::unlink(temp.c_str());
  return ok;
}

constexpr std::array<const char*, 11> kStoredExtensions = {"gif", "png", "z",   "zip", "zoo", "arc",
                                                           "lzh", "arj", "taz", "tgz", "lha"};

// A stored archive with one member "a" holding "a".
std::string ProbeArchive() {
  static const char kBytes[] =
      "\x50\x4B\x03\x04\x0A\x00\x00\x00\x00\x00\x00\x00\x00\x00\x43\xBE\xB7\xE8\x01\x00\x00\x00"
      "\x01\x00\x00\x00\x01\x00\x00\x00\x61\x61\x50\x4B\x01\x02\x0A\x00\x0A\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x43\xBE\xB7\xE8\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x61\x50\x4B\x05\x06\x00\x00\x00\x00\x01"
      "\x00\x01\x00\x2F\x00\x00\x00\x20\x00\x00\x00\x00\x00";
  // The length comes from sizeof minus the terminating NUL, because the bytes contain zeros and
  // construction from a C string would stop at the first one.
  return std::string(kBytes, sizeof kBytes - 1);
}

}  // namespace

bool IsStoredExtension(const std::string& fileName) {
  const std::string name = ExtractName(fileName);
  // Only the bare name is searched, so a dot in a directory part does not count; "photo.PNG" gives
  // "PNG", which matches "png".
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string_view ext = std::string_view(name).substr(dot + 1);
  return std::any_of(kStoredExtensions.begin(), kStoredExtensions.end(),
                     [&](const char* known) { return SameText(ext, known); });
}

int ExtractMembers(const std::string& archive, std::uint64_t expectedCount,
                   const std::vector<std::uint64_t>& indices, const std::vector<std::string>& names,
                   const std::string& destDir, const BadCrcHandler& onBadCrc, std::string& error) {
  Archive za = OpenArchive(archive, ZIP_RDONLY, error);
  if (!za) return 0;
  // A different count means the positions may name other members, so the whole job is refused.
  if (static_cast<std::uint64_t>(zip_get_num_entries(za.get(), 0)) != expectedCount) {
    error = "The archive changed since it was listed";
    return 0;
  }
  const std::string dir =
      destDir.empty() ? "./" : (destDir.back() == '/' ? destDir : destDir + "/");
  int written = 0;
  for (size_t i = 0; i < indices.size(); ++i) {
    const std::string bare = ExtractName(names[i]);
    // A bare name that is empty (a directory member such as "dir/"), "." or ".." is skipped, so
    // nothing is written outside dir.
    if (bare.empty() || bare == "." || bare == "..") continue;
    const std::string target = dir + bare;
    if (Exists(target)) continue;  // never overwrite
    // The handler is told the bare name, not the stored path.
    if (ExtractOne(za.get(), indices[i], bare, target, onBadCrc)) ++written;
  }
  return written;
}

int AddFiles(const std::string& archive, const std::vector<std::string>& files, int level,
             std::string& error) {
  std::vector<std::pair<std::string, std::string>> named;
  named.reserve(files.size());
  for (const std::string& file : files) named.emplace_back(file, ExtractName(file));
  return AddFilesAs(archive, named, level, error);
}

namespace {

// Adds count members in one job, the source of member i made by source and
// its name given by nameOf; the rest as AddFilesAs.
template <class Source, class NameOf>
int AddSources(const std::string& archive, size_t count, const Source& source, const NameOf& nameOf,
               int level, std::string& error, std::vector<bool>* added, TSameName sameName) {
  // added is reset to all false before anything can fail, so an early return reports nothing
  // added.
  if (added) added->assign(count, false);
  Archive za = OpenArchive(archive, ZIP_CREATE, error);
  if (!za) return 0;
  // Success per item is gathered here and handed to added only after the commit succeeds.
  std::vector<bool> taken(count, false);
  int done = 0;
  for (size_t i = 0; i < count; ++i) {
    zip_source_t* data = source(za.get(), i);
    if (!data) continue;
    const std::string& name = nameOf(i);
    // Without ZIP_FL_OVERWRITE, zip_file_add fails on an existing name and the item is skipped
    // below.
    const zip_flags_t replace = sameName == TSameName::Replace ? ZIP_FL_OVERWRITE : 0;
    const zip_int64_t index =
        zip_file_add(za.get(), name.c_str(), data, replace | ZIP_FL_ENC_GUESS);
    if (index < 0) {
      // A failed zip_file_add does not take the source, so it is freed here; on success the
      // archive owns it.
      zip_source_free(data);
      continue;
    }
    const bool stored = IsStoredExtension(name);
    // Stored members get level 0, the others the caller's level, e.g. 9 for the strongest deflate.
    zip_set_file_compression(za.get(), static_cast<zip_uint64_t>(index),
                             stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                             stored ? 0 : static_cast<zip_uint32_t>(level));
    taken[i] = true;
    ++done;
  }
  // With nothing accepted there is no commit, so a missing archive is not created empty; a failed
  // commit also returns 0.
  if (done == 0 || !Commit(za, error)) return 0;
  if (added) *added = std::move(taken);
  return done;
}

}  // namespace

int AddFilesAs(const std::string& archive,
               const std::vector<std::pair<std::string, std::string>>& filesAndNames, int level,
               std::string& error, std::vector<bool>* added, TSameName sameName) {
  return AddSources(
      archive, filesAndNames.size(),
      [&](zip_t* za, size_t i) -> zip_source_t* {
        const std::string& file = filesAndNames[i].first;
        // libzip reads the file at commit time; a path that is not a regular file gives no source
        // and is skipped.
        return IsRegularFile(file) ? zip_source_file(za, file.c_str(), 0, 0) : nullptr;
      },
      [&](size_t i) -> const std::string& { return filesAndNames[i].second; }, level, error, added,
      sameName);
}

int AddBuffersAs(const std::string& archive,
                 const std::vector<std::pair<const std::string*, std::string>>& dataAndNames,
                 int level, std::string& error, std::vector<bool>* added, TSameName sameName) {
  return AddSources(
      archive, dataAndNames.size(),
      [&](zip_t* za, size_t i) {
        const std::string& data = *dataAndNames[i].first;
        // The buffer is neither copied nor freed here (freep 0); libzip reads it at commit.
        return zip_source_buffer(za, data.data(), data.size(), 0);
      },
      [&](size_t i) -> const std::string& { return dataAndNames[i].second; }, level, error, added,
      sameName);
}

bool CanUpdate(const std::string& archive, std::string& error) {
  // The archive is discarded at once, so the check writes nothing; with ZIP_CREATE a missing file
  // opens as a new empty archive.
  return static_cast<bool>(OpenArchive(archive, ZIP_CREATE, error));
}

TArchiveReader::~TArchiveReader() {
  if (za_) zip_discard(za_);
}

bool TArchiveReader::Open(const std::string& archive, std::uint64_t expectedCount,
                          std::string& error) {
  Archive za = OpenArchive(archive, ZIP_RDONLY, error);
  if (!za) return false;
  if (static_cast<std::uint64_t>(zip_get_num_entries(za.get(), 0)) != expectedCount) {
    error = "The archive changed since it was listed";
    return false;
  }
  // The previous archive is dropped only after the new one passed the count check, so a failed
  // Open keeps the earlier one usable.
  if (za_) zip_discard(za_);
  za_ = za.release();
  return true;
}

bool TArchiveReader::Read(std::uint64_t index, std::string& data) {
  data.clear();
  if (!za_) return false;
  zip_stat_t st;
  zip_stat_init(&st);
  // The size must be known because the buffer is sized from it before reading.
  if (zip_stat_index(za_, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return false;
  zip_file_t* member = zip_fopen_index(za_, index, 0);
  if (!member) return false;
  data.resize(static_cast<size_t>(st.size));
  // libzip checks the CRC once the data is read to its end.
  zip_int64_t got = 0;
  bool ok = true;
  while (ok && static_cast<zip_uint64_t>(got) < st.size) {
    const zip_int64_t n =
        zip_fread(member, data.data() + got, st.size - static_cast<zip_uint64_t>(got));
    if (n <= 0)
      ok = false;
    else
      got += n;
  }
  char more = 0;
  // One more read must return 0: this proves there is no data past the recorded size and lets
  // libzip reach the member's end, where it checks the CRC.
  ok = ok && zip_fread(member, &more, 1) == 0;
  zip_fclose(member);
  const auto crc = static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  // The CRC is compared only when the directory supplied one.
  ok = ok && (!(st.valid & ZIP_STAT_CRC) || crc == st.crc);
  // On any failure data is emptied, so a caller never sees partial data.
  if (!ok) data.clear();
  return ok;
}

int DeleteMembers(const std::string& archive, std::uint64_t expectedCount,
                  const std::vector<std::uint64_t>& indices, std::string& error) {
  // Flags 0: the archive must already exist.
  Archive za = OpenArchive(archive, 0, error);
  if (!za) return 0;
  if (static_cast<std::uint64_t>(zip_get_num_entries(za.get(), 0)) != expectedCount) {
    error = "The archive changed since it was listed";
    return 0;
  }
  int removed = 0;
  for (std::uint64_t index : indices)
    if (zip_delete(za.get(), index) == 0) ++removed;
  if (removed == 0 || !Commit(za, error)) return 0;
  return removed;
}

bool CanUnzip() {
  const std::string bytes = ProbeArchive();
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  // ZIP_CHECKCONS makes the open run extra consistency checks on the archive.
  zip_t* za = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
  bool ok = false;
  if (za) {
    zip_file_t* member = zip_fopen_index(za, 0, 0);
    char data[2] = {0, 0};
    // Two reads asking 2 bytes must return 1 ('a') and then 0, proving both the data and its end.
    ok = member && zip_fread(member, data, 2) == 1 && data[0] == 'a' &&
         zip_fread(member, data, 2) == 0;
    if (member) zip_fclose(member);
    zip_discard(za);
  } else if (source) {
    // zip_open_from_source takes the source only on success, so it is freed here when the open
    // fails.
    zip_source_free(source);
  }
  zip_error_fini(&error);
  return ok;
}

bool CanZip() {
  // Deflate must be supported for compression (second argument 1), and the read probe must pass as
  // well.
  return zip_compression_method_supported(ZIP_CM_DEFLATE, 1) != 0 && CanUnzip();
}

}  // namespace zk::ziplib
