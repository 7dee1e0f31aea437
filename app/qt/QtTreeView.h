#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <vector>

#include "gamedb/TreeView.h"

class QTreeView;

namespace zk {

// A tree of the main window. The fills add their nodes here, compactly (no
// widget item per node); a QTreeView shows them through this item model,
// which hands out texts and pictures only for the rows it paints. The
// selection is the view's current row.
class TQtTreeView : public QAbstractItemModel, public TTreeView {
  Q_OBJECT

 public:
  explicit TQtTreeView(QObject* parent = nullptr);

  // The view that shows this tree and holds its selection.
  void SetView(QTreeView* view);
  QTreeView* View() const { return view_; }
  // The node pictures by index; a node whose picture has no entry shows none.
  void SetPictures(std::vector<QIcon> pictures) { pictures_ = std::move(pictures); }
  const std::vector<QIcon>& Pictures() const { return pictures_; }

  // The tree interface of the fills.
  TTreeNode* AddChild(TTreeNode* parent, std::string text, int picture, void* object) override;
  void ReserveChildren(TTreeNode* parent, size_t count) override;
  void Clear() override;
  void ClearSelection() override;
  TTreeNode* Selected() const override;
  void BeginUpdate() override;
  void EndUpdate() override;
  void SortAlphabetically() override;
  const std::vector<TTreeNode*>& Roots() const override { return roots_; }

  // Ends an update that a failed fill left open, so that the view shows
  // the nodes it has again.
  void EndAllUpdates() {
    if (updating_ > 0) {
      updating_ = 1;
      EndUpdate();
    }
  }
  // Makes node the selected and current row (tests, and the view's keyboard).
  void Select(const TTreeNode* node);
  size_t NodeCount() const { return nodes_.size(); }
  QModelIndex IndexOf(const TTreeNode* node) const;
  static TTreeNode* NodeAt(const QModelIndex& index);

  // The item model.
  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  // A node with its position among its siblings, which the item model needs
  // to find a parent's row without searching.
  struct TNode : TTreeNode {
    int Row = 0;
  };
  static int RowOf(const TTreeNode* node) { return static_cast<const TNode*>(node)->Row; }
  void Renumber();

  TTreeNodeStore<TNode> nodes_;
  std::vector<TTreeNode*> roots_;
  std::vector<QIcon> pictures_;
  QTreeView* view_ = nullptr;
  int updating_ = 0;
};

}  // namespace zk
