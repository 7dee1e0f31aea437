#include <filesystem>
#include <system_error>

#include "gamedb/GamesList.h"
#include "platform/ProcessRunner.h"
#include "util/TextCompare.h"
#include "util/TextFile.h"
#include "util/TextUtils.h"

namespace zk {

int TGamesList::RunEmulator(const std::string& option, const std::string& outputFile) {
  // Only the output file is read; what the emulator says on standard error
  // (refused options of newer releases) would only clutter the user's
  // terminal.
  return RunAndWait({MameExe, option}, TWaitMode::Wait, TWindowMode::Minimized,
                    TRunOptions{WorkDir + outputFile, "/dev/null", {}});
}

void TGamesList::DeleteWorkFiles(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    std::error_code ec;
    std::filesystem::remove(WorkDir + name, ec);
  }
}

bool TGamesList::ReadMameVersion() {
  struct Cleanup {
    TGamesList* Games;
    ~Cleanup() { Games->DeleteWorkFiles({"temp.bat", "temp.txt"}); }
  } cleanup{this};

  std::error_code ec;
  if (MameExe.empty() || !std::filesystem::is_regular_file(MameExe, ec)) return false;
  if (FoldCase(ExtractName(MameExe)) == "mame32.exe") return false;
  // Emulators since the early 2000s refuse "/?" and answer "-help" instead.
  if (RunEmulator("/?", "temp.txt") != 0 && RunEmulator("-help", "temp.txt") != 0) return false;
  ReportStatus("Getting mame version...");
  WorkList.Clear();
  LoadFromFile(WorkList, WorkDir + "temp.txt");
  MameVersion = CompactSpaces(BeforeFirst(WorkList.Strings(0), '-'));
  MameDir = MameExe.substr(0, MameExe.find_last_of("\\/:") + 1);
  return true;
}

}  // namespace zk
