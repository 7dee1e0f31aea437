/*
 * Builds the main window from plain Qt widgets and ties it to the shell's TForm1. The constructor
 * builds the top strip, the two panes, the menus and the status bar in that order. The menus come
 * after the panes because they copy icons from the tool buttons and hook the trees' context menus.
 * Attach routes every command through Connect and Run, where busy_ stops a second command from
 * starting while one runs. ShowState copies the form's fields into the widgets with showing_ set,
 * so the filter handlers ignore the index changes it makes.
 */
#include "qt/MainWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "qt/DropZone.h"
#include "qt/Pictures.h"
#include "qt/QtTreeView.h"
#include "qt/WindowLook.h"
#include "shell/MainForm.h"

namespace zk {
namespace {

// A statistic's value label, owned by parent; its text can be selected with the mouse so the user
// can copy it.
QLabel* Value(QWidget* parent) {
  auto* label = new QLabel(parent);
  // A long emulator path must not widen the strip.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// A read-only, single-selection tree without header; the custom context-menu policy makes it emit
// customContextMenuRequested, which BuildMenus uses to open the pop-up menus. The tree gets its
// real parent later, when BuildPanes puts it in its pane.
QTreeView* MakeTree(const char* name, QWidget* parent) {
  auto* tree = new QTreeView(parent);
  tree->setObjectName(name);
  tree->setHeaderHidden(true);
  tree->setUniformRowHeights(true);  // rows are not measured one by one
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  tree->setContextMenuPolicy(Qt::CustomContextMenu);
  tree->setIconSize(QSize(16, 16));
  return tree;
}

}  // namespace

TMainWindow::TMainWindow(TQtTreeView& treeIn, TQtTreeView& mergeTree)
    : treeIn_(treeIn), mergeTree_(mergeTree) {
  setObjectName("Form1");
  setWindowIcon(pictures::Application());
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 4);
  // The strip is fetched back just below by its object name "TopStrip", so BuildTopStrip must keep
  // that name; BuildPanes must run before Splitter is added, since it creates Splitter.
  BuildTopStrip(central);
  BuildPanes(central);
  layout->addWidget(central->findChild<QWidget*>("TopStrip"));
  layout->addWidget(Splitter, 1);
  setCentralWidget(central);
  BuildMenus();
  BuildStatusBar();
  resize(811, 540);
}

void TMainWindow::BuildTopStrip(QWidget* parent) {
  auto* strip = new QWidget(parent);
  strip->setObjectName("TopStrip");
  strip->setFixedHeight(105);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 0, 0, 0);

  // Stretch 1 gives the drop group all the width that the fixed 390-pixel statistics box leaves
  // over.
  auto* dropGroup = new QGroupBox(tr("Zip dropping zone"), strip);
  auto* dropLayout = new QVBoxLayout(dropGroup);
  dropLayout->setContentsMargins(4, 2, 4, 4);
  DropZoneList = new TDropZone(dropGroup);
  dropLayout->addWidget(DropZoneList);
  row->addWidget(dropGroup, 1);

  auto* stats = new QGroupBox(tr("Mame statistics"), strip);
  stats->setObjectName("MameStatistics");
  auto* grid = new QGridLayout(stats);
  grid->setContentsMargins(6, 2, 6, 4);
  grid->setVerticalSpacing(2);
  MameExeValue = Value(stats);
  VersionValue = Value(stats);
  SetsValue = Value(stats);
  ClonesValue = Value(stats);
  RomsValue = Value(stats);
  // Rows 0 and 1 hold a caption in column 0 and a value spanning columns 1 to 5; row 2 holds three
  // caption and value pairs, whose value columns 1, 3 and 5 share the spare width equally.
  grid->addWidget(new QLabel(tr("Mame.exe :"), stats), 0, 0);
  grid->addWidget(MameExeValue, 0, 1, 1, 5);
  grid->addWidget(new QLabel(tr("Version :"), stats), 1, 0);
  grid->addWidget(VersionValue, 1, 1, 1, 5);
  grid->addWidget(new QLabel(tr("Sets :"), stats), 2, 0);
  grid->addWidget(SetsValue, 2, 1);
  grid->addWidget(new QLabel(tr("Clones :"), stats), 2, 2);
  grid->addWidget(ClonesValue, 2, 3);
  grid->addWidget(new QLabel(tr("Roms :"), stats), 2, 4);
  grid->addWidget(RomsValue, 2, 5);
  for (int column : {1, 3, 5}) grid->setColumnStretch(column, 1);
  stats->setFixedWidth(390);
  row->addWidget(stats);
}

void TMainWindow::BuildPanes(QWidget* parent) {
  Splitter = new QSplitter(Qt::Horizontal, parent);
  Splitter->setChildrenCollapsible(false);

  // Builds one pane inside Splitter and hands back its tool bar and filter through the reference
  // arguments, so the members are set once the call returns. The order of the filter's entries is
  // its index: ShowState selects an entry by the form's integer and the change handlers store the
  // index back, e.g. 2 is "Missing" in the Mame roms filter.
  auto pane = [this](const QString& title, QToolBar*& tools, QComboBox*& filter,
                     const QStringList& entries, QTreeView* tree) {
    auto* group = new QGroupBox(title, Splitter);
    group->setMinimumWidth(20);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(4, 2, 4, 4);
    column->setSpacing(2);
    tools = new QToolBar(group);
    tools->setIconSize(QSize(22, 22));
    tools->setToolButtonStyle(Qt::ToolButtonIconOnly);
    filter = new QComboBox(group);
    filter->setEditable(false);
    filter->setFrame(false);
    filter->addItems(entries);
    filter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    column->addWidget(tools);
    tree->setParent(group);
    column->addWidget(tree, 1);
    Splitter->addWidget(group);
    return group;
  };
  TreeViewIn = MakeTree("TreeViewIn", nullptr);
  MergeTreeView = MakeTree("MergeTreeView", nullptr);
  NewRomsPane = pane(tr("New roms"), NewRomsTools, CbFilterSrc, {tr("All"), tr("New")}, TreeViewIn);
  MameRomsPane = pane(tr("Mame roms"), MameRomsTools, CBFilterDest,
                      {tr("All"), tr("Available"), tr("Missing")}, MergeTreeView);
  CbFilterSrc->setObjectName("CbFilterSrc");
  CBFilterDest->setObjectName("CBFilterDest");
  // The tree adapters get the views and the six node pictures; the event filter lets eventFilter
  // report focus changes of both trees to the form.
  treeIn_.SetView(TreeViewIn);
  mergeTree_.SetView(MergeTreeView);
  const std::vector<QIcon> nodePictures = pictures::NodePictures();
  treeIn_.SetPictures(nodePictures);
  mergeTree_.SetPictures(nodePictures);
  TreeViewIn->installEventFilter(this);
  MergeTreeView->installEventFilter(this);

  // The buttons must exist before BuildMenus so that menu and pop-up entries can take their icons.
  // Each filter is then moved into its tool bar after a separator, to the right of the buttons.
  AddToolButton(NewRomsTools, Clear, TToolPicture::Clear, tr("Clear"), tr("Clear roms list"));
  AddToolButton(NewRomsTools, Report, TToolPicture::Report, tr("Report"), tr("Show report"));
  AddToolButton(NewRomsTools, Merge, TToolPicture::Merge, tr("Merge"), tr("Merge into mame"));
  NewRomsTools->addSeparator();
  NewRomsTools->addWidget(CbFilterSrc);
  AddToolButton(MameRomsTools, Refresh, TToolPicture::Refresh, tr("Refresh"), tr("Refresh list"));
  AddToolButton(MameRomsTools, Repair, TToolPicture::Repair, tr("Repair"), tr("Audit roms"));
  AddToolButton(MameRomsTools, Play, TToolPicture::Play, tr("Play"), tr("Play the game !"));
  MameRomsTools->addSeparator();
  MameRomsTools->addWidget(CBFilterDest);
  Splitter->setSizes({330, 470});
}

// Creates a flat button named after its text plus "Tool", e.g. "ClearTool", and records it under
// its command so Connect and the menu entries can find it.
QToolButton* TMainWindow::AddToolButton(QToolBar* bar, TCommand command, TToolPicture picture,
                                        const QString& text, const QString& hint) {
  auto* button = new QToolButton(bar);
  button->setObjectName(text + "Tool");
  button->setText(text);
  button->setToolTip(hint);
  button->setIcon(pictures::Tool(picture));
  button->setAutoRaise(true);
  bar->addWidget(button);
  toolButtons_[command] = button;
  return button;
}

// The entry takes the tool button's icon when the command has one; Options, ChangeMame, Quit and
// About have no button, so their entries have no icon.
QAction* TMainWindow::AddMenuEntry(QMenu* menu, TCommand command, const QString& text) {
  QAction* action = menu->addAction(text);
  if (toolButtons_[command]) action->setIcon(toolButtons_[command]->icon());
  menuActions_[command] = action;
  return action;
}

void TMainWindow::AddPopupEntry(QMenu* menu, TCommand command, const QString& text) {
  QAction* action = menu->addAction(text);
  if (toolButtons_[command]) action->setIcon(toolButtons_[command]->icon());
  popupActions_[command] = action;
}

// Only Merge, Report and Clear go into the New roms pop-up and only Refresh and Repair into the
// Mame roms pop-up; Connect skips the missing pop-up entries of the other commands. The request
// gives a point in viewport coordinates, which is mapped to the screen before the menu opens.
void TMainWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  AddMenuEntry(file, Options, tr("&Options"));
  AddMenuEntry(file, ChangeMame, tr("&Change mame exe..."));
  AddMenuEntry(file, Quit, tr("&Quit"));
  QMenu* newRoms = menuBar()->addMenu(tr("&New roms"));
  AddMenuEntry(newRoms, Merge, tr("&Merge roms ..."));
  AddMenuEntry(newRoms, Report, tr("&Report"));
  AddMenuEntry(newRoms, Clear, tr("&Clear windows"));
  QMenu* mameRoms = menuBar()->addMenu(tr("&Mame roms"));
  AddMenuEntry(mameRoms, Refresh, tr("&Refresh"));
  AddMenuEntry(mameRoms, Repair, tr("R&epair"));
  AddMenuEntry(mameRoms, Play, tr("&Play"));
  QMenu* help = menuBar()->addMenu(tr("&Help"));
  AddMenuEntry(help, About, tr("&About Zelkovane"));

  NewRomsPopup = new QMenu(this);
  AddPopupEntry(NewRomsPopup, Merge, tr("Merge roms ..."));
  AddPopupEntry(NewRomsPopup, Report, tr("Report"));
  AddPopupEntry(NewRomsPopup, Clear, tr("&Clear windows"));
  MameRomsPopup = new QMenu(this);
  AddPopupEntry(MameRomsPopup, Refresh, tr("&Refresh"));
  AddPopupEntry(MameRomsPopup, Repair, tr("R&epair"));
  connect(TreeViewIn, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    NewRomsPopup->popup(TreeViewIn->viewport()->mapToGlobal(at));
  });
  connect(MergeTreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    MameRomsPopup->popup(MergeTreeView->viewport()->mapToGlobal(at));
  });
}

void TMainWindow::BuildStatusBar() {
  // One width for each entry of StatusPanels, so this array needs at least as many entries; the
  // panels are named StatusPanel1 to StatusPanel4.
  const int widths[] = {120, 120, 110, 50};
  for (size_t i = 0; i < StatusPanels.size(); ++i) {
    auto* panel = new QLabel(statusBar());
    panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
    panel->setFixedWidth(widths[i]);
    statusBar()->addWidget(panel);
    StatusPanels[i] = panel;
  }
}

// Connects whichever of the command's menu entry, pop-up entry and tool button exist, each through
// Run, so a click during a running command is dropped. For example About has only a menu entry,
// while Play has a menu entry and a tool button.
void TMainWindow::Connect(TCommand command, std::function<void()> handler) {
  QAction* menu = menuActions_[command];
  QAction* popup = popupActions_[command];
  QToolButton* tool = toolButtons_[command];
  auto run = [this, handler] { Run(handler); };
  for (QAction* action : {menu, popup})
    if (action) connect(action, &QAction::triggered, this, run);
  if (tool) connect(tool, &QToolButton::clicked, this, run);
}

// Until form_ is stored here, Run returns at once and no command reaches a handler.
void TMainWindow::Attach(TForm1& form) {
  form_ = &form;
  Connect(Options, [&form] { form.Options1Click(); });
  Connect(ChangeMame, [&form] { form.Changemameexe1Click(); });
  Connect(Quit, [&form] { form.Quit1Click(); });
  Connect(Merge, [&form] { form.MergeToolClick(); });
  Connect(Report, [&form] { form.ReportToolClick(); });
  Connect(Clear, [&form] { form.ClearToolClick(); });
  Connect(Refresh, [&form] { form.ReloadToolClick(); });
  Connect(Repair, [&form] { form.RepairToolClick(); });
  Connect(Play, [&form] { form.Play1Click(); });
  Connect(About, [&form] { form.About2Click(); });

  // A filter change is stored in the form and its change handler run, but not while ShowState sets
  // the index or a command runs; in that case the next ShowState puts the form's index back.
  connect(CBFilterDest, &QComboBox::currentIndexChanged, this, [this, &form](int index) {
    if (showing_ || busy_) return;
    form.CBFilterDest = index;
    Run([&form] { form.CBFilterDestChange(); });
  });
  connect(CbFilterSrc, &QComboBox::currentIndexChanged, this, [this, &form](int index) {
    if (showing_ || busy_) return;
    form.CbFilterSrc = index;
    Run([&form] { form.CbFilterSrcChange(); });
  });
  // The paths are captured by value, so the command does not depend on the caller's vector.
  DropZoneList->OnFilesDropped = [this, &form](const std::vector<std::string>& paths) {
    Run([&form, paths] { form.DropFiles(paths); });
  };
  // Makes a current-item handler for one tree: each move of the current item is reported to the
  // form with its node, except while that tree's view is disabled.
  auto follow = [&form](TQtTreeView& tree) {
    return [&form, &tree](const QModelIndex& current) {
      if (!tree.View()->isEnabled()) return;
      form.TreeViewChange(TQtTreeView::NodeAt(current));
    };
  };
  connect(MergeTreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
          follow(mergeTree_));
  connect(TreeViewIn->selectionModel(), &QItemSelectionModel::currentChanged, this,
          follow(treeIn_));
}

// Commands do not nest: busy_ stays set for the whole of Perform, so a control event handled
// during the work finds it set and returns. After each command both trees end their pending
// updates.
void TMainWindow::Run(const std::function<void()>& command) {
  if (busy_ || !form_) return;
  busy_ = true;
  form_->Perform(command);
  treeIn_.EndAllUpdates();
  mergeTree_.EndAllUpdates();
  busy_ = false;
}

// Disabling the central widget disables all its children; the status bar is left as it is.
void TMainWindow::SetControlsEnabled(bool enabled) {
  centralWidget()->setEnabled(enabled);
  menuBar()->setEnabled(enabled);
}

void TMainWindow::ShowState(const TForm1& form) {
  if (showing_) return;
  showing_ = true;
  setWindowTitle(Q(form.Caption));
  if (centralWidget()->isEnabled() != form.Enabled) SetControlsEnabled(form.Enabled);
  MameExeValue->setText(Q(form.Statistics.MameExe));
  MameExeValue->setToolTip(Q(form.Statistics.MameExe));
  VersionValue->setText(Q(form.Statistics.Version));
  SetsValue->setText(Q(form.Statistics.Sets));
  ClonesValue->setText(Q(form.Statistics.Clones));
  RomsValue->setText(Q(form.Statistics.Roms));
  for (size_t i = 0; i < StatusPanels.size(); ++i)
    StatusPanels[i]->setText(Q(form.StatusPanels[i]));

  // The drop list is refilled only when its count or a line differs from the form's, so an
  // unchanged list keeps its selection and scroll position; e.g. two items matching the form's two
  // lines are left alone.
  bool same = DropZoneList->count() == static_cast<int>(form.DropZoneList.size());
  for (int i = 0; same && i < DropZoneList->count(); ++i)
    same = DropZoneList->item(i)->text() == Q(form.DropZoneList[static_cast<size_t>(i)]);
  if (!same) {
    DropZoneList->clear();
    for (const std::string& line : form.DropZoneList) DropZoneList->addItem(Q(line));
  }
  CbFilterSrc->setCurrentIndex(form.CbFilterSrc);
  CBFilterDest->setCurrentIndex(form.CBFilterDest);
  showing_ = false;
}

void TMainWindow::closeEvent(QCloseEvent* event) {
  // Long work runs inside the command; the window closes once it is over.
  if (busy_)
    event->ignore();
  else
    event->accept();
}

// Only focus events of the two trees matter, and only once a form is attached: FocusIn calls the
// tree's Enter handler and FocusOut its Exit handler. The base class's filter then decides whether
// the event goes on.
bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (form_ && (watched == MergeTreeView || watched == TreeViewIn)) {
    const bool mame = watched == MergeTreeView;
    if (event->type() == QEvent::FocusIn) {
      mame ? form_->MergeTreeViewEnter() : form_->TreeViewInEnter();
    } else if (event->type() == QEvent::FocusOut) {
      // A pop-up menu or another application taking the focus does not
      // leave the tree.
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
        mame ? form_->MergeTreeViewExit() : form_->TreeViewInExit();
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace zk
