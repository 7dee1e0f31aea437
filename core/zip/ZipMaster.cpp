/*
 * Implements TZipMaster: listing reads the central directory with ReadZipDirectory over a
 * TFileZipInput, while extract, add and delete call the ziplib functions. Loading a library is
 * only a probe whose result is kept in two file-level flags shared by all instances. Each
 * operation probes its side when it is not marked, and clears the mark again afterwards if it set
 * it. Change operations first list the archive afresh to map FSpecArgs to directory positions and
 * the member count, which ziplib checks again. After an add or delete, AfterChange clears the name
 * lists and lists the archive again when something was processed.
 */
#include "zip/ZipMaster.h"

#include <sys/stat.h>

#include <new>
#include <set>

#include "util/TextCompare.h"
#include "zip/ArchiveEdit.h"
#include "zip/ZipDirectoryReader.h"
#include "zip/ZipInput.h"
#include "zip/ZipLibrary.h"
#include "zip/ZipMessages.h"

namespace zk {
namespace {

// Shared by every TZipMaster; set only by LoadLibrary and cleared by the Unload functions.
bool loadedZip = false;
bool loadedUnzip = false;

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> Names(const TStrings& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.Count(); ++i) names.push_back(list.Strings(i));
  return names;
}

// Clears a busy flag when the operation ends, however it ends.
class BusyGuard {
 public:
  // The destructor clears the flag on every exit, exceptions included, so a later call is not
  // refused as busy.
  explicit BusyGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~BusyGuard() { flag_ = false; }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  bool& flag_;
};

}  // namespace

int TZipMaster::EntryCount() const {
  // An empty ZipFileName gives 0 even when entries_ holds members read before a failure ended the
  // read.
  return zipFileName_.empty() ? 0 : static_cast<int>(entries_.size());
}

void TZipMaster::SetZipFileName(const std::string& path) {
  zipFileName_ = path;
  ReadDirectory();
}

void TZipMaster::ReadDirectory() {
  // Old members and comment are dropped first, so every outcome starts from an empty list.
  entries_.clear();
  zipComment_.clear();
  TFileZipInput input;
  const TFileZipInput::TOpenResult opened = input.Open(zipFileName_);
  // No file: nothing is reported and ZipFileName is kept, but OnDirUpdate still fires so listeners
  // see the empty list.
  if (opened == TFileZipInput::TOpenResult::Missing) {
    if (OnDirUpdate) OnDirUpdate();
    return;
  }
  int failure = 0;
  try {
    if (opened == TFileZipInput::TOpenResult::Failed) {
      failure = kZipInputMissing;
    } else {
      TZipReadEvents events;
      events.OnWarning = [this](int id) { ReportZipMessage(id); };
      events.OnNewName = OnNewName;
      failure = ReadZipDirectory(input, entries_, zipComment_, events);
    }
    // This failure goes through ReportZipMessage (message box, OnMessage); the others only set
    // ErrCode and Message quietly.
    if (failure == kZipSpannedFirstPiece) {
      ReportZipMessage(failure);
    } else if (failure != 0) {
      ErrCode = failure;
      Message = ZipMessageText(failure);
    }
  } catch (const std::bad_alloc&) {
    failure = kZipNoMemory;
    ReportZipMessage(kZipNoMemory);
  } catch (const std::exception& e) {
    failure = kZipUnknownListError;
    ReportZipMessage(kZipUnknownListError, e.what());
  }
  // Any failure, exceptions included, empties ZipFileName, so EntryCount reads 0.
  if (failure != 0) zipFileName_.clear();
  if (OnDirUpdate) OnDirUpdate();
}

void TZipMaster::ReportZipMessage(int id, const std::string& extra) {
  Message = ZipMessageText(id);
  // Only the first "%s" is replaced: text "Cannot open %s" with extra "a.zip" gives "Cannot open
  // a.zip"; a text without "%s" gets extra appended.
  if (const size_t at = Message.find("%s"); at != std::string::npos)
    Message.replace(at, 2, extra);
  else
    Message += extra;
  ErrCode = id;
  if (!Unattended && ShowMessageBox) ShowMessageBox(Message);
  if (OnMessage) OnMessage(ErrCode, Message);
}

// ---- libraries --------------------------------------------------------------

bool TZipMaster::IsLoaded(TZipLibraryKind kind) {
  return kind == TZipLibraryKind::Zip ? loadedZip : loadedUnzip;
}

bool TZipMaster::LoadLibrary(TZipLibraryKind kind) {
  const bool zip = kind == TZipLibraryKind::Zip;
  // A set LibraryProbe replaces the built-in check entirely.
  const bool works =
      LibraryProbe ? LibraryProbe(kind) : (zip ? ziplib::CanZip() : ziplib::CanUnzip());
  (zip ? loadedZip : loadedUnzip) = works;
  if (!works)
    ReportZipMessage(zip ? kZipDllNotFound : kUnzDllNotFound);
  else if (Verbose)
    ReportZipMessage(zip ? kZipDllLoaded : kUnzDllLoaded);
  return works;
}

void TZipMaster::LoadZipLibrary() {
  LoadLibrary(TZipLibraryKind::Zip);
}
void TZipMaster::LoadUnzipLibrary() {
  LoadLibrary(TZipLibraryKind::Unzip);
}
void TZipMaster::UnloadZipLibrary() {
  loadedZip = false;
}
void TZipMaster::UnloadUnzipLibrary() {
  loadedUnzip = false;
}

// ---- operations -------------------------------------------------------------

bool TZipMaster::SelectMembers(std::vector<std::uint64_t>& indices, std::vector<std::string>& names,
                               std::uint64_t& memberCount) const {
  // The archive is listed afresh: the job must name members as they are now.
  TFileZipInput input;
  // Any outcome other than Opened, Missing included, fails the selection.
  if (input.Open(zipFileName_) != TFileZipInput::TOpenResult::Opened) return false;
  std::vector<ZipDirEntry> members;
  std::string comment;
  // No events are passed, so this listing raises neither warnings nor OnNewName.
  if (ReadZipDirectory(input, members, comment, {}) != 0) return false;
  memberCount = members.size();
  std::set<std::string> wanted;
  // Requests and member names are both compared as MemberKey values; duplicate requests collapse
  // into one key, while every member with a matching key is selected.
  for (int i = 0; i < FSpecArgs.Count(); ++i) wanted.insert(MemberKey(FSpecArgs.Strings(i)));
  for (std::uint64_t i = 0; i < members.size(); ++i) {
    if (wanted.count(MemberKey(members[i].FileName))) {
      indices.push_back(i);
      names.push_back(members[i].FileName);
    }
  }
  return true;
}

void TZipMaster::ExtractFromArchive() {
  ProcessedCount = 0;
  // ProcessedCount is reset before the busy check, so a nested call reports 0.
  if (unzipBusy_) return;
  BusyGuard busy(unzipBusy_);
  if (!IsRegularFile(zipFileName_)) {
    ReportZipMessage(kZipNoZipSpecified);
    return;
  }
  // A side that was not loaded is probed now and unloaded at the end, leaving the shared flag as
  // it was found.
  const bool wasLoaded = loadedUnzip;
  if (!wasLoaded && !LoadLibrary(TZipLibraryKind::Unzip)) return;
  std::vector<std::uint64_t> indices;
  std::vector<std::string> names;
  std::uint64_t memberCount = 0;
  if (SelectMembers(indices, names, memberCount) && !indices.empty()) {
    auto onBadCrc = [this](const std::string& forFile, std::uint32_t found,
                           std::uint32_t expected) {
      bool doExtract = true;
      // Without OnCRC32Error the damaged member is refused; a handler starts from doExtract true.
      if (!OnCRC32Error) return false;
      OnCRC32Error(forFile, found, expected, doExtract);
      return doExtract;
    };
    std::string error;
    ProcessedCount = ziplib::ExtractMembers(zipFileName_, memberCount, indices, names, ExtrBaseDir,
                                            onBadCrc, error);
    // A libzip error text replaces Message; ErrCode is left unchanged.
    if (!error.empty()) Message = error;
  }
  if (!wasLoaded) UnloadUnzipLibrary();
}

void TZipMaster::AddToArchive() {
  ProcessedCount = 0;
  if (zipBusy_) return;
  BusyGuard busy(zipBusy_);
  if (zipFileName_.empty()) {
    ReportZipMessage(kZipNoZipSpecified);
  } else if (FSpecArgs.Count() == 0) {
    ReportZipMessage(kZipNothingToZip);
  } else {
    const bool wasLoaded = loadedZip;
    if (wasLoaded || LoadLibrary(TZipLibraryKind::Zip)) {
      std::string error;
      ProcessedCount = ziplib::AddFiles(zipFileName_, Names(FSpecArgs), AddCompLevel, error);
      if (!error.empty()) Message = error;
      if (!wasLoaded) UnloadZipLibrary();
    }
  }
  // Runs on every path past the busy check, so the name lists are cleared even after a reported
  // error.
  AfterChange();
}

void TZipMaster::DeleteFromArchive() {
  ProcessedCount = 0;
  if (zipBusy_) return;
  BusyGuard busy(zipBusy_);
  if (FSpecArgs.Count() == 0) {
    ReportZipMessage(kZipNothingToDelete);
  } else if (!IsRegularFile(zipFileName_)) {
    ReportZipMessage(kZipNoZipSpecified);
  } else {
    const bool wasLoaded = loadedZip;
    if (wasLoaded || LoadLibrary(TZipLibraryKind::Zip)) {
      std::vector<std::uint64_t> indices;
      std::vector<std::string> names;
      std::uint64_t memberCount = 0;
      if (SelectMembers(indices, names, memberCount) && !indices.empty()) {
        std::string error;
        ProcessedCount = ziplib::DeleteMembers(zipFileName_, memberCount, indices, error);
        if (!error.empty()) Message = error;
      }
      if (!wasLoaded) UnloadZipLibrary();
    }
  }
  AfterChange();
}

void TZipMaster::AfterChange() {
  FSpecArgs.Clear();
  FSpecArgsExcl.Clear();
  // Listing again through SetZipFileName fires OnDirUpdate and OnNewName for the changed
  // directory.
  if (ProcessedCount > 0) SetZipFileName(zipFileName_);
}

}  // namespace zk
