/*
 * Plays the desktop for the console program: each window the shell would open becomes output on
 * the standard streams, an answer from the confirmation mode or the user, or a script the console
 * set just before calling the handler that opens it. MessageBox counts error and warning boxes in
 * problems_, which the console compares before and after a command to judge it. The file chooser,
 * the options dialog and the audit dialog read fileAnswer_, optionsScript_ and auditScript_.
 * Message boxes, choosers and opened text files first erase the progress line so that their text
 * never lands after it on the same row.
 */
#include "cli/ConsoleDesktop.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <system_error>

#include "shell/AuditForm.h"
#include "shell/OptionsForm.h"
#include "shell/PleaseWaitFrm.h"
#include "shell/ProgressFrm.h"
#include "shell/ShellTexts.h"
#include "util/TextFile.h"

namespace zk {

TMsgAnswer TConsoleDesktop::MessageBox(const std::string& text, TMsgKind kind,
                                       TMsgButtons buttons) {
  EraseProgress();
  const bool toStderr = kind == TMsgKind::Error || kind == TMsgKind::Warning;
  if (toStderr) ++problems_;
  std::ostream& out = toStderr ? std::cerr : std::cout;
  out << text << std::endl;
  // An Ok-only box returns at once after its text; only boxes with a choice consult the mode.
  if (buttons == TMsgButtons::Ok) return TMsgAnswer::Ok;
  bool yes = mode_ == TConfirmMode::Yes;
  // Ask mode asks on a terminal; a standard input that is not a terminal or has ended gives no.
  if (mode_ == TConfirmMode::Ask && !AskUser(yes)) yes = false;
  // OkCancel maps the answer to Ok or Cancel; every other button set answers Yes or No.
  if (buttons == TMsgButtons::OkCancel) return yes ? TMsgAnswer::Ok : TMsgAnswer::Cancel;
  return yes ? TMsgAnswer::Yes : TMsgAnswer::No;
}

bool TConsoleDesktop::AskUser(bool& yes) {
  if (!::isatty(STDIN_FILENO)) return false;
  std::cout << "[y/n] " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  // Any answer starting with y, Y, o or O is yes; an empty line is no.
  yes = !answer.empty() &&
        (answer[0] == 'y' || answer[0] == 'Y' || answer[0] == 'o' || answer[0] == 'O');
  return true;
}

bool TConsoleDesktop::ChooseFile(const TFileChooser& chooser, std::string& path) {
  // The answer given in advance is taken silently; standard output keeps to
  // the program's own messages and answers.
  EraseProgress();
  if (!fileAnswer_) {
    std::cerr << chooser.Title << ": cancelled (no answer given with --emulator PATH)" << std::endl;
    return false;
  }
  const std::string answer = *fileAnswer_;
  // The answer serves one chooser only: it is reset before the check, so even a file not found
  // uses it up and the next chooser cancels.
  fileAnswer_.reset();
  std::error_code ec;
  // The error_code keeps a filesystem error from throwing; it counts as file not found.
  if (chooser.MustExist && !std::filesystem::is_regular_file(answer, ec)) {
    std::cerr << answer << "\nFile not found.\n" << chooser.Title << ": cancelled" << std::endl;
    return false;
  }
  path = answer;
  return true;
}

bool TConsoleDesktop::ChooseDirectory(const std::string&, std::string&) {
  // Always cancels; no directory can be answered in advance.
  return false;
}

TModalResult TConsoleDesktop::ShowOptions(TformOptions& options) {
  // Reset first so that a refusal from an earlier dialog is not reported for this one.
  optionsRefused_ = false;
  options.FormShow();
  switch (optionsScript_.Action) {
    case TOptionsScript::TAction::Show:
      break;
    case TOptionsScript::TAction::Set:
      options.Button3Click();
      for (const std::string& dir : optionsScript_.Dirs) options.AddLine(dir);
      // Selects the first line, or none when the list is empty.
      options.ItemIndex = options.RomsPaths.empty() ? -1 : 0;
      break;
    case TOptionsScript::TAction::MameCfg:
      options.Button4Click();
      break;
  }
  // The list is printed for every action, after the action has changed it.
  for (const std::string& line : options.RomsPaths) std::cout << line << "\n";
  std::cout << std::flush;
  // Show only prints and never applies, leaving OptionsRefused false.
  if (optionsScript_.Action == TOptionsScript::TAction::Show) return TModalResult::Cancel;
  if (options.OKClick()) return TModalResult::Ok;
  // The dialog stays open after its warning; a console user can only leave.
  optionsRefused_ = true;
  return TModalResult::Cancel;
}

TModalResult TConsoleDesktop::ShowAudit(TAudit& audit) {
  // A box not given on the command line is an unchecked box.
  audit.CBDeleteRoms = auditScript_.DeleteRoms;
  audit.CBDeleteFiles = auditScript_.DeleteFiles;
  // Always OK: the console cannot cancel this dialog.
  return TModalResult::Ok;
}

void TConsoleDesktop::ShowAbout() {
  std::cout << texts::kAboutTitle << "\n"
            << texts::kAboutSubtitle << "\n"
            << texts::kAboutMailLabel << texts::kAboutMail << "\n"
            << texts::kAboutWebLabel << texts::kAboutWeb << std::endl;
}

void TConsoleDesktop::OpenTextFile(const std::string& path) {
  EraseProgress();
  // The path, then the file's lines (written with CR LF) as lines of the
  // console.
  std::cout << path << "\n";
  const std::string text = ReadWholeFile(path);
  for (std::string_view line : SplitLines(text)) std::cout << line << "\n";
  std::cout << std::flush;
}

void TConsoleDesktop::DrawProgress(bool visible, const std::string& status, int percent) {
  // Without a terminal nothing is drawn, and progressShown_ stays false, so EraseProgress writes
  // nothing either.
  if (!progressTerminal_) return;
  if (!visible) {
    EraseProgress();
    return;
  }
  // Readers report per line: draw only what changed.
  if (progressShown_ && status == drawnStatus_ && percent == drawnPercent_) return;
  // Carriage return and the erase-line escape redraw the line in place, without scrolling.
  std::cerr << "\r\033[K" << status << " " << percent << "%" << std::flush;
  progressShown_ = true;
  drawnStatus_ = status;
  drawnPercent_ = percent;
}

void TConsoleDesktop::EraseProgress() {
  // Writes only when a line is on screen, so erasing twice is harmless.
  if (!progressShown_) return;
  std::cerr << "\r\033[K" << std::flush;
  progressShown_ = false;
}

void TConsoleDesktop::ProgressWindowChanged(const TProgressFrm& window) {
  // A progress window's visibility, status and percentage drive the one progress line, as the
  // please-wait window's do below.
  DrawProgress(window.Visible, window.Status, window.Progress);
}

void TConsoleDesktop::PleaseWaitChanged(const TPleaseWaitFrm& window) {
  DrawProgress(window.Visible, window.WaitInfo, window.WaitProgressBar);
}

}  // namespace zk
