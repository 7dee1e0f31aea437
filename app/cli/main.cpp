// zelkovane-cli: the rom manager without windows. One process is one run of
// the main window: the start sequence, then one command or the commands read
// from standard input.
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/Console.h"
#include "cli/ConsoleDesktop.h"
#include "shell/MainForm.h"

namespace {

const char* const kUsage =
    "Usage: zelkovane-cli [--yes|--no] [--emulator PATH] [COMMAND [ARG...]]\n"
    "Runs the start sequence, then COMMAND, or else the commands read from\n"
    "standard input, one per line, until its end or \"quit\".\n"
    "  --yes            answer Yes/OK to every confirmation\n"
    "  --no             answer No/Cancel to every confirmation\n"
    "  --emulator PATH  the emulator chooser's answer the first time it opens\n"
    "  --help           this text and the commands\n";

struct TArguments {
  zk::TConfirmMode Mode = zk::TConfirmMode::Ask;
  std::optional<std::string> Emulator;
  std::vector<std::string> Command;
};

// False, with a message, on a usage error.
bool ParseArguments(int argc, char** argv, TArguments& parsed, bool& help) {
  bool yes = false, no = false;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--yes") {
      yes = true;
    } else if (arg == "--no") {
      no = true;
    } else if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--emulator" || arg.rfind("--emulator=", 0) == 0) {
      if (arg == "--emulator") {
        if (++i == argc) {
          std::cerr << "zelkovane-cli: --emulator needs a PATH\n";
          return false;
        }
        parsed.Emulator = argv[i];
      } else {
        parsed.Emulator = arg.substr(std::string("--emulator=").size());
      }
    } else if (arg == "--") {
      ++i;
      break;
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::cerr << "zelkovane-cli: unknown option " << arg << "\n";
      return false;
    } else {
      break;
    }
  }
  if (yes && no) {
    std::cerr << "zelkovane-cli: --yes and --no exclude each other\n";
    return false;
  }
  parsed.Mode = yes ? zk::TConfirmMode::Yes : no ? zk::TConfirmMode::No : zk::TConfirmMode::Ask;
  parsed.Command.assign(argv + i, argv + argc);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(true);
  TArguments args;
  bool help = false;
  if (!ParseArguments(argc, argv, args, help)) {
    std::cerr << kUsage;
    return zk::kExitUsage;
  }
  if (help) {
    std::cout << kUsage << "\n" << zk::TConsole::HelpText();
    return zk::kExitOk;
  }
  // Relative paths are the user's, from where the program was started; the
  // program then works in its own directory.
  const std::string launchDir = std::filesystem::current_path().string();

  zk::TConsoleDesktop desktop(args.Mode);
  std::unique_ptr<zk::TForm1> form;
  try {
    form = std::make_unique<zk::TForm1>(desktop);
  } catch (const std::exception& error) {
    std::cerr << "zelkovane-cli: " << error.what() << std::endl;
    return zk::kExitFailed;
  }
  zk::TConsole console(*form, desktop, launchDir);
  if (args.Emulator) desktop.SetFileAnswer(console.Absolute(*args.Emulator));

  form->FormShow();
  if (desktop.Terminated()) {
    if (!form->StartError.empty()) std::cerr << "zelkovane-cli: " << form->StartError << std::endl;
    return zk::kExitFailed;
  }

  int status = zk::kExitOk;
  if (!args.Command.empty()) {
    status = console.Run(args.Command);
  } else {
    const bool terminal = ::isatty(STDIN_FILENO);
    std::string line;
    while (!console.Quitting()) {
      if (terminal) std::cout << "zelkovane> " << std::flush;
      if (!std::getline(std::cin, line)) break;
      const std::vector<std::string> words = zk::SplitCommandLine(line);
      if (words.empty() || words[0].front() == '#') continue;
      if (const int result = console.Run(words); result > status) status = result;
    }
  }
  // A start abandoned in the emulator chooser and never completed since.
  if (form->FirstShow && status == zk::kExitOk) status = zk::kExitFailed;
#if !defined(__SANITIZE_ADDRESS__)
  // Everything the program writes is on disk by now (files are written
  // whole and renamed at once); what remains is freeing a model of some
  // 1.5 million objects one by one, a sixth of a start's time. The process
  // ends without it. (The sanitizer build takes the full teardown, so that
  // leak checks still see every object freed.)
  std::cout.flush();
  std::cerr.flush();
  std::_Exit(status);
#endif
  return status;
}
