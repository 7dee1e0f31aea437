// zk_qt_screenshots DIR: the desktop program's windows on the demonstration,
// each saved as a picture in DIR. It builds the same windows and logic as
// zelkovane, runs the start sequence (the settings name the emulator), and
// opens each window as its command does. Run by scripts/screenshots.sh under
// a virtual display.
#include <QApplication>
#include <QDialog>
#include <QPixmap>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <memory>

#include "gamedb/TreeView.h"
#include "qt/MainWindow.h"
#include "qt/ProgressWindow.h"
#include "qt/QtDesktop.h"
#include "qt/QtTreeView.h"
#include "shell/MainForm.h"
#include "shell/ProgressFrm.h"

namespace {

QString dir;

void Save(QWidget* window, const char* name) {
  const QString path = dir + "/" + name;
  if (!window->grab().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  std::printf("%s\n", qPrintable(path));
}

// The program's desktop, which also pictures the start-up window once,
// during the load, when every counter is known.
class ShootingDesktop : public zk::TQtDesktop {
 public:
  void ProgressWindowChanged(const zk::TProgressFrm& window) override {
    zk::TQtDesktop::ProgressWindowChanged(window);
    if (shot_ || !window.Visible || window.Roms.empty() || window.Progress < 40) return;
    shot_ = true;
    Save(&ProgressWindow(), "progress-window.png");
  }

 private:
  bool shot_ = false;
};

// Opens a modal window with show, saves its picture once it is up, closes it.
void ShootModal(const char* name, const std::function<void()>& show) {
  QTimer::singleShot(400, [name] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      Save(modal, name);
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    }
  });
  show();
}

const zk::TTreeNode* Child(const std::vector<zk::TTreeNode*>& nodes, const std::string& text) {
  for (const zk::TTreeNode* node : nodes)
    if (node->Text == text) return node;
  return nodes.empty() ? nullptr : nodes.front();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: zk_qt_screenshots DIR\n");
    return 2;
  }
  dir = QString::fromLocal8Bit(argv[1]);
  ShootingDesktop desktop;
  desktop.OnTerminate = [] { QCoreApplication::exit(1); };
  auto form = std::make_unique<zk::TForm1>(desktop);
  desktop.Attach(*form);
  desktop.ShowMainWindow();
  zk::TMainWindow& main = desktop.MainWindow();

  QTimer::singleShot(200, [&] {
    main.Run([&] { form->FormShow(); });
    // The main window as the user finds it after choosing a rom.
    zk::TQtTreeView& tree = desktop.MameTree();
    const zk::TTreeNode* set = Child(tree.Roots(), "Moss Mole (set 1)");
    if (set) {
      const zk::TTreeNode* member = Child(set->Children, "Moss Mole (bootleg)");
      main.MergeTreeView->expand(tree.IndexOf(set));
      main.MergeTreeView->expand(tree.IndexOf(member));
      main.MergeTreeView->setFocus();
      tree.Select(Child(member->Children, "zkmoleb.2b"));
    }
    QTimer::singleShot(300, [&] {
      Save(&main, "main-window.png");
      ShootModal("options-dialog.png",
                 [&] { main.MenuAction(zk::TMainWindow::Options)->trigger(); });
      ShootModal("audit-options-dialog.png", [&] {
        bool deleteRoms = false, deleteFiles = true;
        desktop.ShowAuditOptions(deleteRoms, deleteFiles);
      });
      ShootModal("about-box.png", [&] { main.MenuAction(zk::TMainWindow::About)->trigger(); });
      QCoreApplication::exit(0);
    });
  });
  return QApplication::exec();
}
