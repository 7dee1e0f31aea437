// The desktop program's windows on the offscreen platform: the start
// sequence with its boxes and chooser answered, the trees and their
// pictures, the status bar, a drop, the options and audit-options dialogs,
// the about box and the commands' framing.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <fstream>
#include <stdexcept>

#include "DemoWorld.h"
#include "ModalAnswers.h"
#include "gamedb/GamesList.h"
#include "gamedb/TreeView.h"
#include "qt/AboutBox.h"
#include "qt/AuditDialog.h"
#include "qt/DropZone.h"
#include "qt/MainWindow.h"
#include "qt/OptionsDialog.h"
#include "qt/PleaseWaitWindow.h"
#include "qt/ProgressWindow.h"
#include "qt/QtTreeView.h"
#include "shell/ShellTexts.h"
#include "zip/ZipLibrary.h"

using zk::TMainWindow;
using zktest::DemoWorld;
using zktest::ModalAnswers;
using zktest::Program;

namespace {

// "kind: text" of a message box, then the box is answered with button.
QString AnswerBox(QWidget* window, QMessageBox::StandardButton button) {
  // When the window is not a message box, this returns an error text instead of answering. The
  // wrong window then shows up in the compared list and stays open for the next answer.
  auto* box = qobject_cast<QMessageBox*>(window);
  if (!box) return QString("not a message box: ") + window->metaObject()->className();
  // Indexed by QMessageBox::Icon: NoIcon 0, Information 1, Warning 2, Critical 3, Question 4. A
  // critical box thus reads "error" and a question reads "confirmation".
  static const char* const kKinds[] = {"none", "information", "warning", "error", "confirmation"};
  QString buttons;
  // Mnemonics are dropped, so a button labelled "&OK" reads [OK]. The buttons keep the box's own
  // order, as in [Yes][No].
  for (QAbstractButton* b : box->buttons()) buttons += "[" + b->text().remove('&') + "]";
  // Read before the click, because the click closes the box.
  const QString seen = QString(kKinds[box->icon()]) + " " + buttons + ": " + box->text();
  // The box must hold the button asked for, since button() gives null for one it lacks.
  box->button(button)->click();
  return seen;
}

// Every node of a tree model, depth first: two blanks per level, "[", the
// picture, "] ", the text; as TMemoryTreeView::Dump writes it.
void DumpModel(const zk::TQtTreeView& model, const QModelIndex& parent, int level, QString& out) {
  // Walks the children of parent row by row and recurses into each before the next row, so every
  // child comes right after its parent.
  for (int row = 0; row < model.rowCount(parent); ++row) {
    const QModelIndex index = model.index(row, 0, parent);
    const zk::TTreeNode* node = zk::TQtTreeView::NodeAt(index);
    out += QString(2 * level, ' ');
    // Nodes without a picture get no brackets. A rom with picture 2 at level 2 reads "    [2]
    // zkseed.p1".
    if (node->Picture != zk::kNoPicture) out += "[" + QString::number(node->Picture) + "] ";
    out += model.data(index).toString() + "\n";
    DumpModel(model, index, level + 1, out);
  }
}

// Returns the first node whose text matches exactly, or null; the tests QVERIFY the result before
// going deeper.
const zk::TTreeNode* Child(const std::vector<zk::TTreeNode*>& nodes, const std::string& text) {
  for (const zk::TTreeNode* node : nodes)
    if (node->Text == text) return node;
  return nullptr;
}

// Returns the texts of the four status panels in their order, ending with the blank fourth panel.
QStringList Panels(const TMainWindow& window) {
  QStringList panels;
  for (QLabel* panel : window.StatusPanels) panels << panel->text();
  return panels;
}

QStringList Entries(const QMenu* menu) {
  QStringList entries;
  for (const QAction* action : menu->actions()) entries << action->text();
  return entries;
}

// Runs FormShow through the main window's Run, the same wrapper that reports a thrown error in a
// box. Every modal window the start opens must already have an answer queued.
void Start(Program& program) {
  program.Desktop.MainWindow().Run([&] { program.Form->FormShow(); });
}

}  // namespace

// QTest::qExec runs each private slot as a test, in declaration order. OpenUrl is a public slot so
// that QDesktopServices can call it by name.
class WindowsTest : public QObject {
  Q_OBJECT

 public slots:
  // Collects each opened address as text, so a test can compare what the program asked the desktop
  // to open.
  void OpenUrl(const QUrl& url) { openedUrls_ << url.toString(); }

 private slots:
  void firstRunWelcomesAndAsksForTheEmulatorUntilOnePasses();
  void mainWindowLayoutMenusAndToolBars();
  // Supplies the rows for the test slot after it, which then runs once per row.
  void mameTreeShowsEachFilterWithItsPictures_data();
  void mameTreeShowsEachFilterWithItsPictures();
  void statusBarFollowsTheSelectionAndResetsOnLeaving();
  void dropZoneHandsOnTheDroppedFiles();
  void optionsDialogKeepsItsRules();
  void auditOptionsDialogSetsAndReadsBothBoxes();
  void aboutBoxOpensItsLinksThroughTheDesktop();
  void refreshAsksThenRepaintsBehindThePleaseWaitWindow();
  void playWithoutASelectionSaysSo();
  void aCommandThatFailsInAFillLeavesTheTreeShowing();
  void newRomsDroppedShownReportedAndMerged();

 private:
  // Cleared by each test that installs URL handlers, before it triggers anything.
  QStringList openedUrls_;
};

void WindowsTest::firstRunWelcomesAndAsksForTheEmulatorUntilOnePasses() {
  // The first-run world has no settings, so the start welcomes the user and asks for an emulator.
  DemoWorld world(DemoWorld::TStart::FirstRun);
  ModalAnswers answers;
  QStringList boxes, titles, filters;
  // choose builds an answer for a file chooser. file is captured by value because the answer runs
  // after this call returns; titles and filters are shared by reference.
  auto choose = [&](const QString& file) {
    return [&, file](QWidget* window) {
      auto* dialog = qobject_cast<QFileDialog*>(window);
      if (!dialog) return;
      titles << dialog->windowTitle();
      filters = dialog->nameFilters();
      // The user types the path into the name field and presses Open.
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      // Without this field the chooser stays open, and ModalAnswers passes it on to the next
      // answer.
      if (!name) return;
      name->setText(file);
      static_cast<QDialog*>(dialog)->accept();
    };
  };
  // Queued in the order the start opens them: the welcome box, a chooser given mame.cfg, the error
  // box that causes, then a chooser given the real emulator.
  answers.Then([&](QWidget* w) { boxes << AnswerBox(w, QMessageBox::Ok); });
  answers.Then(choose(world.MameDir() + "/mame.cfg"));  // not an emulator
  answers.Then([&](QWidget* w) { boxes << AnswerBox(w, QMessageBox::Ok); });
  answers.Then(choose(world.Emulator()));
  Program program;
  Start(program);

  // Done shows that all four windows came, and Unexpected shows that no fifth one was rejected.
  QVERIFY(answers.Done());
  QCOMPARE(answers.Unexpected(), 0);
  QCOMPARE(boxes, QStringList({"information [OK]: " + QString(zk::texts::kWelcome),
                               "error [OK]: Incorrect mame executable"}));
  QCOMPARE(titles, QStringList({"Select a mame executable", "Select a mame executable"}));
  // Emulators on this system have no ".exe": the chooser offers them by name.
  QCOMPARE(filters, QStringList({"Mame Executable (mame*)", "All files (*)"}));

  TMainWindow& main = program.Desktop.MainWindow();
  QCOMPARE(main.MameExeValue->text(), world.Emulator());
  QCOMPARE(main.VersionValue->text(), QString::fromStdString(program.Form->Games->MameVersion));
  QCOMPARE(main.SetsValue->text(), QString::number(program.Form->Games->SetsCount()));
  QCOMPARE(main.ClonesValue->text(), QString::number(program.Form->Games->ClonesCount()));
  QCOMPARE(main.RomsValue->text(), QString::number(program.Form->Games->RomsCount()));
  // There is one root per set in the "Mame roms" tree.
  QCOMPARE(program.Desktop.MameTree().rowCount(), program.Form->Games->SetsCount());
  // The start-up window was shown with the counters of the load, then closed.
  zk::TProgressWindow& progress = program.Desktop.ProgressWindow();
  // The window is closed by the end of the start, yet still holds the load's counters, which must
  // match the main window's.
  QVERIFY(!progress.isVisible());
  QCOMPARE(progress.windowTitle(), QString("Zelkovane 1.30"));
  QCOMPARE(progress.Sets->text(), main.SetsValue->text());
  QCOMPARE(progress.Roms->text(), main.RomsValue->text());
  QCOMPARE(progress.VersionLine->text(), main.VersionValue->text());
  // The chosen emulator was written to the settings file.
  QVERIFY(world.Settings().find("MameExe=" + world.Emulator().toStdString()) != std::string::npos);
  // Both are enabled, so nothing the start disabled was left that way.
  QVERIFY(main.isEnabled() && main.centralWidget()->isEnabled());
}

void WindowsTest::mainWindowLayoutMenusAndToolBars() {
  // With a known emulator in the settings, the start runs without any modal window.
  DemoWorld world(DemoWorld::TStart::KnownEmulator);
  ModalAnswers answers;
  Program program;
  Start(program);
  QCOMPARE(answers.Unexpected(), 0);
  TMainWindow& main = program.Desktop.MainWindow();

  QCOMPARE(main.windowTitle(), QString("Zelkovane 1.30"));
  QCOMPARE(main.size(), QSize(811, 540));
  const QPoint screenCentre = main.screen()->availableGeometry().center();
  // The window is centred on the screen's available area, within two pixels of Manhattan distance
  // to allow for rounding.
  QVERIFY((main.frameGeometry().center() - screenCentre).manhattanLength() <= 2);
  QCOMPARE(main.centralWidget()->findChild<QWidget*>("TopStrip")->height(), 105);
  QCOMPARE(main.DropZoneList->count(), 1);
  QCOMPARE(main.DropZoneList->item(0)->text(), QString("Drop zipped roms here..."));
  // fixedPitch checks the font actually resolved, not only the one asked for.
  QVERIFY(QFontInfo(main.DropZoneList->font()).fixedPitch());
  QCOMPARE(qobject_cast<QGroupBox*>(main.DropZoneList->parentWidget())->title(),
           QString("Zip dropping zone"));
  QCOMPARE(main.findChild<QGroupBox*>("MameStatistics")->title(), QString("Mame statistics"));

  // The splitter: "New roms" left, "Mame roms" right, each at least 20 wide.
  QCOMPARE(main.Splitter->count(), 2);
  QCOMPARE(main.NewRomsPane->title(), QString("New roms"));
  QCOMPARE(main.MameRomsPane->title(), QString("Mame roms"));
  // Each side is pushed to zero in turn, and its minimum width keeps it showing.
  main.Splitter->setSizes({0, 2000});
  QVERIFY(main.Splitter->sizes()[0] >= 20);
  main.Splitter->setSizes({2000, 0});
  QVERIFY(main.Splitter->sizes()[1] >= 20);

  // The widths of the four status panels, left to right.
  const int widths[] = {120, 120, 110, 50};
  for (int i = 0; i < 4; ++i)
    QCOMPARE(main.StatusPanels[static_cast<size_t>(i)]->width(), widths[i]);
  // Before any selection the first panels read "file :" and "rom :", and only "crc : " has a
  // trailing space.
  QCOMPARE(Panels(main), QStringList({"file :", "rom :", "crc : ", ""}));

  QStringList srcEntries, destEntries;
  for (int i = 0; i < main.CbFilterSrc->count(); ++i) srcEntries << main.CbFilterSrc->itemText(i);
  for (int i = 0; i < main.CBFilterDest->count(); ++i)
    destEntries << main.CBFilterDest->itemText(i);
  QCOMPARE(srcEntries, QStringList({"All", "New"}));
  QCOMPARE(destEntries, QStringList({"All", "Available", "Missing"}));
  QVERIFY(!main.CbFilterSrc->isEditable() && !main.CBFilterDest->isEditable());
  QCOMPARE(main.CbFilterSrc->currentIndex(), 0);
  QCOMPARE(main.CBFilterDest->currentIndex(), 0);

  // Menus, their entries and mnemonics.
  QStringList menus;
  QList<QMenu*> menuList;
  // Each menu bar entry is a menu's action; menuList keeps the menus in bar order for the checks
  // below.
  for (QAction* action : main.menuBar()->actions()) {
    menus << action->text();
    menuList << action->menu();
  }
  QCOMPARE(menus, QStringList({"&File", "&New roms", "&Mame roms", "&Help"}));
  QCOMPARE(Entries(menuList[0]), QStringList({"&Options", "&Change mame exe...", "&Quit"}));
  QCOMPARE(Entries(menuList[1]), QStringList({"&Merge roms ...", "&Report", "&Clear windows"}));
  QCOMPARE(Entries(menuList[2]), QStringList({"&Refresh", "R&epair", "&Play"}));
  QCOMPARE(Entries(menuList[3]), QStringList({"&About Zelkovane"}));
  // The "New roms" popup repeats the menu with a mnemonic only on Clear windows. The "Mame roms"
  // popup leaves out Play.
  QCOMPARE(Entries(main.NewRomsPopup), QStringList({"Merge roms ...", "Report", "&Clear windows"}));
  QCOMPARE(Entries(main.MameRomsPopup), QStringList({"&Refresh", "R&epair"}));

  // Tool buttons: hints and pictures; the menu entries show the same.
  const std::pair<TMainWindow::TCommand, const char*> tools[] = {
      {TMainWindow::Clear, "Clear roms list"}, {TMainWindow::Report, "Show report"},
      {TMainWindow::Merge, "Merge into mame"}, {TMainWindow::Refresh, "Refresh list"},
      {TMainWindow::Repair, "Audit roms"},     {TMainWindow::Play, "Play the game !"}};
  // startsWith leaves room for more text after the hint in the tool tip.
  for (const auto& [command, hint] : tools) {
    QToolButton* button = main.ToolButton(command);
    QVERIFY(button->toolTip().startsWith(hint));
    QVERIFY(!button->icon().isNull());
    // A second picture for the hovered button.
    QVERIFY(button->icon().pixmap(22, QIcon::Active).toImage() !=
            button->icon().pixmap(22, QIcon::Normal).toImage());
    // Equal cache keys show that the menu entry and the button share one icon rather than two
    // lookalikes.
    QCOMPARE(main.MenuAction(command)->icon().cacheKey(), button->icon().cacheKey());
  }
  // Every command button starts enabled once the start is over.
  for (TMainWindow::TCommand command :
       {TMainWindow::Merge, TMainWindow::Report, TMainWindow::Clear, TMainWindow::Refresh,
        TMainWindow::Repair, TMainWindow::Play})
    QVERIFY(main.ToolButton(command)->isEnabled());

  // Read-only trees.
  for (QTreeView* tree : {main.TreeViewIn, main.MergeTreeView}) {
    // Neither the "New roms" view nor the "Mame roms" view accepts editing.
    QCOMPARE(tree->editTriggers(), QAbstractItemView::NoEditTriggers);
  }
  const QModelIndex first = program.Desktop.MameTree().index(0, 0);
  // The model refuses editing too, checked on its first row.
  QVERIFY(!(program.Desktop.MameTree().flags(first) & Qt::ItemIsEditable));
}

// Each row gives an index into the destination filter combo and the number of root nodes that
// filter shows.
void WindowsTest::mameTreeShowsEachFilterWithItsPictures_data() {
  QTest::addColumn<int>("filter");
  QTest::addColumn<int>("roots");
  // Fifteen sets and the Neo-Geo BIOS set.
  QTest::newRow("All") << 0 << 16;
  QTest::newRow("Available") << 1 << 12;
  // Available and Missing together count 20 roots out of 16, so some sets appear under both
  // filters.
  QTest::newRow("Missing") << 2 << 8;
}

void WindowsTest::mameTreeShowsEachFilterWithItsPictures() {
  // Created first, so it is already polling when the start runs, and any modal window would be
  // counted.
  ModalAnswers answers;  // none expected
  QFETCH(int, filter);
  QFETCH(int, roots);
  DemoWorld world(DemoWorld::TStart::KnownEmulator);
  Program program;
  Start(program);
  TMainWindow& main = program.Desktop.MainWindow();
  zk::TQtTreeView& tree = program.Desktop.MameTree();
  // The filter is chosen as the user does; "All" is chosen by moving away.
  main.CBFilterDest->setCurrentIndex(filter == 0 ? 1 : 0);
  // The first move left the current entry, so this change is always signalled. For All, the combo
  // went from 0 to 1 and now comes back.
  main.CBFilterDest->setCurrentIndex(filter);
  // The form's filter field follows the combo's index.
  QCOMPARE(program.Form->CBFilterDest, filter);
  QCOMPARE(tree.rowCount(), roots);

  // The same nodes, texts, pictures and order as the fill gives any tree.
  zk::TMemoryTreeView expected;
  // The games list fills a memory tree with the same filter, so both trees are dumped in one
  // format and compared as text.
  program.Form->Games->FillTreeView(expected, static_cast<zk::TTreeFilter>(filter));
  QString shown;
  DumpModel(tree, {}, 0, shown);
  QCOMPARE(shown, QString::fromStdString(expected.Dump()));

  // Each node shows the picture of its index; the six pictures differ.
  const std::vector<QIcon>& pictures = tree.Pictures();
  // Six pictures, compared pairwise on their 16-pixel images, which makes 15 comparisons.
  QCOMPARE(pictures.size(), size_t(6));
  for (size_t i = 0; i < pictures.size(); ++i)
    for (size_t j = i + 1; j < pictures.size(); ++j)
      QVERIFY(pictures[i].pixmap(16).toImage() != pictures[j].pixmap(16).toImage());
  // Walks every node and compares its decoration icon with the picture its Picture field indexes,
  // by cache key, so the very same icon is used.
  std::function<void(const QModelIndex&)> check = [&](const QModelIndex& parent) {
    for (int row = 0; row < tree.rowCount(parent); ++row) {
      const QModelIndex index = tree.index(row, 0, parent);
      const int picture = zk::TQtTreeView::NodeAt(index)->Picture;
      QCOMPARE(qvariant_cast<QIcon>(tree.data(index, Qt::DecorationRole)).cacheKey(),
               pictures[static_cast<size_t>(picture)].cacheKey());
      check(index);
    }
  };
  check({});
  // Complete, with a rom without dump; not missing anything.
  QCOMPARE(shown.contains("[5] Branch Blaster"), filter != 2);
}

void WindowsTest::statusBarFollowsTheSelectionAndResetsOnLeaving() {
  ModalAnswers answers;  // none expected
  DemoWorld world(DemoWorld::TStart::KnownEmulator);
  Program program;
  Start(program);
  TMainWindow& main = program.Desktop.MainWindow();
  zk::TQtTreeView& tree = program.Desktop.MameTree();
  // Focus events are delivered only in the active window, so the test waits for activation.
  main.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&main));

  // Three levels: the set, then its clone, then one of the clone's roms.
  const zk::TTreeNode* set = Child(tree.Roots(), "Moss Mole (set 1)");
  QVERIFY(set);
  const zk::TTreeNode* member = Child(set->Children, "Moss Mole (bootleg)");
  QVERIFY(member);
  const zk::TTreeNode* rom = Child(member->Children, "zkmoleb.2b");
  QVERIFY(rom);

  // The "Mame roms" view takes the focus first, so selections in it drive the panels.
  main.MergeTreeView->setFocus();
  tree.Select(rom);
  // A rom fills set, clone and its crc. Selecting the clone blanks the crc, and selecting the set
  // blanks the clone as well.
  QCOMPARE(Panels(main), QStringList({"set : zkmole", "clone : zkmoleb", "crc : 9af4a278", ""}));
  tree.Select(member);
  QCOMPARE(Panels(main), QStringList({"set : zkmole", "clone : zkmoleb", "crc : ", ""}));
  tree.Select(set);
  QCOMPARE(Panels(main), QStringList({"set : zkmole", "clone : ", "crc : ", ""}));

  main.DropZoneList->setFocus();
  // Focus moves arrive as events, so QTRY_COMPARE polls for up to five seconds.
  QTRY_COMPARE(Panels(main), QStringList({"set : ", "clone : ", "crc : ", ""}));
  // Coming back shows the selected node again.
  main.MergeTreeView->setFocus();
  QTRY_COMPARE(Panels(main), QStringList({"set : zkmole", "clone : ", "crc : ", ""}));
  // Entering the empty "New roms" tree changes nothing; leaving it resets.
  main.TreeViewIn->setFocus();
  QTRY_COMPARE(Panels(main), QStringList({"set : ", "clone : ", "crc : ", ""}));
}

void WindowsTest::dropZoneHandsOnTheDroppedFiles() {
  ModalAnswers answers;  // none expected
  DemoWorld world(DemoWorld::TStart::KnownEmulator);
  Program program;
  Start(program);
  zk::TDropZone& zone = *program.Desktop.MainWindow().DropZoneList;

  const QString dir = world.Home() + "/drop";
  // A directory named like an archive, to show that directories are left out.
  QDir().mkpath(dir + "/folder.zip");
  for (const char* name : {"a.zip", "B.ZIP", "notes.txt"})
    std::ofstream((dir + "/" + name).toStdString()) << "x";
  QMimeData data;
  // Five addresses: a zip, the directory, a remote address, a text file and an upper-case zip.
  // Only the three local files reach the receiver, in drop order, and their endings are not
  // filtered.
  data.setUrls({QUrl::fromLocalFile(dir + "/a.zip"), QUrl::fromLocalFile(dir + "/folder.zip"),
                QUrl("https://example.org/c.zip"), QUrl::fromLocalFile(dir + "/notes.txt"),
                QUrl::fromLocalFile(dir + "/B.ZIP")});
  // Sends a drag-enter to target and reports whether it was accepted, as a file manager would see
  // it.
  auto drag = [&](QWidget* target) {
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    return enter.isAccepted();
  };

  // Without a receiver for drops, none is accepted.
  zone.OnFilesDropped = nullptr;
  // The viewport gets the events, since a list view takes its drops there.
  QVERIFY(!drag(zone.viewport()));

  std::vector<std::vector<std::string>> drops;
  zone.OnFilesDropped = [&](const std::vector<std::string>& paths) { drops.push_back(paths); };
  QVERIFY(drag(zone.viewport()));
  // A drop follows an accepted drag-enter, made just above.
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(zone.viewport(), &drop);
  QVERIFY(drop.isAccepted());
  // Handled once the drop is over, so that the file manager is not kept
  // waiting.
  QVERIFY(drops.empty());
  // Waits for the queued delivery; exactly one call carries all three paths.
  QTRY_COMPARE(drops.size(), size_t(1));
  const std::vector<std::string> expected = {(dir + "/a.zip").toStdString(),
                                             (dir + "/notes.txt").toStdString(),
                                             (dir + "/B.ZIP").toStdString()};
  QVERIFY(drops[0] == expected);
}

void WindowsTest::optionsDialogKeepsItsRules() {
  DemoWorld world(DemoWorld::TStart::KnownEmulator);
  Program program;
  Start(program);
  TMainWindow& main = program.Desktop.MainWindow();
  // Both paths end with a slash, as the dialog lists directories.
  const QString roms = world.MameDir() + "/roms/", roms2 = world.MameDir() + "/roms2/";
  auto lines = [](zk::TOptionsDialog* dialog) {
    QStringList shown;
    for (int i = 0; i < dialog->RomsPaths->count(); ++i)
      shown << dialog->RomsPaths->item(i)->text();
    return shown;
  };
  // chooseDir answers a directory chooser with path. It checks the mode and that the chooser opens
  // in the emulator's directory, compared canonically since the temporary path may pass through
  // links.
  auto chooseDir = [&](const QString& path) {
    return [&, path](QWidget* window) {
      auto* chooser = qobject_cast<QFileDialog*>(window);
      if (!chooser) return;
      QCOMPARE(chooser->fileMode(), QFileDialog::Directory);
      QCOMPARE(QDir(chooser->directory()).canonicalPath(), QDir(world.MameDir()).canonicalPath());
      // Opening the directory chooses it.
      for (int i = 0; i < 200 && chooser->isVisible(); ++i) {
        // Set and accepted again each round until the chooser has closed, for at most 200 rounds
        // with 10 ms waits between them.
        chooser->setDirectory(path);
        static_cast<QDialog*>(chooser)->accept();
        if (chooser->isVisible()) QTest::qWait(10);
      }
    };
  };
  // Four answers: the dialog itself, then three windows it opens while its answer runs, namely the
  // warning and one chooser for each Add.
  ModalAnswers answers;
  QStringList boxes;
  QStringList seen;
  answers.Then([&](QWidget* window) {
    auto* dialog = qobject_cast<zk::TOptionsDialog*>(window);
    if (!dialog) return;
    seen << dialog->windowTitle();
    QCOMPARE(dialog->size(), QSize(389, 258));
    QCOMPARE(dialog->findChild<QTabWidget*>()->tabText(0), QString("General"));
    QCOMPARE(dialog->findChild<QGroupBox*>()->title(), QString("Roms directories"));
    // The buttons run left to right: Clear, mame.cfg, Remove, Add...
    QVERIFY(dialog->Button3->x() < dialog->Button4->x() &&
            dialog->Button4->x() < dialog->Button2->x() &&
            dialog->Button2->x() < dialog->Button1->x());
    // The stored setting, derived from mame.cfg at the start.
    QCOMPARE(lines(dialog), QStringList({roms, roms2}));
    QCOMPARE(dialog->RomsPaths->currentRow(), 0);
    dialog->Button3->click();  // Clear
    QCOMPARE(dialog->RomsPaths->count(), 0);
    dialog->OK->click();  // refused: the warning below, and the dialog stays
    QVERIFY(dialog->isVisible());
    dialog->Button1->click();  // Add...
    QCOMPARE(lines(dialog), QStringList({roms}));
    dialog->Button1->click();  // the same directory again: not added twice
    QCOMPARE(lines(dialog), QStringList({roms}));
    dialog->Button4->click();  // mame.cfg
    QCOMPARE(lines(dialog), QStringList({roms, roms2}));
    dialog->RomsPaths->setCurrentRow(1);
    dialog->Button2->click();  // Remove
    QCOMPARE(lines(dialog), QStringList({roms}));
    dialog->OK->click();
    QVERIFY(!dialog->isVisible());
  });
  // This answer runs while the options answer is still inside its OK click. ModalAnswers skips the
  // dialog it is answering and takes the warning on top of it.
  answers.Then([&](QWidget* w) { boxes << AnswerBox(w, QMessageBox::Ok); });
  // Both Add... clicks pick roms/, so the second click shows that a duplicate is refused.
  answers.Then(chooseDir(world.MameDir() + "/roms"));
  answers.Then(chooseDir(world.MameDir() + "/roms"));
  main.MenuAction(TMainWindow::Options)->trigger();

  QVERIFY(answers.Done());
  QCOMPARE(answers.Unexpected(), 0);
  QCOMPARE(seen, QStringList({"Options"}));
  QCOMPARE(boxes, QStringList({"warning [OK]: You must select at least one path on your HD."}));
  // The stored setting ends each directory with a semicolon.
  QVERIFY(world.Settings().find("RomsPaths=" + roms.toStdString() + ";\n") != std::string::npos);
  // Rescanned without roms2/: the set it alone held is missing now.
  const zk::TTreeNode* branch = Child(program.Desktop.MameTree().Roots(), "Branch Blaster");
  QVERIFY(branch);
  QCOMPARE(branch->Picture, 3);  // nothing available, a rom without dump
  QVERIFY(main.centralWidget()->isEnabled());
  // The rescan's please-wait window is gone, and the form is usable again.
  QVERIFY(!program.Desktop.PleaseWaitWindow().isVisible());
}

void WindowsTest::auditOptionsDialogSetsAndReadsBothBoxes() {
  DemoWorld world(DemoWorld::TStart::KnownEmulator);
  Program program;
  // Works without Start, because only the dialog and the desktop's show calls are used.
  zk::TAuditDialog& audit = program.Desktop.AuditDialog();
  ModalAnswers answers;
  // click answers the audit dialog. It checks the initial boxes and ticks Delete unknown roms,
  // then presses the button labelled text, or closes the window when text is empty.
  auto click = [](const QString& text) {
    return [text](QWidget* window) {
      auto* dialog = qobject_cast<zk::TAuditDialog*>(window);
      if (!dialog) return;
      QCOMPARE(dialog->CBDeleteRoms->isChecked(), false);
      QCOMPARE(dialog->CBDeleteFiles->isChecked(), true);
      dialog->CBDeleteRoms->setChecked(true);
      if (text.isEmpty()) {
        dialog->close();  // the close box
        return;
      }
      for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == text) button->click();
    };
  };
  answers.Then(click("&Ok"));
  answers.Then(click("&Cancel"));
  answers.Then(click(""));
  answers.Then(click("&Ok"));  // through the window interface, for Repair

  QCOMPARE(audit.windowTitle(), QString("Audit"));
  QCOMPARE(audit.size(), QSize(248, 130));
  QCOMPARE(audit.findChild<QGroupBox*>()->title(), QString("Audit options"));
  QCOMPARE(audit.CBDeleteRoms->text(), QString("Delete unknown roms"));
  QCOMPARE(audit.CBDeleteFiles->text(), QString("Delete unknown files"));

  bool deleteRoms = false, deleteFiles = true;
  // OK gives true and copies both boxes back: deleteRoms becomes true and deleteFiles stays true.
  QVERIFY(program.Desktop.ShowAuditOptions(deleteRoms, deleteFiles));
  QVERIFY(deleteRoms && deleteFiles);
  QVERIFY(audit.CBDeleteRoms->y() < audit.CBDeleteFiles->y());
  for (int i = 0; i < 2; ++i) {  // Cancel, then the close box: nothing changes
    deleteRoms = false;
    deleteFiles = true;
    // Cancel and closing both give false and leave both flags as they were.
    QVERIFY(!program.Desktop.ShowAuditOptions(deleteRoms, deleteFiles));
    QVERIFY(!deleteRoms && deleteFiles);
  }
  // ShowAudit takes its options in a TAudit and answers with a modal result.
  zk::TAudit options;
  options.CBDeleteFiles = true;
  QVERIFY(program.Desktop.ShowAudit(options) == zk::TModalResult::Ok);
  QVERIFY(options.CBDeleteRoms && options.CBDeleteFiles);
  QVERIFY(answers.Done());
}

void WindowsTest::aboutBoxOpensItsLinksThroughTheDesktop() {
  DemoWorld world(DemoWorld::TStart::KnownEmulator);
  Program program;
  openedUrls_.clear();
  // Both link schemes are sent to OpenUrl by slot name rather than to an outside program.
  QDesktopServices::setUrlHandler("mailto", this, "OpenUrl");
  QDesktopServices::setUrlHandler("https", this, "OpenUrl");
  ModalAnswers answers;
  QStringList texts;
  answers.Then([&](QWidget* window) {
    auto* about = qobject_cast<zk::TAboutBox*>(window);
    if (!about) return;
    texts << about->windowTitle();
    for (QLabel* label : about->findChildren<QLabel*>()) texts << label->text();
    // The links as the user clicks them.
    for (QLabel* link : {about->MailLink, about->WebLink}) {
      const QString text = link->text();
      // Skips the six characters of href=" to reach the start of the address. For <a href="x">,
      // from lands on x, and the length runs to the closing quote.
      const qsizetype from = text.indexOf("href=\"") + 6;
      // Emitting linkActivated does what a click on the link does.
      emit link->linkActivated(text.mid(from, text.indexOf('"', from) - from));
    }
    for (QPushButton* button : about->findChildren<QPushButton*>())
      if (button->text() == "Close") button->click();
  });
  program.Desktop.MainWindow().MenuAction(TMainWindow::About)->trigger();
  // Removed at once so that no later test sends addresses here.
  QDesktopServices::unsetUrlHandler("mailto");
  QDesktopServices::unsetUrlHandler("https");

  QVERIFY(answers.Done());
  QVERIFY(!program.Desktop.AboutBox().isVisible());
  QVERIFY(texts.contains("About"));
  QVERIFY(texts.contains("Zelkovane version 1.30 - xx/04/1999"));
  QVERIFY(texts.contains("Mame Rom Manager"));
  QVERIFY(texts.contains("E Mail: "));
  QVERIFY(texts.contains("Get new versions at: "));
  // The mail address comes first, then the web page, in the order they were clicked.
  QCOMPARE(openedUrls_,
           QStringList({"mailto:zelkovane@example.org", "https://example.org/zelkovane/"}));
}

void WindowsTest::refreshAsksThenRepaintsBehindThePleaseWaitWindow() {
  DemoWorld world(DemoWorld::TStart::KnownEmulator);
  Program program;
  Start(program);
  TMainWindow& main = program.Desktop.MainWindow();
  zk::TPleaseWaitWindow& wait = program.Desktop.PleaseWaitWindow();

  // Counts the please-wait window's paints, and whether the main window was
  // disabled meanwhile.
  struct Watch : QObject {
    TMainWindow* Main = nullptr;
    int Paints = 0;
    bool MainDisabled = true;
    // Counts each paint of the please-wait window. MainDisabled stays true only if the main
    // window's central widget was disabled at every paint.
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) {
        ++Paints;
        MainDisabled = MainDisabled && !Main->centralWidget()->isEnabled();
      }
      // Returning false lets the paint go on.
      return false;
    }
  } watch;
  watch.Main = &main;
  wait.installEventFilter(&watch);

  ModalAnswers answers;
  QStringList boxes;
  // No comes first: the toolbar click asks, and then nothing runs.
  answers.Then([&](QWidget* w) { boxes << AnswerBox(w, QMessageBox::No); });
  main.ToolButton(TMainWindow::Refresh)->click();
  QCOMPARE(watch.Paints, 0);  // No: nothing ran

  // Then Yes through the menu entry, which shows both paths ask the same question.
  answers.Then([&](QWidget* w) { boxes << AnswerBox(w, QMessageBox::Yes); });
  main.MenuAction(TMainWindow::Refresh)->trigger();
  QVERIFY(answers.Done());
  const QString question = "information [Yes][No]: " + QString(zk::texts::kFullScan);
  QCOMPARE(boxes, QStringList({question, question}));
  // Painted during the work, so the window was given time to draw.
  QVERIFY(watch.Paints > 0);  // painted while the work ran
  QVERIFY(watch.MainDisabled);
  QVERIFY(!wait.isVisible());
  QVERIFY(main.centralWidget()->isEnabled());
  QCOMPARE(wait.windowTitle(), QString("Please wait..."));
  // The rescan rebuilt one root per set.
  QCOMPARE(program.Desktop.MameTree().rowCount(), program.Form->Games->SetsCount());
}

void WindowsTest::playWithoutASelectionSaysSo() {
  DemoWorld world(DemoWorld::TStart::KnownEmulator);
  Program program;
  Start(program);
  ModalAnswers answers;
  QStringList boxes;
  // The only window expected is the note that nothing is selected.
  answers.Then([&](QWidget* w) { boxes << AnswerBox(w, QMessageBox::Ok); });
  program.Desktop.MainWindow().ToolButton(TMainWindow::Play)->click();
  QCOMPARE(boxes, QStringList({"information [OK]: Choose a game before playing it !"}));
}

// A drop through the drop zone, the "New roms" tree in both views, the
// report opened through the desktop and the merge after its confirmation.
void WindowsTest::newRomsDroppedShownReportedAndMerged() {
  DemoWorld world(DemoWorld::TStart::KnownEmulator);
  Program program;
  Start(program);
  TMainWindow& main = program.Desktop.MainWindow();
  zk::TQtTreeView& tree = program.Desktop.NewRomsTree();
  // A rom of the missing set "Seed Spitter", as the demonstration makes it.
  const QString dir = world.Home() + "/drop";
  QDir().mkpath(dir);
  std::string data;
  // The rom's bytes are this line repeated four times.
  for (int i = 0; i < 4; ++i) data += "ZELKOVANE DEMO ROM zkseed.p1\n";
  std::ofstream((dir + "/rom").toStdString(), std::ios::binary) << data;
  const std::string archive = (dir + "/seed.zip").toStdString();
  std::string error;
  // The rom goes into the archive under the name zkseed.p1.
  QCOMPARE(zk::ziplib::AddFilesAs(archive, {{(dir + "/rom").toStdString(), "zkseed.p1"}}, 9, error),
           1);

  // Calls the drop receiver directly, skipping the drag events that the drop-zone test covers.
  main.DropZoneList->OnFilesDropped({archive});
  // The placeholder line stays first, and the archive's path is added after it.
  QCOMPARE(main.DropZoneList->count(), 2);
  QCOMPARE(main.DropZoneList->item(1)->text(), QString::fromStdString(archive));
  QString shown;
  DumpModel(tree, {}, 0, shown);
  // Under the All filter the set shows its pictures. The set's second rom, zkseed.p2, which the
  // archive lacks, shows picture 0.
  QCOMPARE(shown, QString("[1] Seed Spitter\n  [1] Seed Spitter\n    [2] zkseed.p1\n"
                          "    [0] zkseed.p2\n"));
  // "New": the same roms without pictures.
  main.CbFilterSrc->setCurrentIndex(1);
  shown.clear();
  DumpModel(tree, {}, 0, shown);
  QCOMPARE(shown, QString("Seed Spitter\n  Seed Spitter\n    zkseed.p1\n"));
  // The root's decoration is empty.
  QVERIFY(qvariant_cast<QIcon>(tree.data(tree.index(0, 0), Qt::DecorationRole)).isNull());

  openedUrls_.clear();
  // The report is caught as a file address instead of being opened.
  QDesktopServices::setUrlHandler("file", this, "OpenUrl");
  main.ToolButton(TMainWindow::Report)->click();
  QDesktopServices::unsetUrlHandler("file");
  QCOMPARE(openedUrls_.size(), 1);
  // The report is written under the work directory.
  QVERIFY(openedUrls_[0].endsWith("/zelkovane/work/srcreport.txt"));

  ModalAnswers answers;
  QStringList boxes;
  // The merge asks for confirmation first, and OK lets it run.
  answers.Then([&](QWidget* w) { boxes << AnswerBox(w, QMessageBox::Ok); });
  main.ToolButton(TMainWindow::Merge)->click();
  QVERIFY(answers.Done());
  QCOMPARE(boxes, QStringList({"confirmation [OK][Cancel]: " + QString(zk::texts::kMergeConfirm)}));
  QVERIFY(main.centralWidget()->isEnabled());
  QCOMPARE(tree.rowCount(), 0);  // "New": nothing new any more
  // The merged archive now sits in the emulator's roms directory.
  QVERIFY(QFileInfo::exists(world.MameDir() + "/roms/zkseed.zip"));
}

// The offscreen platform says so for every window it cannot raise or size
// by hints; the tests' own output stays readable without these lines.
QtMessageHandler testHandler = nullptr;
// Drops the offscreen plugin's messages by their prefix and hands every other message to the
// handler it replaced.
void QuietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith("This plugin does not support")) return;
  if (testHandler) testHandler(type, context, message);
}

void WindowsTest::aCommandThatFailsInAFillLeavesTheTreeShowing() {
  DemoWorld world(DemoWorld::TStart::KnownEmulator);
  Program program;
  ModalAnswers answers;
  QStringList boxes;
  answers.Then([&](QWidget* w) { boxes << AnswerBox(w, QMessageBox::Ok); });
  zk::TQtTreeView& tree = program.Desktop.MameTree();
  QTreeView* view = program.Desktop.MainWindow().MergeTreeView;
  // A fill that stops half way: its update is never ended by the fill.
  program.Desktop.MainWindow().Run([&] {
    // The throw leaves BeginUpdate open.
    tree.BeginUpdate();
    tree.AddChild(nullptr, "Half a tree", 0, nullptr);
    throw std::runtime_error("the fill failed");
  });
  QCOMPARE(boxes, QStringList({"error [OK]: the fill failed"}));
  // Run enabled the window again after the failure.
  QVERIFY(program.Desktop.MainWindow().centralWidget()->isEnabled());
  // The view shows what the fill added, and takes new nodes as they come.
  QVERIFY(view->visualRect(tree.index(0, 0)).isValid());
  tree.AddChild(nullptr, "One more", 0, nullptr);
  QVERIFY(view->visualRect(tree.index(1, 0)).isValid());
}

int main(int argc, char** argv) {
  // No display is needed: the windows are drawn offscreen unless the caller
  // chose a platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Constructed after the variable is set, because the platform is picked when the application is
  // built.
  QApplication app(argc, argv);
  WindowsTest test;
  // Test output goes through the handler the test library installs; this
  // one filters in front of it.
  QTimer::singleShot(0, [] { testHandler = qInstallMessageHandler(QuietOffscreen); });
  // Runs every private slot, passing on the command line so it can select tests or output.
  return QTest::qExec(&test, argc, argv);
}

#include "WindowsTest.moc"
