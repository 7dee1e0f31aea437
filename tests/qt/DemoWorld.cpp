/*
 * Gives each window test a throwaway user account. The constructor saves HOME and the three XDG
 * variables, points HOME into the temporary directory, unsets the XDG ones, copies the
 * demonstration emulator and generates its roms, and for a known emulator writes a settings file
 * naming it. The destructor restores every saved variable. Program builds the form on its desktop,
 * attaches it and shows the main window.
 */
#include "DemoWorld.h"

#include <QDir>
#include <QProcess>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zktest {
namespace {

const char* const kVariables[] = {"HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};

void Run(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  // A run past sixty seconds or a nonzero exit throws, which stops the test before it starts.
  if (!process.waitForFinished(60000) || process.exitCode() != 0)
    throw std::runtime_error("cannot run " + program.toStdString());
}

}  // namespace

DemoWorld::DemoWorld(TStart start) {
  for (const char* var : kVariables) saved_.emplace_back(var, qgetenv(var));
  QDir().mkpath(Home());
  qputenv("HOME", Home().toUtf8());
  for (const char* var : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) qunsetenv(var);
  const QString source = QStringLiteral(ZK_SOURCE_DIR) + "/examples/demo";
  Run("cp", {"-R", source + "/emulator", MameDir()});
  Run("python3", {source + "/make-roms.py", MameDir()});
  if (start == TStart::KnownEmulator) {
    QDir().mkpath(Home() + "/.config/zelkovane");
    std::ofstream(Home().toStdString() + "/.config/zelkovane/zelkovane.ini")
        << "[Zelkovane]\nVersion=1.30\nMameExe=" << Emulator().toStdString()
        << "\nMameVersion=M.A.M.E. v0.37 DEMO\n";
  }
}

DemoWorld::~DemoWorld() {
  for (const auto& [name, value] : saved_) {
    // A null value means the variable was unset at construction, so it is unset again rather than
    // set empty.
    if (value.isNull())
      qunsetenv(name.constData());
    else
      qputenv(name.constData(), value);
  }
}

std::string DemoWorld::Settings() const {
  std::ifstream in(Home().toStdString() + "/.config/zelkovane/zelkovane.ini");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

Program::Program() : Form(std::make_unique<zk::TForm1>(Desktop)) {
  Desktop.Attach(*Form);
  Desktop.ShowMainWindow();
}

Program::~Program() {
  Form.reset();
}

}  // namespace zktest
