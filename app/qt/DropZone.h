#pragma once

#include <QListWidget>
#include <functional>
#include <string>
#include <vector>

namespace zk {

// The "Zip dropping zone" list: shows the dropped archives and accepts files
// dragged from a file manager. A drop hands on the local files it carries,
// in the drop's order; directories and anything that is not a local file are
// left out.
class TDropZone : public QListWidget {
  Q_OBJECT

 public:
  explicit TDropZone(QWidget* parent);

  // Receives the files of each drop; while unset, drops are refused.
  std::function<void(const std::vector<std::string>& paths)> OnFilesDropped;

  // The local files of a drop, in its order, without directories.
  static std::vector<std::string> DroppedFiles(const QMimeData* mime);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool Accepts(const QMimeData* mime) const;
};

}  // namespace zk
