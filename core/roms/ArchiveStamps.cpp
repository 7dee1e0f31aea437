/*
 * Records the name, size and modification time of each .zip archive of a rom directory in a side
 * file under appDir + "stamps/", and reads them back so they can be compared with a fresh listing.
 * ListArchives and StampArchive take stamps from the disk, through POSIX stat calls or through
 * std::filesystem on Windows. WriteArchiveStamps turns a list into NUL-ended fields and writes the
 * file atomically. ReadArchiveStamps parses it into a map keyed by archive name. A read that fails
 * returns false with an empty map, and a failed write removes the file.
 */
#include "roms/ArchiveStamps.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "util/TextCompare.h"
#include "util/TextFile.h"

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace zk {
namespace {

namespace fs = std::filesystem;

// Side file format: "zkstamps 1", the directory name, then per archive its
// name, size and modification time, every field ended by a NUL byte (the one
// byte no file name holds).
constexpr std::string_view kStampsFormat = "zkstamps 1";

bool IsZipName(std::string_view name) {
  // The size test keeps a file named just ".zip" out, and SameText accepts ".ZIP" as well.
  return name.size() > 4 && SameText(name.substr(name.size() - 4), ".zip");
}

std::string StampsDir(const std::string& appDir) {
  // "/a" becomes "/a/stamps/"; "/a/" gets no second slash.
  return appDir + (appDir.empty() || appDir.back() == '/' ? "" : "/") + "stamps/";
}

std::string StampsFile(const std::string& appDir, const std::string& dirName) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const char c : dirName) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char name[32];
  // Sixteen zero-padded hex digits plus ".stamps" make 23 characters, which fits in 32; the
  // directory name stored in the file is checked on reading in case two names share a hash.
  std::snprintf(name, sizeof name, "%016llx.stamps", static_cast<unsigned long long>(hash));
  return StampsDir(appDir) + name;
}

}  // namespace

#ifndef _WIN32
std::vector<TArchiveStamp> ListArchives(const std::string& dir) {
  std::vector<TArchiveStamp> archives;
  DIR* listing = ::opendir(dir.c_str());
  if (!listing) return archives;
  // fstatat relative to the open directory needs no joined path, and flag 0 follows links, so a
  // link to a regular archive counts.
  const int dirFd = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    if (!IsZipName(entry->d_name)) continue;
    struct stat st {};
    // An entry removed between the listing and the stat is skipped.
    if (::fstatat(dirFd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    archives.push_back(
        {entry->d_name, static_cast<std::uint64_t>(st.st_size),
         static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
  }
  ::closedir(listing);
  return archives;
}
#else
std::vector<TArchiveStamp> ListArchives(const std::string& dir) {
  std::vector<TArchiveStamp> archives;
  std::error_code ec;
  // An error stops the walk and keeps what was found so far; a missing directory fails at once and
  // yields an empty list.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code statError;
    // One error code serves all three queries, so a failure in any of them skips the entry.
    if (!IsZipName(name) || !it->is_regular_file(statError)) continue;
    const auto size = it->file_size(statError);
    const auto time = it->last_write_time(statError);
    if (statError) continue;
    archives.push_back(
        {name, size,
         std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count()});
  }
  return archives;
}
#endif

bool StampArchive(const std::string& dir, const std::string& name, TArchiveStamp& stamp) {
  // Joined as in StampsDir: a '/' is added only when dir does not already end with one.
  const std::string path = dir + (dir.empty() || dir.back() == '/' ? "" : "/") + name;
#ifndef _WIN32
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  stamp = {name, static_cast<std::uint64_t>(st.st_size),
           static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
#else
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  const auto size = fs::file_size(path, ec);
  const auto time = fs::last_write_time(path, ec);
  if (ec) return false;
  stamp = {name, size,
           std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count()};
#endif
  return true;
}

bool ReadArchiveStamps(const std::string& appDir, const std::string& dirName,
                       TArchiveStampMap& stamps) {
  // Cleared first, so every false return leaves the map empty.
  stamps.clear();
  std::string bytes;
  stamps.reserve(4096);
  try {
    // Any exception while reading, for example for a missing file, means there are no stamps.
    bytes = ReadWholeFile(StampsFile(appDir, dirName));
  } catch (const std::exception&) {
    return false;
  }
  std::string_view rest = bytes;
  auto next = [&rest](std::string_view& field) {
    // Each call takes the text up to the next NUL and drops it together with the NUL; a field with
    // no NUL after it fails.
    const size_t end = rest.find('\0');
    if (end == std::string_view::npos) return false;
    field = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return true;
  };
  std::string_view format, dir;
  if (!next(format) || format != kStampsFormat || !next(dir) || dir != dirName) return false;
  std::string_view name, size, modified;
  while (next(name) && next(size) && next(modified)) {
    TArchiveStamp stamp{std::string(name), 0, 0};
    // from_chars fails when a field does not start with a number that fits the target type.
    const auto sizeRead = std::from_chars(size.data(), size.data() + size.size(), stamp.Size);
    const auto timeRead =
        std::from_chars(modified.data(), modified.data() + modified.size(), stamp.ModifiedNs);
    if (sizeRead.ec != std::errc() || timeRead.ec != std::errc()) {
      stamps.clear();
      return false;
    }
    // With two records of the same name, emplace keeps the first.
    stamps.emplace(stamp.Name, std::move(stamp));
  }
  if (!rest.empty()) {  // cut short: trust none of it
    stamps.clear();
    return false;
  }
  return true;
}

void WriteArchiveStamps(const std::string& appDir, const std::string& dirName,
                        const std::vector<TArchiveStamp>& stamps) {
  std::string out;
  // A rough estimate of 48 bytes per archive, to spare reallocations.
  out.reserve(64 + stamps.size() * 48);
  auto field = [&out](std::string_view text) {
    out += text;
    out += '\0';
  };
  field(kStampsFormat);
  field(dirName);
  for (const TArchiveStamp& stamp : stamps) {
    field(stamp.Name);
    // Written as decimal text, which from_chars parses back.
    field(std::to_string(stamp.Size));
    field(std::to_string(stamp.ModifiedNs));
  }
  std::error_code ec;
  // Its error is not checked; the atomic write below either succeeds or throws into the catch.
  fs::create_directories(StampsDir(appDir), ec);
  try {
    WriteFileAtomically(StampsFile(appDir, dirName), out);
  } catch (const std::exception&) {
    // Without stamps the next start re-reads what it cannot vouch for.
    RemoveArchiveStamps(appDir, dirName);
  }
}

void RemoveArchiveStamps(const std::string& appDir, const std::string& dirName) {
  std::error_code ec;
  // The error is ignored, so a file that is already missing is not a failure.
  fs::remove(StampsFile(appDir, dirName), ec);
}

}  // namespace zk
