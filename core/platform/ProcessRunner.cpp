/*
 * Starts external programs with posix_spawnp, directly and without a shell, in one of three ways:
 * waiting for the exit code, leaving the program to run, or sending its standard output into a
 * pipe that the caller reads. Each start collects redirections and a working directory in a
 * FileActions, and builds a null-ended array of pointers into the caller's argument strings.
 * WaitFor turns a waitpid status into one int, polling and raising OnWaitForProcess when that hook
 * is set. Programs that are not waited for go into a process-wide list, and each later start reaps
 * the finished ones. A StartWithOutputPipe that succeeds needs a later FinishPiped, which drains
 * and closes the pipe and then waits.
 */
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
  // waitpid returns the pid once the program has been reaped and -1 on an error such as ECHILD, so
  // both drop the entry; 0 means it still runs, and it stays.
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

// Waits for pid without limit: its exit code, 128 + the signal number for
// a process ended by a signal, kNotRun when it cannot be waited for.
int WaitFor(pid_t pid) {
  int status = 0;
  pid_t done = 0;
  if (OnWaitForProcess) {
    // Polled, so that the application keeps answering while it waits.
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 || (done < 0 && errno == EINTR)) {
      OnWaitForProcess();
      // The 10 ms sleep holds the polling to about a hundred calls of the hook per second.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  } else {
    while ((done = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
  }
  // Reached with -1 after any error other than EINTR, for instance when the child was already
  // reaped elsewhere.
  if (done != pid) return kNotRun;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A program killed by signal 9, for example, gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return kNotRun;
}

}  // namespace

bool StartWithOutputPipe(const std::vector<std::string>& argv, const TRunOptions& options,
                         TPipedProcess& process) {
  ReapUnwaited();
  if (argv.empty() || argv[0].empty()) return false;
  int fds[2];
  // O_CLOEXEC on both ends keeps the new process from inheriting them as extra descriptors.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  FileActions actions;
  // dup2 leaves the program's standard output open across exec; both pipe
  // ends themselves close there.
  bool ready = posix_spawn_file_actions_adddup2(&actions.Actions, fds[1], STDOUT_FILENO) == 0;
  // Each step runs only while the ones before it succeeded; a failed step also skips the spawn,
  // and the read end is closed below.
  if (ready && !options.StderrFile.empty())
    ready = posix_spawn_file_actions_addopen(&actions.Actions, STDERR_FILENO,
                                             options.StderrFile.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644) == 0;
  if (ready && !options.WorkingDir.empty())
    ready = posix_spawn_file_actions_addchdir_np(&actions.Actions, options.WorkingDir.c_str()) == 0;
  std::vector<char*> args;
  // posix_spawnp takes non-const char pointers; these point into argv's strings, which outlive the
  // call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (ready)
    ready = posix_spawnp(&pid, args[0], &actions.Actions, nullptr, args.data(), environ) == 0;
  ::close(fds[1]);
  if (!ready) {
    ::close(fds[0]);
    return false;
  }
  process.Pid = pid;
  process.OutputFd = fds[0];
  return true;
}

int FinishPiped(TPipedProcess& process) {
  if (process.OutputFd >= 0) {
    char buffer[1 << 16];
    for (;;) {
      const ssize_t n = ::read(process.OutputFd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      // 0 is end-of-file after every writer has closed; any other error also ends the draining.
      if (n <= 0) break;
      // The hook runs once for each chunk read, not on a timer, while the read blocks.
      if (OnWaitForProcess) OnWaitForProcess();
    }
    ::close(process.OutputFd);
    process.OutputFd = -1;
  }
  // Resetting Pid to -1 makes a second call return kNotRun without waiting.
  const int result = process.Pid > 0 ? WaitFor(process.Pid) : kNotRun;
  process.Pid = -1;
  if (OnRestoreMainWindow) OnRestoreMainWindow();
  return result;
}

int RunAndWait(const std::vector<std::string>& argv, TWaitMode wait, TWindowMode /*window*/,
               const TRunOptions& options) {
  ReapUnwaited();
  // An empty argv returns before anything is spawned, so OnRestoreMainWindow is not raised.
  if (argv.empty() || argv[0].empty()) return kNotRun;
  FileActions actions;
  // These calls only record the redirections; the new process opens the files when it is spawned.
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
    result = WaitFor(pid);
  } else {
    // With NoWait the result stays kNotRun, and a later start reaps the program.
    Unwaited().push_back(pid);
  }
  if (OnRestoreMainWindow) OnRestoreMainWindow();
  return result;
}

}  // namespace zk
