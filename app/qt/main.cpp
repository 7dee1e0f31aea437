// zelkovane: the rom manager's desktop program. The main window is shown at
// once; its start sequence runs as soon as the event loop is up.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <exception>
#include <memory>

#include "qt/MainWindow.h"
#include "qt/Pictures.h"
#include "qt/QtDesktop.h"
#include "qt/WindowLook.h"
#include "shell/MainForm.h"
#include "shell/ShellTexts.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zelkovane"));
  QApplication::setApplicationVersion(QStringLiteral("1.30"));
  QApplication::setWindowIcon(zk::pictures::Application());
  QGuiApplication::setDesktopFileName(QStringLiteral("zelkovane"));

  zk::TQtDesktop desktop;
  desktop.OnTerminate = [] { QCoreApplication::exit(0); };
  std::unique_ptr<zk::TForm1> form;
  try {
    form = std::make_unique<zk::TForm1>(desktop);
  } catch (const std::exception& error) {
    QMessageBox::critical(nullptr, zk::Q(zk::texts::kAppTitle), zk::Q(error.what()));
    return 1;
  }
  desktop.Attach(*form);
  desktop.ShowMainWindow();
  QTimer::singleShot(0, &app, [&] { desktop.MainWindow().Run([&] { form->FormShow(); }); });
  const int status = QApplication::exec();
  // A start that failed ends the program with a failure status.
  return !form->StartError.empty() ? 1 : status;
}
