#pragma once

#include <string>
#include <vector>

// Test isolation: a private HOME and XDG directories, and fake emulators.
namespace zktest {

// This test process's own scratch directory (under the test temporary
// directory, named after the process id, removed when the process ends), so
// that tests running in parallel never share files.
const std::string& ScratchRoot();

// Points HOME and the XDG_* variables into a fresh directory for the life of
// the object, and restores them afterwards.
class ScopedHome {
 public:
  explicit ScopedHome(const std::string& name);
  ~ScopedHome();
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
  std::vector<std::pair<std::string, std::string>> saved_;
  std::vector<std::string> unset_;
};

// A shell script standing in for the emulator. For each option it answers
// with the text and exit status the test sets (unknown options: no output,
// status 0), and it records its arguments, one call per line.
class FakeEmulator {
 public:
  // Creates the script as dir + fileName.
  FakeEmulator(const std::string& dir, const std::string& fileName = "mame");
  const std::string& Path() const { return path_; }
  void Answer(const std::string& option, const std::string& output, int status = 0);
  // The option of every run so far.
  std::vector<std::string> Calls() const;
  // Every run so far as "working directory|arguments".
  std::vector<std::string> Runs() const;
  // Answers like emulators since the early 2000s: "/?" and -listinfo refused.
  void RefuseOldOptions();

 private:
  std::string dir_;
  std::string path_;
};

}  // namespace zktest
