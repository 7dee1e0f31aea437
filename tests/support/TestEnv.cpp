/*
 * Keeps test processes apart on POSIX. ScratchRoot makes one directory per process under the gtest
 * temporary directory on first use and removes it when the process ends, and a static initializer
 * makes that directory the current one before main. ScopedHome records HOME and the XDG variables,
 * then points HOME at a fresh subdirectory and unsets the XDG ones; its destructor restores them.
 * FakeEmulator writes a shell script that logs each call and replies from per-option answer files
 * written by Answer. OptionFile and the script's tr map an option to the same file name.
 */
#include "TestEnv.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zktest {
namespace {

namespace fs = std::filesystem;
const char* const kVariables[] = {"HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};

// A file name for an option: "/?" and "-help" become "_q" and "-help".
std::string OptionFile(const std::string& option) {
  std::string name;
  // Each '/' and '?' becomes '_', just as the script's tr '/?' '__' does, so "/?" gives "__" on
  // both sides.
  for (char c : option) name += (c == '/' || c == '?') ? '_' : c;
  return name;
}

// Removes the scratch root when the process ends.
struct ScratchRootOwner {
  std::string Dir;
  ~ScratchRootOwner() {
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
};

}  // namespace

const std::string& ScratchRoot() {
  // A function-local static is built on the first call only, and its destructor removes the tree
  // when the process exits.
  static const ScratchRootOwner root = [] {
    ScratchRootOwner owner;
    // The process id in the name keeps parallel test processes apart. remove_all then clears
    // anything left by an earlier process that had the same id.
    owner.Dir = (fs::path(testing::TempDir()) / ("zk-" + std::to_string(getpid()))).string();
    fs::remove_all(owner.Dir);
    fs::create_directories(owner.Dir);
    return owner;
  }();
  return root.Dir;
}

namespace {
// Every test process starts in its own scratch directory, so that a file
// written relative to the current directory is never shared either.
const bool kStartsInScratchRoot = [] {
  // This runs during static initialization, and calling ScratchRoot here is also what creates the
  // directory.
  fs::current_path(ScratchRoot());
  return true;
}();
}  // namespace

ScopedHome::ScopedHome(const std::string& name) {
  dir_ = (fs::path(ScratchRoot()) / name).string();
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  // Each variable's state is recorded before anything changes: those that are set go into saved_
  // with their values, and those that are absent go into unset_. The destructor can then restore
  // exactly the earlier state, including unsetting those that were absent.
  for (const char* var : kVariables) {
    if (const char* old = std::getenv(var))
      saved_.emplace_back(var, old);
    else
      unset_.push_back(var);
  }
  setenv("HOME", dir_.c_str(), 1);
  unsetenv("XDG_CACHE_HOME");
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");
}

ScopedHome::~ScopedHome() {
  for (const auto& [var, value] : saved_) setenv(var.c_str(), value.c_str(), 1);
  for (const std::string& var : unset_) unsetenv(var.c_str());
}

FakeEmulator::FakeEmulator(const std::string& dir, const std::string& fileName)
    : dir_(dir), path_(dir + fileName) {
  fs::create_directories(dir_ + "answers");
  std::ofstream script(path_);
  // dir_ is joined to names without a separator, so it must end in '/'. It is also embedded in
  // single quotes. calls.log gets only $1, while runs.log gets the working directory and all
  // arguments. With no .out file nothing is printed, and with no .status file the exit status is
  // 0.
  script
      << "#!/bin/sh\n"
      << "answers='" << dir_ << "answers'\n"
      << "option=$(printf '%s' \"$1\" | tr '/?' '__')\n"
      << "printf '%s\\n' \"$1\" >> \"$answers/calls.log\"\n"
      << "printf '%s|%s\\n' \"$PWD\" \"$*\" >> \"$answers/runs.log\"\n"
      << "[ -f \"$answers/$option.out\" ] && cat \"$answers/$option.out\"\n"
      << "if [ -f \"$answers/$option.status\" ]; then exit $(cat \"$answers/$option.status\"); fi\n"
      << "exit 0\n";
  script.close();
  // owner_all includes execute permission, so the script can be run by its path.
  fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

void FakeEmulator::Answer(const std::string& option, const std::string& output, int status) {
  const std::string base = dir_ + "answers/" + OptionFile(option);
  // The output is written byte for byte. The status is written as decimal text that the script
  // passes to exit.
  std::ofstream(base + ".out", std::ios::binary) << output;
  std::ofstream(base + ".status") << status;
}

std::vector<std::string> FakeEmulator::Calls() const {
  std::ifstream in(dir_ + "answers/calls.log");
  std::vector<std::string> calls;
  // If no run has happened yet, the log does not exist, getline fails at once, and the list is
  // empty.
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  return calls;
}

std::vector<std::string> FakeEmulator::Runs() const {
  std::ifstream in(dir_ + "answers/runs.log");
  std::vector<std::string> runs;
  for (std::string line; std::getline(in, line);) runs.push_back(line);
  return runs;
}

void FakeEmulator::RefuseOldOptions() {
  // Each refusal has its own message and its own nonzero status.
  Answer("/?", "Unknown system '/?'\n", 5);
  Answer("-listinfo", "Error: unknown option: -listinfo\n", 6);
}

}  // namespace zktest
