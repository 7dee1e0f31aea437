#include "qt/DropZone.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMimeData>
#include <QUrl>

namespace zk {

TDropZone::TDropZone(QWidget* parent) : QListWidget(parent) {
  setObjectName("DropZoneList");
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

std::vector<std::string> TDropZone::DroppedFiles(const QMimeData* mime) {
  std::vector<std::string> paths;
  if (!mime || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls()) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    if (path.isEmpty() || QFileInfo(path).isDir()) continue;
    paths.push_back(path.toStdString());
  }
  return paths;
}

bool TDropZone::Accepts(const QMimeData* mime) const {
  return OnFilesDropped && mime && mime->hasUrls();
}

void TDropZone::dragEnterEvent(QDragEnterEvent* event) {
  if (Accepts(event->mimeData()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TDropZone::dragMoveEvent(QDragMoveEvent* event) {
  if (Accepts(event->mimeData()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TDropZone::dropEvent(QDropEvent* event) {
  if (!Accepts(event->mimeData())) {
    event->ignore();
    return;
  }
  // The paths are taken now (the drag's data belongs to its source) and
  // handled once the drop is over, so that the file manager that started the
  // drag is not kept waiting while the archives are read.
  const std::vector<std::string> paths = DroppedFiles(event->mimeData());
  event->acceptProposedAction();
  QMetaObject::invokeMethod(
      this,
      [this, paths] {
        if (OnFilesDropped) OnFilesDropped(paths);
      },
      Qt::QueuedConnection);
}

}  // namespace zk
