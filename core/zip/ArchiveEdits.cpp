/*
 * Groups planned changes by archive path, keeps the data of each addition aside in holdDir_, and
 * writes everything in stages. Add and Delete make an archive's TArchiveEdit on first use through
 * Of. Add also notes each addition's CRC and stage in addsOfCrc_, which Delete reads to place a
 * removal behind every copy of the same data. Flush writes the stages from 0 upward, then Clear
 * drops everything.
 */
#include "zip/ArchiveEdits.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "util/FileUtils.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

// The directory that holds path, kept with its slash: "a/b.zip" gives "a/", and a bare "b.zip"
// gives ".".
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

}  // namespace

TArchiveEdits::TArchiveEdits(std::string holdDir) : holdDir_(std::move(holdDir)) {
  if (!holdDir_.empty() && holdDir_.back() != '/') holdDir_ += '/';
}

TArchiveEdits::~TArchiveEdits() {
  Clear();
}

TArchiveEdit& TArchiveEdits::Of(const std::string& path) {
  // Keyed on the path string exactly as given. Each edit sits in its own unique_ptr, so the
  // pointers in byPath_ and addsOfCrc_ stay valid as edits_ grows.
  if (const auto it = byPath_.find(path); it != byPath_.end()) return *it->second;
  edits_.push_back(std::make_unique<TArchiveEdit>(path));
  byPath_[path] = edits_.back().get();
  return *edits_.back();
}

const TArchiveEdit* TArchiveEdits::Pending(const std::string& path) const {
  const auto it = byPath_.find(path);
  return it != byPath_.end() && it->second->Changed() ? it->second : nullptr;
}

bool TArchiveEdits::Empty() const {
  return std::none_of(edits_.begin(), edits_.end(), [](const auto& e) { return e->Changed(); });
}

bool TArchiveEdits::Hold(const std::string& file, std::string& held, std::string& error) {
  std::error_code ec;
  fs::create_directories(holdDir_, ec);
  // Kept files are numbered 1, 2, and so on, within a run. A file already there under that number
  // is unlinked first, because link fails on an existing name.
  held = holdDir_ + std::to_string(++held_);
  ::unlink(held.c_str());
  if (::link(file.c_str(), held.c_str()) == 0) return true;
  // A file system without hard links: a copy (never flushed: the data is
  // only read back by this run).
  fs::copy_file(file, held, fs::copy_options::overwrite_existing, ec);
  if (!ec) return true;
  error = ec.message();
  return false;
}

bool TArchiveEdits::Add(const std::string& path, const std::string& name, std::uint32_t crc,
                        const std::string& file, std::string& error) {
  TArchiveEdit& edit = Of(path);
  if (edit.ErrCode() != 0) {
    error = edit.Message();
    return false;
  }
  std::string held;
  // The data is kept before the edit accepts it, and a rejected addition removes its kept file
  // again.
  if (!Hold(file, held, error)) return false;
  // An addition needs no earlier stage of other archives.
  const int segment = edit.FirstSegmentFor(name);
  if (!edit.Add(name, crc, held, segment, error)) {
    ::unlink(held.c_str());
    return false;
  }
  // The stage is read again after edit.Add has recorded the addition. Delete compares its removals
  // against this stage.
  addsOfCrc_[crc].emplace_back(&edit, edit.FirstSegmentFor(name));
  return true;
}

int TArchiveEdits::Delete(const std::string& path, const std::string& name, std::uint32_t crc) {
  TArchiveEdit& edit = Of(path);
  // After every pending copy of the same data into another archive; with a
  // copy into this archive (a member renamed), in the same write or later.
  int segment = 0;
  // Example: data with CRC X is pending for archive A at stage 0 and for this archive at stage 1.
  // The removal goes to max(0 + 1, 1) = 1, so it is written with the renamed copy and only after
  // A's copy is durable.
  if (const auto it = addsOfCrc_.find(crc); it != addsOfCrc_.end())
    for (const auto& [other, stage] : it->second)
      segment = std::max(segment, other == &edit ? stage : stage + 1);
  return edit.Delete(name, crc, segment);
}

bool TArchiveEdits::Flush(const std::function<void(int done, int total)>& progress,
                          std::string& failedPath, std::string& error, bool& failedAdd) {
  int lastSegment = -1, total = 0;
  for (const auto& edit : edits_) {
    lastSegment = std::max(lastSegment, edit->LastSegment());
    // Each edit counts one step for every stage from 0 through its last, and an edit without
    // changes counts none.
    for (int s = 0; s <= edit->LastSegment(); ++s) ++total;
  }
  bool ok = true;
  int done = 0;
  // A failure stops only the later stages; the stage it happens in is finished first.
  for (int segment = 0; ok && segment <= lastSegment; ++segment) {
    struct TWritten {
      const TArchiveEdit* Edit;
      TArchiveEdit::TWriteResult Result;
      std::string Part;
    };
    std::vector<TWritten> written;
    std::vector<std::string> dirs;
    for (const auto& edit : edits_) {
      if (segment > edit->LastSegment()) continue;
      if (progress) progress(done++, total);
      std::string part, why;
      const TArchiveEdit::TWriteResult result = edit->WriteSegment(segment, part, why);
      if (result == TArchiveEdit::TWriteResult::Unchanged) continue;
      if (result == TArchiveEdit::TWriteResult::Failed) {
        // The rest of this stage is still written: its removals only wait
        // for earlier stages.
        if (ok) {
          failedPath = edit->Path();
          error = why;
          // This looks at the whole planned member list, so it is true when the archive gains a
          // member at any stage.
          failedAdd =
              edit->Changed() && std::any_of(edit->Members().begin(), edit->Members().end(),
                                             [](const TEditMember& m) { return m.BaseIndex < 0; });
        }
        ok = false;
        continue;
      }
      written.push_back({edit.get(), result, part});
      dirs.push_back(DirectoryOf(edit->Path()));
    }
    // The new files' data is durable before any of them replaces an archive.
    SyncFileSystems(dirs);
    // An InPlace result needs nothing here, because the archive was already written over.
    for (const TWritten& w : written) {
      if (w.Result == TArchiveEdit::TWriteResult::Written) {
        if (::rename(w.Part.c_str(), w.Edit->Path().c_str()) != 0 && ok) {
          failedPath = w.Edit->Path();
          error = std::strerror(errno);
          ok = false;
          ::unlink(w.Part.c_str());
        }
      } else if (w.Result == TArchiveEdit::TWriteResult::Emptied) {
        ::unlink(w.Edit->Path().c_str());
      }
    }
    // The stage's names are durable before the next stage removes data.
    SyncFileSystems(dirs);
  }
  if (progress) progress(total, total);
  Clear();
  return ok;
}

void TArchiveEdits::Clear() {
  edits_.clear();
  byPath_.clear();
  addsOfCrc_.clear();
  // held_ is above zero only when Hold has run since the last Clear.
  if (held_ > 0) {
    std::error_code ec;
    fs::remove_all(holdDir_, ec);
    held_ = 0;
  }
}

}  // namespace zk
