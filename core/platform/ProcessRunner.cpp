#include "platform/ProcessRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace zk {
namespace {

// Programs started without waiting, reaped once they have ended.
std::vector<pid_t>& Unwaited() {
  static std::vector<pid_t> pids;
  return pids;
}

void ReapUnwaited() {
  auto& pids = Unwaited();
  std::erase_if(pids, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

// Frees the spawn attributes however the start ends.
struct FileActions {
  posix_spawn_file_actions_t Actions;
  FileActions() { posix_spawn_file_actions_init(&Actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&Actions); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
};

}  // namespace

int RunAndWait(const std::vector<std::string>& argv, TWaitMode wait, TWindowMode /*window*/,
               const TRunOptions& options) {
  ReapUnwaited();
  if (argv.empty() || argv[0].empty()) return kNotRun;
  FileActions actions;
  if (!options.StdoutFile.empty() &&
      posix_spawn_file_actions_addopen(&actions.Actions, STDOUT_FILENO, options.StdoutFile.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644) != 0)
    return kNotRun;
  if (!options.StderrFile.empty() &&
      posix_spawn_file_actions_addopen(&actions.Actions, STDERR_FILENO, options.StderrFile.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644) != 0)
    return kNotRun;
  if (!options.WorkingDir.empty() &&
      posix_spawn_file_actions_addchdir_np(&actions.Actions, options.WorkingDir.c_str()) != 0)
    return kNotRun;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &actions.Actions, nullptr, args.data(), environ) != 0)
    return kNotRun;
  int result = kNotRun;
  if (wait == TWaitMode::Wait) {
    int status = 0;
    pid_t done = 0;
    if (OnWaitForProcess) {
      // Polled, so that the application keeps answering while it waits.
      while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 || (done < 0 && errno == EINTR)) {
        OnWaitForProcess();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    } else {
      while ((done = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
      }
    }
    if (done == pid) {
      if (WIFEXITED(status))
        result = WEXITSTATUS(status);
      else if (WIFSIGNALED(status))
        result = 128 + WTERMSIG(status);
    }
  } else {
    Unwaited().push_back(pid);
  }
  if (OnRestoreMainWindow) OnRestoreMainWindow();
  return result;
}

}  // namespace zk
