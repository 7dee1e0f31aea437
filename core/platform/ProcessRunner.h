#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zk {

enum class TWaitMode { Wait, NoWait };
// Kept for the callers' intent; Linux programs have no console window to
// minimise.
enum class TWindowMode { Normal, Minimized };

// Returned when a process was not started or not waited for.
inline constexpr int kNotRun = -10000;

struct TRunOptions {
  std::string StdoutFile;  // receives standard output (created or truncated)
  std::string StderrFile;  // receives standard error (empty: the program's own)
  std::string WorkingDir;  // empty: the program's current directory
};

// Starts argv[0] (looked up in PATH when it has no "/") with argv as its
// arguments, directly, without a shell, in the program's own environment.
// With TWaitMode::Wait it waits without limit and returns the exit code (128
// + the signal number for a process ended by a signal); otherwise, and when
// the process could not be started, kNotRun. While it waits it raises
// OnWaitForProcess. When the process was started, OnRestoreMainWindow is
// then raised.
int RunAndWait(const std::vector<std::string>& argv, TWaitMode wait, TWindowMode window,
               const TRunOptions& options = {});

// A program started with its standard output into a pipe, read by the
// caller while the program writes.
struct TPipedProcess {
  int Pid = -1;
  int OutputFd = -1;  // the pipe's reading end
};

// Starts argv as RunAndWait does (options.StdoutFile is not used: standard
// output goes into the pipe). False when it could not be started.
bool StartWithOutputPipe(const std::vector<std::string>& argv, const TRunOptions& options,
                         TPipedProcess& process);

// Reads and drops whatever the program still writes, closes the pipe, waits
// without limit and returns the exit code as RunAndWait does (raising
// OnWaitForProcess meanwhile); then raises OnRestoreMainWindow.
int FinishPiped(TPipedProcess& process);

// Process-wide, set by the application: brings its main window back to the
// front after a started program.
inline std::function<void()> OnRestoreMainWindow;
// Process-wide, set by a window program: called about every 10 ms while
// RunAndWait waits for a process, so that its windows keep repainting and
// answering the desktop. Unset, the wait simply blocks.
inline std::function<void()> OnWaitForProcess;

}  // namespace zk
