/*
 * Turns the words of one console command into calls on the main window and its console desktop,
 * and reports each command as an exit status. Run picks a command by its first word. Most commands
 * call a main-window handler through Handle, which runs it under the form's Perform, and some
 * first load a script or an answer into the desktop so that the dialog the handler opens is
 * answered without a user. Success is judged after the handler returns: by Perform's result, by
 * the desktop's problem count staying the same, by a pending answer having been taken, or by state
 * the handler left on the form. SplitCommandLine turns a line of standard input into the words Run
 * takes.
 */
#include "cli/Console.h"

#include <filesystem>
#include <iostream>

#include "gamedb/GamesList.h"
#include "util/TextCompare.h"
#include "util/TextUtils.h"

namespace zk {
namespace {

// The position of a name here is the value Tree stores in CBFilterDest, so reordering the names
// changes which filter a word selects.
const char* const kFilters[] = {"all", "available", "missing"};
// The position of a name is the value NewTree stores in CbFilterSrc.
const char* const kSrcFilters[] = {"all", "new"};

// The child of parent (a root when parent is null) whose game, member or
// rom is named name; none when there is none.
TTreeNode* FindChild(const TTreeView& tree, const TTreeNode* parent, const std::string& name) {
  // With a null parent the roots are searched; otherwise only the direct children of parent, never
  // deeper nodes.
  const std::vector<TTreeNode*>& nodes = parent ? parent->Children : tree.Roots();
  for (TTreeNode* node : nodes) {
    // The level decides how a node is named: the casts assume a TGame at level 0 and a TClone at
    // level 1, and rom nodes deeper down are matched by their displayed text.
    const int level = node->Level();
    const std::string& nodeName = level == 0   ? static_cast<const TGame*>(node->Object)->Name
                                  : level == 1 ? static_cast<const TClone*>(node->Object)->Name
                                               : node->Text;
    // The first match is returned, so a later node with the same name is never reached.
    if (SameText(nodeName, name)) return node;
  }
  return nullptr;
}

}  // namespace

// Printed by the "help" command and, after the usage text, by main for --help.
const char* TConsole::HelpText() {
  return "Commands:\n"
         "  status                      the emulator, the database's counts and the sets'\n"
         "                              availability\n"
         "  tree [all|available|missing]\n"
         "                              the \"Mame roms\" tree (refilled with that filter)\n"
         "  select SET[/MEMBER[/ROM]]   selects a node and prints the status bar\n"
         "  refresh                     rescans the rom directories without their caches\n"
         "  play [NAME]                 starts the emulator on a set or member game\n"
         "  emulator PATH               changes the emulator executable\n"
         "  options show                the rom directories of the settings\n"
         "  options set [DIR...]        sets the rom directories and rescans\n"
         "  options mame.cfg            takes the rom directories from the emulator's\n"
         "                              configuration and rescans\n"
         "  repair [--delete-roms] [--delete-files]\n"
         "                              audits the rom directories with those options,\n"
         "                              prints the report and repairs after \"Repair ?\"\n"
         "  drop PATH...                drops files on the drop zone: the \".zip\" ones\n"
         "                              join it (others are ignored), then every archive\n"
         "                              dropped since the last clear is read again\n"
         "  newtree [all|new]           the \"New roms\" tree (refilled with that filter)\n"
         "  report                      the new-roms report: its path and its lines\n"
         "  merge                       copies the new roms into the rom directories\n"
         "                              (a confirmation)\n"
         "  clear                       empties the drop zone, the new roms and their\n"
         "                              report\n"
         "  about                       about the program\n"
         "  help                        this text\n"
         "  quit                        ends the program\n";
}

std::string TConsole::Absolute(const std::string& path) const {
  // An empty path is returned empty, and an absolute one exactly as given.
  if (path.empty()) return path;
  const std::filesystem::path p(path);
  if (p.is_absolute()) return path;
  // A relative path is joined to the launch directory and normalized lexically, without touching
  // the disk: with launchDir_ "/a/b" and path "../c" the result is "/a/c".
  return (std::filesystem::path(launchDir_) / p).lexically_normal().string();
}

bool TConsole::Handle(void (TForm1::*handler)()) {
  // The lambda calls the member handler on form_, and Perform's result is the command's success.
  return form_.Perform([this, handler] { (form_.*handler)(); });
}

int TConsole::Usage(const std::string& message) const {
  std::cerr << "zelkovane-cli: " << message << " (try \"help\")" << std::endl;
  // Returning kExitUsage lets every command return Usage(...) directly.
  return kExitUsage;
}

int TConsole::Run(const std::vector<std::string>& words) {
  // An empty line's words are a success that does nothing.
  if (words.empty()) return kExitOk;
  const std::string& command = words[0];
  const std::vector<std::string> args(words.begin() + 1, words.end());
  // Maps a handler's success to kExitOk, its failure to kExitFailed.
  auto status = [](bool ok) { return ok ? kExitOk : kExitFailed; };
  // Commands that take no arguments match only when none are given; given any, they fall through
  // to the usage error at the end, as unknown words do.
  const bool noArgs = args.empty();

  if (command == "status" && noArgs) return Status();
  if (command == "tree") return Tree(args);
  if (command == "select") return Select(args);
  if (command == "refresh" && noArgs) return status(Handle(&TForm1::ReloadToolClick));
  if (command == "play") return Play(args);
  if (command == "emulator") return Emulator(args);
  if (command == "options") return Options(args);
  if (command == "repair") return Repair(args);
  if (command == "drop") return Drop(args);
  if (command == "newtree") return NewTree(args);
  if (command == "report" && noArgs) return status(Handle(&TForm1::ReportToolClick));
  if (command == "merge" && noArgs) {
    // A member that could not be copied is a failure of the command too.
    const int problems = desktop_.Problems();
    // The count is taken before the handler so that any error or warning box it shows makes the
    // command fail even when Handle returns true.
    return status(Handle(&TForm1::MergeToolClick) && desktop_.Problems() == problems);
  }
  if (command == "clear" && noArgs) return status(Handle(&TForm1::ClearToolClick));
  if (command == "about" && noArgs) return status(Handle(&TForm1::About2Click));
  if (command == "help" && noArgs) {
    std::cout << HelpText() << std::flush;
    return kExitOk;
  }
  if (command == "quit" && noArgs) return status(Handle(&TForm1::Quit1Click));
  // With arguments the message ends in " ...": "refresh x" is reported as cannot understand
  // "refresh ...".
  return Usage("cannot understand \"" + command + (args.empty() ? "" : " ...") + "\"");
}

int TConsole::Status() {
  int complete = 0, partly = 0, missing = 0;
  const TGamesList& games = *form_.Games;
  // Each game lands in exactly one count, Complete taking precedence over SomeAvailable, so the
  // three counts add up to games.Count().
  for (int i = 0; i < games.Count(); ++i) {
    const TGame* game = games.Objects(i);
    if (game->Complete)
      ++complete;
    else if (game->SomeAvailable)
      ++partly;
    else
      ++missing;
  }
  const TStatistics& s = form_.Statistics;
  std::cout << "Mame.exe : " << s.MameExe << "\n"
            << "Version : " << s.Version << "\n"
            << "Sets : " << s.Sets << "\n"
            << "Clones : " << s.Clones << "\n"
            << "Roms : " << s.Roms << "\n"
            << "Complete : " << complete << "\n"
            << "Partly available : " << partly << "\n"
            << "Missing : " << missing << std::endl;
  return kExitOk;
}

// With no argument the tree is dumped as it stands; with one, the filter's index is stored on the
// form and its change handler refills the tree before the dump.
int TConsole::Tree(const std::vector<std::string>& args) {
  if (args.size() > 1) return Usage("tree takes one filter at most");
  if (args.size() == 1) {
    int index = -1;
    for (int i = 0; i < 3; ++i)
      if (SameText(args[0], kFilters[i])) index = i;
    if (index < 0) return Usage("unknown filter \"" + args[0] + "\"");
    form_.CBFilterDest = index;
    // A failed refill prints no tree.
    if (!Handle(&TForm1::CBFilterDestChange)) return kExitFailed;
  }
  std::cout << desktop_.MameTree().Dump() << std::flush;
  return kExitOk;
}

// The argument is split at slashes into at most three names and walked down from the roots:
// "a/b/c" finds set a, then its member b, then that member's rom c.
int TConsole::Select(const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage("select takes SET[/MEMBER[/ROM]]");
  TMemoryTreeView& tree = desktop_.MameTree();
  TTreeNode* node = nullptr;
  std::string rest = args[0];
  // The walk stops once nothing is left: "a/" leaves an empty rest after "a" and selects the set
  // node.
  for (int level = 0; level < 3 && !rest.empty(); ++level) {
    // At the third level no slash is searched, so "a/b/c/d" looks up the rom named "c/d" under
    // member b.
    const size_t slash = level < 2 ? rest.find('/') : std::string::npos;
    const std::string name = rest.substr(0, slash);
    rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
    node = FindChild(tree, node, name);
    if (!node) {
      std::cerr << "No node \"" << args[0] << "\" in the \"Mame roms\" tree" << std::endl;
      return kExitFailed;
    }
  }
  // TreeViewChange is called after Select so that the form fills StatusPanels from the new node;
  // the first three panels are then printed one per line.
  tree.Select(node);
  form_.TreeViewChange(node);
  for (int i = 0; i < 3; ++i) std::cout << form_.StatusPanels[static_cast<size_t>(i)] << "\n";
  std::cout << std::flush;
  return kExitOk;
}

// Without a name the node already selected is played.
int TConsole::Play(const std::vector<std::string>& args) {
  if (args.size() > 1) return Usage("play takes one game name at most");
  if (args.size() == 1) {
    TMemoryTreeView& tree = desktop_.MameTree();
    // A name is looked up among the sets first, then among the members of each set in root order;
    // rom nodes are never searched.
    TTreeNode* node = FindChild(tree, nullptr, args[0]);
    for (size_t i = 0; !node && i < tree.Roots().size(); ++i)
      node = FindChild(tree, tree.Roots()[i], args[0]);
    if (!node) {
      std::cerr << "No set or member game \"" << args[0] << "\" in the \"Mame roms\" tree"
                << std::endl;
      return kExitFailed;
    }
    tree.Select(node);
    form_.TreeViewChange(node);
  }
  // The handler runs in both cases, whichever node is selected by then.
  return Handle(&TForm1::Play1Click) ? kExitOk : kExitFailed;
}

int TConsole::Emulator(const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage("emulator takes the path of an executable");
  // The path is made absolute and set as the chooser's answer before the handler opens the
  // chooser.
  const std::string path = Absolute(args[0]);
  desktop_.SetFileAnswer(path);
  const bool ok = Handle(&TForm1::Changemameexe1Click);
  // The answer is still pending when the handler never opened the chooser.
  const bool answered = !desktop_.FileAnswerPending();
  // The answer is cleared afterwards so that an untaken one cannot answer a later chooser.
  desktop_.SetFileAnswer(std::nullopt);
  // Success needs the handler to succeed, the answer to have been taken and the games list to name
  // exactly this path as its emulator.
  return ok && answered && form_.Games->MameExe == path ? kExitOk : kExitFailed;
}

int TConsole::Options(const std::vector<std::string>& args) {
  TOptionsScript script;
  if (args.size() == 1 && args[0] == "show") {
    script.Action = TOptionsScript::TAction::Show;
  } else if (!args.empty() && args[0] == "set") {
    script.Action = TOptionsScript::TAction::Set;
    for (size_t i = 1; i < args.size(); ++i) script.Dirs.push_back(Absolute(args[i]));
  } else if (args.size() == 1 && SameText(args[0], "mame.cfg")) {
    script.Action = TOptionsScript::TAction::MameCfg;
  } else {
    return Usage("options takes show, set DIR... or mame.cfg");
  }
  // The script must be in the desktop before the handler, because ShowOptions reads it when the
  // dialog is shown.
  desktop_.SetOptionsScript(std::move(script));
  if (!Handle(&TForm1::Options1Click)) return kExitFailed;
  // ShowOptions sets OptionsRefused when the dialog would not accept its OK.
  return desktop_.OptionsRefused() ? kExitFailed : kExitOk;
}

int TConsole::Repair(const std::vector<std::string>& args) {
  TAuditScript script;
  // Flags may come in any order and repeat; any other word is a usage error before anything runs.
  for (const std::string& arg : args) {
    if (arg == "--delete-roms")
      script.DeleteRoms = true;
    else if (arg == "--delete-files")
      script.DeleteFiles = true;
    else
      return Usage("repair takes --delete-roms and --delete-files");
  }
  desktop_.SetAuditScript(script);
  if (!Handle(&TForm1::RepairToolClick)) return kExitFailed;
  // Only an Incomplete result left on the form fails the command; any other value of LastRepair
  // counts as success.
  return form_.LastRepair == TRepairResult::Incomplete ? kExitFailed : kExitOk;
}

int TConsole::Drop(const std::vector<std::string>& args) {
  if (args.empty()) return Usage("drop takes the paths of the files dropped");
  std::vector<std::string> paths;
  for (const std::string& arg : args) paths.push_back(Absolute(arg));
  const int problems = desktop_.Problems();
  // DropFiles runs under Perform like a handler; as with merge, any error or warning box during it
  // fails the command.
  const bool ok = form_.Perform([&] { form_.DropFiles(paths); });
  return ok && desktop_.Problems() == problems ? kExitOk : kExitFailed;
}

int TConsole::NewTree(const std::vector<std::string>& args) {
  if (args.size() > 1) return Usage("newtree takes one filter at most");
  if (args.size() == 1) {
    int index = -1;
    // Both names are checked; with distinct names at most one matches.
    for (int i = 0; i < 2; ++i)
      if (SameText(args[0], kSrcFilters[i])) index = i;
    if (index < 0) return Usage("unknown filter \"" + args[0] + "\"");
    form_.CbFilterSrc = index;
    if (!Handle(&TForm1::CbFilterSrcChange)) return kExitFailed;
  }
  std::cout << desktop_.NewRomsTree().Dump() << std::flush;
  return kExitOk;
}

std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  char quote = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote) {
      if (c == quote)
        quote = 0;
      else if (c == '\\' && quote == '"' && i + 1 < line.size())
        word += line[++i];
      else
        word += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      // Marking the word as started lets an empty pair of quotes yield an empty word.
      inWord = true;
    } else if (c == '\\' && i + 1 < line.size()) {
      word += line[++i];
      inWord = true;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  // An unclosed quote still ends its word at the end of the line.
  if (inWord) words.push_back(word);
  return words;
}

}  // namespace zk
