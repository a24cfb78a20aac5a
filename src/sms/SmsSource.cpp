/*
 * Keeps a two-level tree of Node objects under root_: position folders, each holding box nodes. A
 * NodeOutlineModel shows the tree in an optional outline view. build clears the tree, adds the
 * folders in display order and then their boxes, and ends with reload; addSimFolder and
 * removeSimFolder change only the SIM folder. Choices travel both ways. View clicks pass through
 * selectionChanged and announceChoice to the nodeSelected callback, while showChoice copies an
 * outside choice into the view and uses showingChoice_ to stop it echoing back. selectedNode_ is a
 * raw pointer into the tree, so it is cleared whenever the nodes it may point at are destroyed.
 */
#include "SmsSource.h"

#include "NSTableViewExt.h"
#include "NodeOutlineModel.h"
#include "QelPosition.h"

#include <QDebug>
#include <QItemSelectionModel>

// Set by each constructor. The destructor clears it only while it still points at that instance,
// so a newer instance stays registered when an older one goes.
SmsSource *g_SmsSource = nullptr;

namespace {
const QString kSimName = QStringLiteral("AT_SIM");

// A folder with any other name accepts every box code. This is a numeric range check, so it admits
// every code between InBox and DraftBox.
bool folderHolds(const Node *folder, int box) {
  const QString &name = folder->positionNameInParentNode();
  // The SIM and the device memory hold the three boxes the box list offers for them.
  if (name == QLatin1String("AT_SIM") || name == QLatin1String("AT_ME"))
    return box >= InBox && box <= DraftBox;
  return true;
}
} // namespace

SmsSource::SmsSource(QObject *parent) : QObject(parent), root_(std::make_unique<Node>()) {
  g_SmsSource = this;
  model_ = new NodeOutlineModel(root_.get(), {QStringLiteral("Attribute")}, this);
}

// Members are destroyed before ~QObject deletes the children. Left to its parent, the model would
// outlive root_.
SmsSource::~SmsSource() {
  // The model goes before the tree it shows.
  delete model_;
  model_ = nullptr;
  if (g_SmsSource == this)
    g_SmsSource = nullptr;
}

void SmsSource::setOutlineView(NSOutlineViewExt *view) {
  outlineView_ = view;
  if (!view)
    return;
  view->setModel(model_);
  NodeOutlineModel::keepExpanded(view);
  // The lambda's context is this, so the connection ends when the source is destroyed.
  connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { selectionChanged(); });
}

void SmsSource::build(const QVariant &positionOrder, const SmsBoxTables &boxes, bool cardReady) {
  // Clearing the children destroys every node, so the selected pointer is dropped with them.
  root_->children().clear();
  selectedNode_ = nullptr;
  const QVariantMap order = positionOrder.toMap();
  if (order.isEmpty()) {
    addChildNodeOfSavePosition(QStringLiteral("AT_PC"), 0, AT_PC, cardReady);
    addChildNodeOfSavePosition(kSimName, 1, AT_SIM, cardReady);
  } else {
    // Folders in display order, whatever order the dictionary yields its keys in.
    QList<QPair<int, QString>> sorted;
    // A QVariantMap yields its keys in name order, and the stable sort keeps that order among
    // equal display orders. For example, {"AT_SIM":1, "AT_PC":0} gives AT_PC and then AT_SIM.
    for (auto it = order.cbegin(); it != order.cend(); ++it)
      sorted.append({it.value().toInt(), it.key()});
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[displayOrder, name] : sorted) {
      int code = QelPositionManager::positionCodeOfName(name);
      // An unknown name still gets its folder, under that name, but with the AT_PC code.
      if (code < 0) {
        qWarning("error://position config file read error...");
        code = AT_PC;
      }
      addChildNodeOfSavePosition(name, displayOrder, code, cardReady);
    }
  }
  addMsgBoxNodes(boxes);
  reload();
}

Node *SmsSource::addChildNodeOfSavePosition(const QString &name, int order, int position, bool cardReady) {
  // Only the SIM folder is refused. It needs a ready card and may exist only once, while other
  // names are appended even when repeated.
  if (name == kSimName && (!cardReady || getNodeofSavePosByPositonName(kSimName)))
    return nullptr;
  auto node = std::make_unique<Node>();
  // Negative orders and codes are clamped to 0 before the unsigned cast.
  node->setOrderInParentNode(quint32(std::max(0, order)));
  node->setPositionNameInParentNode(name);
  node->setPositonInParentNode(quint32(std::max(0, position)));
  node->setParent_Node(root_.get());
  // The SIM folder keeps its place in the display order among the others.
  auto &children = root_->children();
  auto at = children.end();
  // The SIM folder goes before the first child with a larger order. With folders of order 0 and 2,
  // a SIM of order 1 lands between them; with no larger order it goes last.
  if (name == kSimName)
    at = std::find_if(children.begin(), children.end(),
                      [order](const std::unique_ptr<Node> &c) { return int(c->orderInParentNode()) > order; });
  return children.insert(at, std::move(node))->get();
}

void SmsSource::addChildNodeOfMsgBox(const QString &boxName, int order, int box, Node *only) {
  // With `only` set, every other folder is skipped, so adding a box to one new folder does not
  // duplicate it in the rest.
  for (const std::unique_ptr<Node> &folder : root_->children()) {
    if ((only && folder.get() != only) || !folderHolds(folder.get(), box))
      continue;
    auto node = std::make_unique<Node>();
    node->setOrderInParentNode(quint32(std::max(0, order)));
    node->setPositionNameInParentNode(boxName);
    node->setPositonInParentNode(quint32(std::max(0, box)));
    node->setParent_Node(folder.get());
    folder->addChild(std::move(node));
  }
}

void SmsSource::addMsgBoxNodes(const SmsBoxTables &boxes, Node *only) {
  // With no listed boxes, each default box code also serves as its order and as its index into
  // smsBoxNames().
  if (boxes.listedBoxCount() == 0) {
    for (int box : {InBox, OutBox, DraftBox})
      addChildNodeOfMsgBox(smsBoxNames().at(box), box, box, only);
    return;
  }
  for (int order = 0; order < boxes.listedBoxCount(); ++order) {
    const int box = boxes.boxAtDisplayOrder(order);
    // Boxes with a negative code are skipped, but the later boxes keep their display index as
    // their order, which leaves a gap.
    if (box >= 0)
      addChildNodeOfMsgBox(boxes.getBoxStrWithBox(box), order, box, only);
  }
}

Node *SmsSource::addSimFolder(const SmsBoxTables &boxes) {
  // cardReady is passed as true, so null here only means a SIM folder is already there.
  Node *sim = addChildNodeOfSavePosition(kSimName, 1, AT_SIM, true);
  if (!sim)
    return nullptr;
  addMsgBoxNodes(boxes, sim);
  reload();
  return sim;
}

bool SmsSource::removeSimFolder() {
  auto &children = root_->children();
  const auto it = std::find_if(children.begin(), children.end(), [](const std::unique_ptr<Node> &c) {
    return c->positionNameInParentNode() == kSimName;
  });
  if (it == children.end())
    return false;
  // The folder and its boxes are destroyed by the erase, so a selection on either of them is
  // dropped first.
  if (selectedNode_ && (selectedNode_ == it->get() || selectedNode_->parent_Node() == it->get()))
    selectedNode_ = nullptr;
  children.erase(it);
  reload();
  return true;
}

Node *SmsSource::getNodeofSavePosByPositonName(const QString &name) const {
  // A null name matches nothing, although an empty non-null name can match a folder with an empty
  // name. Only top-level folders are searched, and the first match wins.
  if (name.isNull())
    return nullptr;
  for (const std::unique_ptr<Node> &folder : root_->children())
    if (folder->positionNameInParentNode() == name)
      return folder.get();
  return nullptr;
}

Node *SmsSource::getNodeOfBoxByPositonNameAndSavePos(const QString &positionName, const QString &boxName) const {
  Node *folder = getNodeofSavePosByPositonName(positionName);
  if (!folder || boxName.isNull())
    return nullptr;
  // The first box of that name under the first folder of that name is returned.
  for (const std::unique_ptr<Node> &box : folder->children())
    if (box->positionNameInParentNode() == boxName)
      return box.get();
  return nullptr;
}

void SmsSource::selectNode(const Node *node) {
  if (outlineView_ && node) {
    // With a view, the current-index change comes back through selectionChanged, which records and
    // announces the node. It is not announced here as well.
    outlineView_->setCurrentIndex(model_->indexOf(node));
    return;
  }
  // With no view, or with a null node, the choice is taken directly, and a null node clears it
  // without any announcement.
  selectedNode_ = node;
  if (node)
    announceChoice(node);
}

void SmsSource::showChoice(int position, int box) {
  const Node *node = nullptr;
  for (const std::unique_ptr<Node> &folder : root_->children()) {
    // The first folder with the position code is used. The box loop does not stop, so the last
    // child with the box code wins, and the folder stays the choice when none matches.
    if (int(folder->positonInParentNode()) != position)
      continue;
    node = folder.get();
    for (const std::unique_ptr<Node> &child : folder->children())
      if (int(child->positonInParentNode()) == box)
        node = child.get();
    break;
  }
  // The choice is recorded even when no view is attached.
  selectedNode_ = node;
  if (!outlineView_)
    return;
  const QModelIndex index = node ? model_->indexOf(node) : QModelIndex();
  if (outlineView_->currentIndex() == index)
    return;
  // Shown, not chosen again: the lists already hold this choice.
  showingChoice_ = true;
  if (index.isValid())
    outlineView_->setCurrentIndex(index);
  else
    outlineView_->selectionModel()->clearCurrentIndex();
  showingChoice_ = false;
}

void SmsSource::selectionChanged() {
  if (showingChoice_)
    return;
  const Node *node = outlineView_ ? model_->nodeOf(outlineView_->currentIndex()) : nullptr;
  // Clicks that land on nothing or on the root keep the previous choice.
  if (!node || node == root_.get())
    return;
  selectedNode_ = node;
  announceChoice(node);
}

// A box is told as its folder's position and its own; a folder as its position alone.
void SmsSource::announceChoice(const Node *node) {
  // With no callback set, a choice is recorded but not announced.
  if (!nodeSelected)
    return;
  const Node *parent = node->parent_Node();
  if (parent && parent != root_.get())
    nodeSelected(int(parent->positonInParentNode()), int(node->positonInParentNode()));
  else
    nodeSelected(int(node->positonInParentNode()), -1);
}

// After the model is rebuilt, every folder is expanded again.
void SmsSource::reload() {
  model_->reloadData();
  if (outlineView_)
    outlineView_->expandAll();
}

// Only titles change here, so the view keeps its shape and its expansion.
void SmsSource::reloadTitles() {
  model_->reloadValues();
}
