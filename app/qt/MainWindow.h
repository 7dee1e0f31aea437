#pragma once

#include <QMainWindow>
#include <array>
#include <functional>

#include "qt/Pictures.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeView;

namespace zk {

class TDropZone;
class TForm1;
class TQtTreeView;

// The main window: the drop zone and the statistics on top, the "New roms"
// and "Mame roms" panes with their tool bars, filters and trees, the status
// bar, the menus and the trees' pop-up menus. Every command runs the shell's
// handler of TForm1; the window shows what TForm1 holds.
class TMainWindow : public QMainWindow {
  Q_OBJECT

 public:
  TMainWindow(TQtTreeView& treeIn, TQtTreeView& mergeTree);

  // Connects the commands to form's handlers.
  void Attach(TForm1& form);
  // Shows the window's state as form holds it.
  void ShowState(const TForm1& form);
  // Runs a command of the user; an error ends it in an error box. Ignored
  // while another one runs.
  void Run(const std::function<void()>& command);
  bool Busy() const { return busy_; }
  // Disables or enables every control of the window.
  void SetControlsEnabled(bool enabled);

  // --- the controls -----------------------------------------------------------
  TDropZone* DropZoneList;
  QLabel* MameExeValue;
  QLabel* VersionValue;
  QLabel* SetsValue;
  QLabel* ClonesValue;
  QLabel* RomsValue;
  QSplitter* Splitter;
  QGroupBox* NewRomsPane;
  QGroupBox* MameRomsPane;
  QToolBar* NewRomsTools;
  QToolBar* MameRomsTools;
  QComboBox* CbFilterSrc;
  QComboBox* CBFilterDest;
  QTreeView* TreeViewIn;
  QTreeView* MergeTreeView;
  std::array<QLabel*, 4> StatusPanels{};
  QMenu* NewRomsPopup;
  QMenu* MameRomsPopup;

  // The commands, each reached from its menu entry, pop-up entry and tool
  // button.
  enum TCommand { Options, ChangeMame, Quit, Merge, Report, Clear, Refresh, Repair, Play, About };
  QAction* MenuAction(TCommand command) const { return menuActions_[command]; }
  QAction* PopupAction(TCommand command) const { return popupActions_[command]; }
  QToolButton* ToolButton(TCommand command) const { return toolButtons_[command]; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildTopStrip(QWidget* parent);
  void BuildPanes(QWidget* parent);
  void BuildMenus();
  void BuildStatusBar();
  QAction* AddMenuEntry(QMenu* menu, TCommand command, const QString& text);
  void AddPopupEntry(QMenu* menu, TCommand command, const QString& text);
  QToolButton* AddToolButton(QToolBar* bar, TCommand command, TToolPicture picture,
                             const QString& text, const QString& hint);
  // Connects every control of a command (menu entry, pop-up entry, tool
  // button) to its handler.
  void Connect(TCommand command, std::function<void()> handler);

  TQtTreeView& treeIn_;
  TQtTreeView& mergeTree_;
  TForm1* form_ = nullptr;
  bool busy_ = false;
  bool showing_ = false;
  std::array<QAction*, 10> menuActions_{};
  std::array<QAction*, 10> popupActions_{};
  std::array<QToolButton*, 10> toolButtons_{};
};

}  // namespace zk
