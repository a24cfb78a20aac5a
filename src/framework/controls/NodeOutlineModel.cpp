/*
 * Presents a caller-owned Node tree to Qt item views, each index carrying its Node as the internal
 * pointer. Because nodes may not know their parent, a child-to-parent hash is built recursively at
 * construction, on reloadData and for each appended subtree. parent() and indexOf() use it and
 * then scan the parent's children for the row. reloadValues re-announces every row, and
 * keepExpanded sets up a tree view that stays fully open.
 */
#include "NodeOutlineModel.h"

#include "Node.h"

#include <QHeaderView>
#include <QTreeView>

NodeOutlineModel::NodeOutlineModel(const Node *root, QStringList columnIdentifiers, QObject *parent)
    : QAbstractItemModel(parent), root_(root), columns_(std::move(columnIdentifiers)) {
  // Changes made to the tree later need reloadData or appendChild, or parent() cannot find the new
  // nodes.
  indexParents(root_);
}

void NodeOutlineModel::indexParents(const Node *node) {
  if (!node)
    return;
  for (const auto &child : node->children()) {
    parents_.insert(child.get(), node);
    indexParents(child.get());
  }
}

void NodeOutlineModel::reloadData() {
  beginResetModel();
  parents_.clear();
  indexParents(root_);
  endResetModel();
}

Node *NodeOutlineModel::appendChild(Node *parent, std::unique_ptr<Node> child) {
  if (!parent || !child)
    return nullptr;
  // The new node goes last: a parent holding 3 children gets row 3.
  const int row = parent->childCount();
  // The view must hear of the row before it exists, so begin comes before addChild.
  beginInsertRows(indexOf(parent), row, row);
  Node *added = parent->addChild(std::move(child));
  parents_.insert(added, parent);
  // The added node's own descendants are recorded too, so a whole subtree can be appended at once.
  indexParents(added);
  endInsertRows();
  return added;
}

void NodeOutlineModel::emitChanged(const QModelIndex &parent) {
  const int rows = rowCount(parent);
  if (rows == 0)
    return;
  // One signal per parent covers all its rows and columns; with 2 columns and 3 rows the range is
  // (0,0) to (2,1), then each row's children follow.
  emit dataChanged(index(0, 0, parent), index(rows - 1, columnCount() - 1, parent), {Qt::DisplayRole});
  for (int r = 0; r < rows; ++r)
    emitChanged(index(r, 0, parent));
}

void NodeOutlineModel::reloadValues() {
  emitChanged({});
}

const Node *NodeOutlineModel::nodeOf(const QModelIndex &index) const {
  return index.isValid() ? static_cast<const Node *>(index.internalPointer()) : root_;
}

QModelIndex NodeOutlineModel::indexOf(const Node *node, int column) const {
  if (!node || node == root_)
    return {};
  const Node *parent = parents_.value(node);
  if (!parent)
    return {};
  // The row is found by pointer comparison, so lookup time grows with the number of siblings.
  for (int i = 0; i < parent->childCount(); ++i)
    if (parent->childAt(i) == node)
      return createIndex(i, column, const_cast<Node *>(node));
  return {};
}

QModelIndex NodeOutlineModel::index(int row, int column, const QModelIndex &parent) const {
  const Node *node = nodeOf(parent);
  if (!node || column < 0 || column >= columnCount())
    return {};
  Node *child = node->childAt(row);
  return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex NodeOutlineModel::parent(const QModelIndex &child) const {
  if (!child.isValid())
    return {};
  // A top-level node's parent is the root, for which indexOf answers an invalid index.
  return indexOf(parents_.value(nodeOf(child)));
}

int NodeOutlineModel::rowCount(const QModelIndex &parent) const {
  // Only column 0 has children, as tree views expect.
  if (parent.isValid() && parent.column() != 0)
    return 0;
  const Node *node = nodeOf(parent);
  return node ? node->childCount() : 0;
}

int NodeOutlineModel::columnCount(const QModelIndex &) const {
  return int(columns_.size());
}

bool NodeOutlineModel::hasChildren(const QModelIndex &parent) const {
  return !parent.isValid() || rowCount(parent) > 0;
}

QVariant NodeOutlineModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole)
    return {};
  const Node *node = nodeOf(index);
  // An out-of-range column gives an empty identifier, so it shows the value.
  return columns_.value(index.column()) == QLatin1String("Attribute") ? node->name() : node->value();
}

QVariant NodeOutlineModel::headerData(int, Qt::Orientation, int) const {
  return {};
}

Qt::ItemFlags NodeOutlineModel::flags(const QModelIndex &index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void NodeOutlineModel::keepExpanded(QTreeView *view) {
  if (!view)
    return;
  view->setItemsExpandable(false);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->header()->setSectionsMovable(false);
  view->expandAll();
  // Collapsing an item re-expands it at once.
  QObject::connect(view, &QTreeView::collapsed, view, [view](const QModelIndex &index) { view->expand(index); });
  if (view->model())
    QObject::connect(view->model(), &QAbstractItemModel::modelReset, view, [view] { view->expandAll(); });
}
