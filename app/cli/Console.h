#pragma once

#include <string>
#include <vector>

#include "cli/ConsoleDesktop.h"
#include "shell/MainForm.h"

namespace zk {

// Exit statuses of the console program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// The console's commands on one main window. Relative paths in commands are
// taken from the directory the program was started in.
class TConsole {
 public:
  TConsole(TForm1& form, TConsoleDesktop& desktop, std::string launchDir)
      : form_(form), desktop_(desktop), launchDir_(std::move(launchDir)) {}

  // Runs one command (its words); returns an exit status.
  int Run(const std::vector<std::string>& words);
  // Whether "quit" (or an ending of the program) was asked for.
  bool Quitting() const { return desktop_.Terminated(); }
  // The absolute form of a path given on the command line.
  std::string Absolute(const std::string& path) const;

  // The text of "help".
  static const char* HelpText();

 private:
  int Status();
  int Tree(const std::vector<std::string>& args);
  int Select(const std::vector<std::string>& args);
  int Play(const std::vector<std::string>& args);
  int Emulator(const std::vector<std::string>& args);
  int Options(const std::vector<std::string>& args);
  int Repair(const std::vector<std::string>& args);
  int Drop(const std::vector<std::string>& args);
  int NewTree(const std::vector<std::string>& args);
  int Usage(const std::string& message) const;
  // Runs a command handler of the main window; false when it failed (its
  // error shown).
  bool Handle(void (TForm1::*handler)());

  TForm1& form_;
  TConsoleDesktop& desktop_;
  std::string launchDir_;
};

// Splits a command line into words: blanks separate, '...' and "..." quote,
// a backslash escapes the next character.
std::vector<std::string> SplitCommandLine(const std::string& line);

}  // namespace zk
