#pragma once

#include <string>
#include <vector>

namespace zk {

class TForm1;

// The logic of the options dialog: the list of rom directories shown, its
// buttons, and OK, which rebuilds the rom directory list and stores the
// "RomsPaths" setting. The desktop shows the dialog and calls the handlers.
class TformOptions {
 public:
  explicit TformOptions(TForm1& form) : form_(form) {}

  const std::string Caption = "Options";
  std::vector<std::string> RomsPaths;  // the list box's lines
  int ItemIndex = -1;                  // the selected line, -1 for none

  // Shows the stored setting: its elements up to the first empty one, each
  // line as stored.
  void FormShow();
  // "Add...": a chosen directory, ending with "/", as a new last line unless
  // listed already (letter case ignored).
  void Button1Click();
  // "Remove": deletes the selected line, then selects the first.
  void Button2Click();
  // "Clear": deletes every line.
  void Button3Click();
  // "mame.cfg": the lines from the emulator's rom path ("Mame.cfg not found"
  // when the emulator has no configuration).
  void Button4Click();
  // "OK": rebuilds the rom directory list from the lines; stores the setting
  // and returns true when one directory is writable; otherwise warns, empties
  // the list again and returns false (the dialog stays open).
  bool OKClick();

  // Appends dir (with a final "/") unless a line holds it already.
  void AddLine(std::string dir);

 private:
  TForm1& form_;
};

}  // namespace zk
