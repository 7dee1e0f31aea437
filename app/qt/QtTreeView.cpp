/*
 * Keeps the tree's nodes in a node store and serves them to a QTreeView as a one-column, read-only
 * item model. Each index carries its node pointer, and each node's stored Row lets parent() answer
 * without searching. Between BeginUpdate and EndUpdate the model stays reset, so AddChild, Clear
 * and SortAlphabetically send no row signals; EndUpdate then renumbers every Row and ends the
 * reset. Outside an update, each change signals the view itself, and sorting renumbers at once.
 */
#include "qt/QtTreeView.h"

#include <QTreeView>
#include <algorithm>

#include "util/TextCompare.h"

namespace zk {

TQtTreeView::TQtTreeView(QObject* parent) : QAbstractItemModel(parent) {}

void TQtTreeView::SetView(QTreeView* view) {
  view_ = view;
  view_->setModel(this);
}

// The new node goes last among its siblings, so its row is the sibling count before the push: with
// three roots, a new root gets row 3.
TTreeNode* TQtTreeView::AddChild(TTreeNode* parent, std::string text, int picture, void* object) {
  std::vector<TTreeNode*>& siblings = parent ? parent->Children : roots_;
  const int row = static_cast<int>(siblings.size());
  // Outside an update the view is told of the one new row.
  if (!updating_) beginInsertRows(IndexOf(parent), row, row);
  TNode& node = nodes_.Add();
  node.Text = std::move(text);
  node.Picture = picture;
  node.Object = object;
  node.Parent = parent;
  node.Row = row;
  siblings.push_back(&node);
  if (!updating_) endInsertRows();
  return &node;
}

void TQtTreeView::ReserveChildren(TTreeNode* parent, size_t count) {
  (parent ? parent->Children : roots_).reserve(count);
}

void TQtTreeView::Clear() {
  if (!updating_) beginResetModel();
  roots_.clear();
  nodes_.Clear();
  if (!updating_) endResetModel();
}

void TQtTreeView::ClearSelection() {
  if (view_ && view_->selectionModel()) view_->selectionModel()->clear();
}

TTreeNode* TQtTreeView::Selected() const {
  // While an update is open the view's rows are stale, so no selection is reported.
  if (!view_ || !view_->selectionModel() || updating_) return nullptr;
  const QModelIndex current = view_->selectionModel()->currentIndex();
  // A current row that is not selected, as after ClearSelection, counts as no selection.
  if (!current.isValid() || !view_->selectionModel()->isSelected(current)) return nullptr;
  return NodeAt(current);
}

void TQtTreeView::Select(const TTreeNode* node) {
  if (!view_) return;
  const QModelIndex index = IndexOf(node);
  view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  view_->scrollTo(index);
}

void TQtTreeView::BeginUpdate() {
  // The view forgets every row until the update ends: nothing is painted or
  // laid out while nodes are added and sorted.
  if (updating_++ == 0) beginResetModel();
}

void TQtTreeView::EndUpdate() {
  // Updates nest by counting; only the outermost EndUpdate renumbers and ends the reset. An
  // EndUpdate with no open update does nothing.
  if (updating_ == 0 || --updating_ > 0) return;
  Renumber();
  endResetModel();
}

void TQtTreeView::SortAlphabetically() {
  if (!updating_) beginResetModel();
  SortNodesByText(roots_);
  // Every node's children are sorted too. Their Rows stay stale until Renumber, which inside an
  // update runs at EndUpdate.
  nodes_.ForEach([](TNode& node) { SortNodesByText(node.Children); });
  if (!updating_) {
    Renumber();
    endResetModel();
  }
}

// Each Row must match the node's place in its sibling vector after any sort, or IndexOf and
// parent() hand the view wrong rows.
void TQtTreeView::Renumber() {
  for (size_t i = 0; i < roots_.size(); ++i)
    static_cast<TNode*>(roots_[i])->Row = static_cast<int>(i);
  nodes_.ForEach([](TNode& node) {
    for (size_t i = 0; i < node.Children.size(); ++i)
      static_cast<TNode*>(node.Children[i])->Row = static_cast<int>(i);
  });
}

TTreeNode* TQtTreeView::NodeAt(const QModelIndex& index) {
  return index.isValid() ? static_cast<TTreeNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TQtTreeView::IndexOf(const TTreeNode* node) const {
  if (!node) return {};
  // The row comes from the stored Row, so it is right only after AddChild or Renumber.
  return createIndex(RowOf(node), 0, const_cast<TTreeNode*>(node));
}

QModelIndex TQtTreeView::index(int row, int column, const QModelIndex& parent) const {
  // Only column 0 exists; a negative or too-large row gives an invalid index.
  if (column != 0 || row < 0) return {};
  const TTreeNode* node = NodeAt(parent);
  const std::vector<TTreeNode*>& siblings = node ? node->Children : roots_;
  if (row >= static_cast<int>(siblings.size())) return {};
  return createIndex(row, 0, siblings[static_cast<size_t>(row)]);
}

QModelIndex TQtTreeView::parent(const QModelIndex& child) const {
  const TTreeNode* node = NodeAt(child);
  return node ? IndexOf(node->Parent) : QModelIndex();
}

int TQtTreeView::rowCount(const QModelIndex& parent) const {
  // Only items in column 0 have children.
  if (parent.column() > 0) return 0;
  const TTreeNode* node = NodeAt(parent);
  return static_cast<int>(node ? node->Children.size() : roots_.size());
}

int TQtTreeView::columnCount(const QModelIndex&) const {
  return 1;
}

bool TQtTreeView::hasChildren(const QModelIndex& parent) const {
  const TTreeNode* node = NodeAt(parent);
  return node ? !node->Children.empty() : !roots_.empty();
}

QVariant TQtTreeView::data(const QModelIndex& index, int role) const {
  const TTreeNode* node = NodeAt(index);
  if (!node) return {};
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromUtf8(node->Text.data(), static_cast<qsizetype>(node->Text.size()));
    case Qt::DecorationRole:
      // A picture index outside pictures_, negative ones included, shows no icon.
      if (node->Picture >= 0 && node->Picture < static_cast<int>(pictures_.size()))
        return pictures_[static_cast<size_t>(node->Picture)];
      return {};
    default:
      return {};
  }
}

Qt::ItemFlags TQtTreeView::flags(const QModelIndex& index) const {
  // Read-only: selectable, never editable.
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace zk
