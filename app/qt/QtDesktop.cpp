#include "qt/QtDesktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "platform/ProcessRunner.h"
#include "qt/AboutBox.h"
#include "qt/AuditDialog.h"
#include "qt/MainWindow.h"
#include "qt/OptionsDialog.h"
#include "qt/PleaseWaitWindow.h"
#include "qt/ProgressWindow.h"
#include "qt/QtTreeView.h"
#include "qt/WindowLook.h"
#include "shell/MainForm.h"
#include "shell/ShellTexts.h"

namespace zk {
namespace {

// Pending events are processed at most this often during long work: often
// enough for smooth repaints, rarely enough to cost nothing measurable.
constexpr qint64 kEventPaceMs = 15;

// A chooser filter "Description (...)|patterns|Description|patterns" as the
// dialog's name filters, "Description (patterns)"; ";" separates patterns.
QStringList NameFilters(const std::string& filter) {
  const QStringList parts = Q(filter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    if (const qsizetype open = description.lastIndexOf('('); open > 0 && description.endsWith(')'))
      description = description.left(open).trimmed();
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    filters << description + " (" + patterns.trimmed() + ")";
  }
  return filters;
}

}  // namespace

TQtDesktop::TQtDesktop()
    : treeIn_(std::make_unique<TQtTreeView>()), mergeTree_(std::make_unique<TQtTreeView>()) {
  // The six windows, in the order the program has always created them.
  main_ = std::make_unique<TMainWindow>(*treeIn_, *mergeTree_);
  progress_ = new TProgressWindow(main_.get());
  about_ = new TAboutBox(main_.get());
  pleaseWait_ = new TPleaseWaitWindow(main_.get());
  options_ = new TOptionsDialog(main_.get(), [this](const std::function<void()>& handler) {
    try {
      handler();
    } catch (const std::exception& error) {
      MessageBox(error.what(), TMsgKind::Error, TMsgButtons::Ok);
    }
  });
  audit_ = new TAuditDialog(main_.get());
}

TQtDesktop::~TQtDesktop() {
  OnWaitForProcess = nullptr;
  // The windows go before the tree models that their views show.
  main_.reset();
}

void TQtDesktop::Attach(TForm1& form) {
  main_->Attach(form);
  main_->ShowState(form);
  // Waiting for the emulator (version, game list) keeps the windows painted.
  OnWaitForProcess = [this] { ProcessMessages(); };
}

void TQtDesktop::ShowMainWindow() {
  main_->show();
  CenterOnScreen(main_.get());
}

TMsgAnswer TQtDesktop::MessageBox(const std::string& text, TMsgKind kind, TMsgButtons buttons) {
  static const QMessageBox::Icon kIcons[] = {QMessageBox::Information, QMessageBox::Warning,
                                             QMessageBox::Critical, QMessageBox::Question};
  QMessageBox box(kIcons[static_cast<int>(kind)], Q(texts::kAppTitle), Q(text),
                  QMessageBox::NoButton, main_.get());
  switch (buttons) {
    case TMsgButtons::Ok:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case TMsgButtons::OkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case TMsgButtons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
  }
  box.exec();
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok:
      return TMsgAnswer::Ok;
    case QMessageBox::Yes:
      return TMsgAnswer::Yes;
    case QMessageBox::No:
      return TMsgAnswer::No;
    default:
      // Escape or the close box: the box's negative answer.
      return buttons == TMsgButtons::YesNo ? TMsgAnswer::No
             : buttons == TMsgButtons::Ok  ? TMsgAnswer::Ok
                                           : TMsgAnswer::Cancel;
  }
}

bool TQtDesktop::ChooseFile(const TFileChooser& chooser, std::string& path) {
  // The desktop's own dialog where it offers one. The read-only box of
  // other systems has no counterpart here.
  QFileDialog dialog(main_.get(), Q(chooser.Title), Q(chooser.InitialDir));
  dialog.setObjectName("EmulatorChooser");
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(chooser.MustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setNameFilters(NameFilters(chooser.Filter));
  if (!chooser.DefaultExt.empty()) dialog.setDefaultSuffix(Q(chooser.DefaultExt));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  path = dialog.selectedFiles().front().toStdString();
  return true;
}

bool TQtDesktop::ChooseDirectory(const std::string& initialDir, std::string& dir) {
  QFileDialog dialog(main_.get(), QObject::tr("Select a roms directory"), Q(initialDir));
  dialog.setObjectName("DirectoryChooser");
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  dir = dialog.selectedFiles().front().toStdString();
  return true;
}

TModalResult TQtDesktop::ShowOptions(TformOptions& options) {
  return options_->Execute(options) ? TModalResult::Ok : TModalResult::Cancel;
}

bool TQtDesktop::ShowAuditOptions(bool& deleteRoms, bool& deleteFiles) {
  CenterOnScreen(audit_);
  return audit_->Execute(deleteRoms, deleteFiles);
}

TModalResult TQtDesktop::ShowAudit(TAudit& audit) {
  bool deleteRoms = audit.CBDeleteRoms;
  bool deleteFiles = audit.CBDeleteFiles;
  if (!ShowAuditOptions(deleteRoms, deleteFiles)) return TModalResult::Cancel;
  audit.CBDeleteRoms = deleteRoms;
  audit.CBDeleteFiles = deleteFiles;
  return TModalResult::Ok;
}

void TQtDesktop::ShowAbout() {
  about_->adjustSize();
  CenterOnScreen(about_);
  about_->exec();
}

void TQtDesktop::OpenTextFile(const std::string& path) {
  // The desktop's default application for text files; a failure to start it
  // is not reported (the file stays where it is).
  QDesktopServices::openUrl(QUrl::fromLocalFile(Q(path)));
}

TTreeView& TQtDesktop::MergeTreeView() {
  return *mergeTree_;
}

TTreeView& TQtDesktop::TreeViewIn() {
  return *treeIn_;
}

void TQtDesktop::MainWindowChanged(const TForm1& form) {
  main_->ShowState(form);
}

void TQtDesktop::ProgressWindowChanged(const TProgressFrm& window) {
  const bool shown = progress_->isVisible();
  progress_->ShowState(window);
  // A window that has just appeared or gone is painted at once.
  if (shown != progress_->isVisible()) ProcessMessagesNow();
}

void TQtDesktop::PleaseWaitChanged(const TPleaseWaitFrm& window) {
  const bool shown = pleaseWait_->isVisible();
  pleaseWait_->ShowState(window);
  if (shown != pleaseWait_->isVisible()) ProcessMessagesNow();
}

void TQtDesktop::ProcessMessages() {
  if (sinceEvents_.isValid() && sinceEvents_.elapsed() < kEventPaceMs) return;
  ProcessMessagesNow();
}

void TQtDesktop::ProcessMessagesNow() {
  // Paints, window-system requests (the desktop's "are you there" pings)
  // and timers; clicks and keys wait for the end of the work.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  sinceEvents_.start();
}

void TQtDesktop::RestoreMainWindow() {
  if (main_->isMinimized()) main_->showNormal();
  main_->raise();
  main_->activateWindow();
}

void TQtDesktop::Terminate() {
  terminated_ = true;
  if (OnTerminate) OnTerminate();
}

}  // namespace zk
