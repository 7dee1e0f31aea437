/*
 * Records adds and deletes of zip members in memory, grouped by segment, and writes one segment at
 * a time through libzip. Members match by MemberKey: the name with ASCII case folded and '/'
 * turned into '\'. An added member must also have the same CRC as an existing one. members_ is the
 * in-memory view of the archive. ops_ keeps each operation in call order with its segment, and
 * WriteSegment replays the operations of one segment against a fresh listing of the archive on
 * disk.
 */
#include "zip/ArchiveEdit.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include "util/TextCompare.h"
#include "util/TextUtils.h"
#include "zip/ZipDirectoryReader.h"
#include "zip/ZipInput.h"
#include "zip/ZipLibrary.h"
#include "zip/ZipMessages.h"

namespace zk {
namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool SameInode(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Lists an archive with the program's reader; a warning counts as a failure,
// as it does for every caller of the reader.
int ListArchive(const std::string& path, std::vector<ZipDirEntry>& entries, bool& exists) {
  TFileZipInput input;
  const TFileZipInput::TOpenResult opened = input.Open(path);
  // A missing archive counts as an empty one with no error; exists tells the caller which case it
  // was.
  exists = opened != TFileZipInput::TOpenResult::Missing;
  if (opened == TFileZipInput::TOpenResult::Missing) return 0;
  if (opened == TFileZipInput::TOpenResult::Failed) return kZipInputMissing;
  int warning = 0;
  TZipReadEvents events;
  events.OnWarning = [&warning](int id) { warning = id; };
  std::string comment;
  const int failure = ReadZipDirectory(input, entries, comment, events);
  return failure != 0 ? failure : warning;
}

// Unique names for the new files written beside archives.
std::string PartName(const std::string& archive) {
  static std::atomic<unsigned> counter{0};
  const size_t slash = archive.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "" : archive.substr(0, slash + 1);
  // pid and counter keep names unique across processes and calls: for "/a/b.zip" the name is
  // "/a/.zk-edit-<pid>-<n>.part".
  return dir + ".zk-edit-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".part";
}

struct ArchiveCloser {
  // zip_discard closes the archive without writing anything, so any exit through the unique_ptr
  // leaves the file as it was.
  void operator()(zip_t* za) const { zip_discard(za); }
};

}  // namespace

std::string MemberKey(std::string_view name) {
  std::string key = FoldCase(name);
  for (char& c : key)
    if (c == '/') c = '\\';
  return key;
}

TArchiveEdit::TArchiveEdit(std::string path) : path_(std::move(path)) {
  std::vector<ZipDirEntry> entries;
  errCode_ = ListArchive(path_, entries, existed_);
  if (errCode_ != 0) {
    message_ = ZipMessageText(errCode_);
    return;
  }
  baseCount_ = static_cast<std::int64_t>(entries.size());
  members_.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i)
    members_.push_back({entries[i].FileName, entries[i].Crc32, static_cast<std::int64_t>(i), {}});
}

int TArchiveEdit::Find(std::string_view name) const {
  const std::string key = MemberKey(name);
  for (size_t i = 0; i < members_.size(); ++i)
    if (MemberKey(members_[i].Name) == key) return static_cast<int>(i);
  return -1;
}

int TArchiveEdit::Find(std::string_view name, std::uint32_t crc) const {
  const std::string key = MemberKey(name);
  for (size_t i = 0; i < members_.size(); ++i)
    if (members_[i].Crc == crc && MemberKey(members_[i].Name) == key) return static_cast<int>(i);
  return -1;
}

int TArchiveEdit::FirstSegmentFor(std::string_view name) const {
  // An operation never goes into a segment earlier than the last one noted for its name, so the
  // operations on one name are written in call order.
  const auto it = lastSegmentOfName_.find(MemberKey(name));
  return it == lastSegmentOfName_.end() ? 0 : it->second;
}

void TArchiveEdit::Note(std::string_view name, int segment) {
  lastSegmentOfName_[MemberKey(name)] = segment;
  lastSegment_ = std::max(lastSegment_, segment);
}

bool TArchiveEdit::Add(const std::string& name, std::uint32_t crc, const std::string& heldFile,
                       int segment, std::string& error) {
  if (errCode_ != 0) {
    error = message_;
    return false;
  }
  segment = std::max(segment, FirstSegmentFor(name));
  const int at = Find(name);
  // Adding a same-named member with an equal CRC replaces it in the view. A different CRC is
  // refused.
  if (at >= 0 && members_[static_cast<size_t>(at)].Crc != crc) {
    // Zip tools would replace it: its data would be lost.
    error =
        "The archive already holds another file named " + members_[static_cast<size_t>(at)].Name;
    return false;
  }
  // A BaseIndex of -1 marks a member whose data is in heldFile rather than in the archive.
  TEditMember added{name, crc, -1, heldFile};
  if (at >= 0)
    members_[static_cast<size_t>(at)] = std::move(added);
  else
    members_.push_back(std::move(added));
  ops_.push_back({true, name, crc, heldFile, segment});
  Note(name, segment);
  return true;
}

int TArchiveEdit::Delete(std::string_view name, std::uint32_t crc, int segment) {
  if (errCode_ != 0) return 0;
  segment = std::max(segment, FirstSegmentFor(name));
  const std::string key = MemberKey(name);
  const auto gone = std::remove_if(members_.begin(), members_.end(), [&](const TEditMember& m) {
    return m.Crc == crc && MemberKey(m.Name) == key;
  });
  const int count = static_cast<int>(members_.end() - gone);
  members_.erase(gone, members_.end());
  // A delete that matched nothing records no operation, and the segment bookkeeping stays
  // unchanged.
  if (count > 0) {
    ops_.push_back({false, std::string(name), crc, {}, segment});
    Note(name, segment);
  }
  return count;
}

bool TArchiveEdit::Extract(int index, const std::string& dir, const std::string& asName,
                           std::string& error) const {
  // at throws for an index outside members_.
  const TEditMember& member = members_.at(static_cast<size_t>(index));
  const std::string target =
      (dir.empty() || dir.back() == '/' ? dir : dir + "/") + ExtractName(asName);
  if (member.BaseIndex >= 0) {
    const int written = ziplib::ExtractMembers(path_, static_cast<std::uint64_t>(baseCount_),
                                               {static_cast<std::uint64_t>(member.BaseIndex)},
                                               {asName}, dir, nullptr, error);
    if (written == 0 && error.empty()) error = "The member could not be extracted";
    return written > 0;
  }
  // A member added by this edit: its data is still in the held file.
  if (::link(member.HeldFile.c_str(), target.c_str()) == 0) return true;
  error = std::strerror(errno);
  return false;
}

TArchiveEdit::TWriteResult TArchiveEdit::WriteSegment(int segment, std::string& partPath,
                                                      std::string& error) const {
  std::vector<const TOp*> ops;
  for (const TOp& op : ops_)
    if (op.Segment == segment) ops.push_back(&op);
  if (ops.empty()) return TWriteResult::Unchanged;

  // The archive as it is on disk now, with its directory positions.
  std::vector<ZipDirEntry> listed;
  bool exists = false;
  // The archive is listed again because writing an earlier segment may have changed it since the
  // constructor ran.
  if (const int failure = ListArchive(path_, listed, exists); failure != 0) {
    error = ZipMessageText(failure);
    return TWriteResult::Failed;
  }
  // The new archive is written under another name: a hard link to the
  // archive is opened, so that the zip library's temporary file and rename
  // end on that link while the archive keeps its old data until the new file
  // is durable and renamed over it.
  bool inPlace = false;
  partPath = PartName(path_);
  // When the hard link cannot be made, the library writes to the archive path itself, and the
  // result is reported as InPlace.
  if (exists && ::link(path_.c_str(), partPath.c_str()) != 0) {
    inPlace = true;
    partPath = path_;
  }
  int code = 0;
  std::unique_ptr<zip_t, ArchiveCloser> za(
      zip_open(partPath.c_str(), exists ? 0 : ZIP_CREATE | ZIP_EXCL, &code));
  auto fail = [&](const std::string& why) {
    error = why;
    za.reset();
    if (!inPlace) ::unlink(partPath.c_str());
    return TWriteResult::Failed;
  };
  if (!za) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const std::string why = zip_error_strerror(&e);
    zip_error_fini(&e);
    return fail(why);
  }
  // Slots follow the library's entry indexes. zip_delete does not renumber entries, so a deleted
  // slot is only marked dead and stays in place.
  struct TSlot {
    std::string Key;
    std::uint32_t Crc;
    bool Alive;
  };
  std::vector<TSlot> slots;
  for (const ZipDirEntry& e : listed) slots.push_back({MemberKey(e.FileName), e.Crc32, true});
  // A different entry count means the listing and the opened file disagree, so the slot indexes
  // would not match.
  if (static_cast<std::uint64_t>(zip_get_num_entries(za.get(), 0)) != slots.size())
    return fail("The archive changed since it was listed");

  for (const TOp* op : ops) {
    const std::string key = MemberKey(op->Name);
    if (op->IsAdd) {
      zip_source_t* source = zip_source_file(za.get(), op->HeldFile.c_str(), 0, 0);
      if (!source) return fail(zip_strerror(za.get()));
      zip_int64_t index = -1;
      for (size_t i = 0; i < slots.size() && index < 0; ++i)
        if (slots[i].Alive && slots[i].Key == key) index = static_cast<zip_int64_t>(i);
      if (index >= 0) {
        if (zip_file_replace(za.get(), static_cast<zip_uint64_t>(index), source, 0) != 0) {
          zip_source_free(source);
          return fail(zip_strerror(za.get()));
        }
        // The slot takes the new CRC so that a later delete in this segment matches the replaced
        // data.
        slots[static_cast<size_t>(index)].Crc = op->Crc;
      } else {
        index = zip_file_add(za.get(), op->Name.c_str(), source, ZIP_FL_ENC_GUESS);
        if (index < 0) {
          zip_source_free(source);
          return fail(zip_strerror(za.get()));
        }
        slots.push_back({key, op->Crc, true});
      }
      // Names that IsStoredExtension accepts are stored without compression; all others are
      // deflated at level 9.
      const bool stored = ziplib::IsStoredExtension(op->Name);
      zip_set_file_compression(za.get(), static_cast<zip_uint64_t>(index),
                               stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, stored ? 0 : 9);
    } else {
      int removed = 0;
      for (size_t i = 0; i < slots.size(); ++i) {
        // Every live slot with this key and CRC is deleted, so duplicates go together.
        if (!slots[i].Alive || slots[i].Key != key || slots[i].Crc != op->Crc) continue;
        if (zip_delete(za.get(), i) != 0) return fail(zip_strerror(za.get()));
        slots[i].Alive = false;
        ++removed;
      }
      if (removed == 0) return fail("The member " + op->Name + " is no longer in the archive");
    }
  }
  if (zip_close(za.get()) != 0) return fail(zip_strerror(za.get()));
  // A successful zip_close frees the archive, so the pointer is released rather than discarded.
  za.release();
  if (inPlace) return TWriteResult::InPlace;
  // The library removes an archive left without members instead of writing it.
  if (!IsRegularFile(partPath)) return TWriteResult::Emptied;
  // A part name still on the archive's inode means the close rewrote nothing, so the extra link is
  // dropped.
  if (exists && SameInode(partPath, path_)) {
    ::unlink(partPath.c_str());
    return TWriteResult::Unchanged;
  }
  // partPath now holds the new archive, and path_ still holds the old one.
  return TWriteResult::Written;
}

}  // namespace zk
