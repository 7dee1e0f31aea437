#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "util/StringList.h"
#include "zip/ZipDirEntry.h"

namespace zk {

enum class TZipLibraryKind { Zip, Unzip };

// The one component through which the program touches zip archives.
//
// Listing: SetZipFileName reads the archive's central directory with the
// program's own reader. Afterwards Entries holds the members, or ErrCode and
// Message say why the archive cannot be read and ZipFileName is empty again
// (EntryCount 0). A path naming no file lists nothing and reports nothing.
// Warnings (10203, 10204) set ErrCode while the members are still listed.
// The component only ever sets ErrCode; its callers clear it.
//
// Changing: ExtractFromArchive, AddToArchive and DeleteFromArchive work on
// ZipFileName with the names in FSpecArgs, through libzip. ProcessedCount is
// 0 exactly when nothing was processed; a failed job leaves the archive as it
// was.
class TZipMaster {
 public:
  TZipMaster() = default;
  TZipMaster(const TZipMaster&) = delete;
  TZipMaster& operator=(const TZipMaster&) = delete;

  // Stores the path and reads its directory.
  void SetZipFileName(const std::string& path);
  const std::string& ZipFileName() const { return zipFileName_; }
  // The members of the last directory read, in central-directory order.
  const std::vector<ZipDirEntry>& Entries() const { return entries_; }
  // 0 when ZipFileName is empty, else the number of Entries.
  int EntryCount() const;
  // The archive comment of the last directory read.
  const std::string& ZipComment() const { return zipComment_; }

  // Member names (extract, delete: "\" or "/", any letter case) or file names
  // in the current directory (add) of the next operation.
  TStrings FSpecArgs;
  TStrings FSpecArgsExcl;
  int ProcessedCount = 0;
  int ErrCode = 0;
  std::string Message;
  int AddCompLevel = 9;
  std::string ExtrBaseDir;  // empty: the current directory
  bool Unattended = false;  // true: no message boxes of the component's own
  bool Verbose = false;
  bool Trace = false;
  std::string DLLDirectory;

  // Raised when an extracted member's data does not match its CRC; setting
  // doExtract to false keeps the member from being written. Without a
  // handler a damaged member is not written.
  std::function<void(const std::string& forFile, std::uint32_t foundCrc, std::uint32_t expectedCrc,
                     bool& doExtract)>
      OnCRC32Error;
  std::function<void(int errCode, const std::string& message)> OnMessage;
  std::function<void()> OnDirUpdate;
  std::function<void(int seqNo, const ZipDirEntry& entry)> OnNewName;

  // Writes the named members into ExtrBaseDir (the current directory) under
  // their bare names, never over an existing file. 10102 when ZipFileName
  // names no file.
  void ExtractFromArchive();
  // Stores the named files under their bare names at AddCompLevel, creating
  // the archive when missing. 10102 without ZipFileName, 10301 without names.
  void AddToArchive();
  // Removes the named members. 10401 without names, else 10102 when
  // ZipFileName names no file.
  void DeleteFromArchive();

  // Check that the zip (add, delete) or unzip (extract) side works. Failure
  // reports 10604 or 10704. Loaded state is shared by every instance.
  void LoadZipLibrary();
  void LoadUnzipLibrary();
  // Forget a loaded side; the next operation checks it again.
  static void UnloadZipLibrary();
  static void UnloadUnzipLibrary();
  static bool IsLoaded(TZipLibraryKind kind);

  // Message id -> Message and ErrCode, extra standing for the text's "%s" or
  // else appended; shows it through ShowMessageBox unless Unattended; then
  // raises OnMessage.
  void ReportZipMessage(int id, const std::string& extra = {});

  // Process-wide: the application's plain message box with an OK button.
  static inline std::function<void(const std::string& text)> ShowMessageBox;
  // Process-wide: the check behind Load*Library (replaceable in tests).
  static inline std::function<bool(TZipLibraryKind kind)> LibraryProbe;

 private:
  void ReadDirectory();
  // Directory positions and names of the members FSpecArgs names; the
  // archive's member count in memberCount. False when it cannot be listed.
  bool SelectMembers(std::vector<std::uint64_t>& indices, std::vector<std::string>& names,
                     std::uint64_t& memberCount) const;
  bool LoadLibrary(TZipLibraryKind kind);
  void AfterChange();

  std::string zipFileName_;
  std::vector<ZipDirEntry> entries_;
  std::string zipComment_;
  bool zipBusy_ = false;
  bool unzipBusy_ = false;
};

}  // namespace zk
