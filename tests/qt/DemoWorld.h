#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "qt/QtDesktop.h"
#include "shell/MainForm.h"

namespace zktest {

// A user account for the window tests: a private HOME and XDG directories in
// a scratch directory, the demonstration emulator copied into HOME/mame/ and
// its rom collection generated beside it. With a known emulator the settings
// name it, so that the start sequence runs without a chooser or a box.
class DemoWorld {
 public:
  enum class TStart { FirstRun, KnownEmulator };
  explicit DemoWorld(TStart start);
  ~DemoWorld();

  QString Home() const { return dir_.path() + "/home"; }
  QString MameDir() const { return dir_.path() + "/mame"; }
  QString Emulator() const { return MameDir() + "/mame"; }
  std::string Settings() const;

 private:
  QTemporaryDir dir_;
  std::vector<std::pair<QByteArray, QByteArray>> saved_;
};

// The program's windows and logic, as the program builds them.
struct Program {
  Program();
  ~Program();
  zk::TQtDesktop Desktop;
  std::unique_ptr<zk::TForm1> Form;
};

}  // namespace zktest
