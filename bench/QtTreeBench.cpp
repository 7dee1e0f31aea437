// zk_bench_qt_tree: the desktop program at real scale, in one process, with
// the same windows and logic as zelkovane (offscreen unless a platform is
// chosen). Uses the settings and emulator of the current HOME (bench/qt.sh
// prepares them). Prints:
//   start:   the whole start sequence (version check, games.dat, the caches
//            of the rom directories, analysis, "Mame roms" fill), and the
//            longest time the program went without processing window events
//   fill:    FillMameTree with "All" into the window's tree, then its first
//            paint (the visible rows drawn), three times (or FILLS times:
//            zk_bench_qt_tree [FILLS])
//   scroll:  paints of the tree scrolled page by page through the top sets
//   peak:    the process's peak resident memory
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "PeakMemory.h"
#include "gamedb/GamesList.h"
#include "qt/MainWindow.h"
#include "qt/QtDesktop.h"
#include "qt/QtTreeView.h"
#include "shell/MainForm.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  zk::TQtDesktop desktop;
  desktop.OnTerminate = [] {};
  auto form = std::make_unique<zk::TForm1>(desktop);
  desktop.Attach(*form);
  desktop.ShowMainWindow();
  QApplication::processEvents();

  // A 5 ms timer: the longest gap between its ticks is the longest time the
  // program went without processing events.
  QElapsedTimer sinceTick;
  qint64 longestGap = 0;
  QTimer ticker;
  ticker.setInterval(5);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (sinceTick.isValid()) longestGap = std::max(longestGap, sinceTick.elapsed());
    sinceTick.start();
  });
  ticker.start();
  QElapsedTimer clock;
  clock.start();
  desktop.MainWindow().Run([&] { form->FormShow(); });
  const double start = clock.nsecsElapsed() / 1e9;
  ticker.stop();
  if (form->FirstShow || desktop.Terminated()) {
    std::fprintf(stderr, "the start did not complete: %s\n", form->StartError.c_str());
    return 1;
  }
  zk::TQtTreeView& tree = desktop.MameTree();
  std::printf("start: %.3f s (sets %d, nodes %zu), longest time without events %lld ms\n", start,
              form->Games->SetsCount(), tree.NodeCount(), static_cast<long long>(longestGap));

  QTreeView* view = desktop.MainWindow().MergeTreeView;
  const int fills = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  for (int i = 0; i < fills; ++i) {
    clock.restart();
    form->CBFilterDest = 0;
    form->FillMameTree(false);
    const double fill = clock.nsecsElapsed() / 1e9;
    view->viewport()->repaint();
    const double painted = clock.nsecsElapsed() / 1e9;
    std::printf("fill All: %.3f s, with first paint %.3f s (%zu nodes, %d sets shown)\n", fill,
                painted, tree.NodeCount(), tree.rowCount());
  }
  // Scrolling: every top-level set expanded on the way, one page at a time.
  clock.restart();
  QScrollBar* bar = view->verticalScrollBar();
  int pages = 0;
  for (int row = 0; row < 2000 && row < tree.rowCount(); ++row) view->expand(tree.index(row, 0));
  for (; pages < 200 && bar->value() < bar->maximum(); ++pages) {
    bar->setValue(bar->value() + bar->pageStep());
    view->viewport()->repaint();
  }
  const double scroll = clock.nsecsElapsed() / 1e9;
  std::printf("scroll: %d pages in %.3f s (%.2f ms a page)\n", pages, scroll,
              pages ? scroll * 1000 / pages : 0.0);
  std::printf("peak: %.0f MiB\n", zkbench::PeakMiB());
  return 0;
}
