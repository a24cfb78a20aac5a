/*
 * Keeps a two-level tree of captions and figures, owned by root_ and shown through a
 * NodeOutlineModel. The constructor makes the top row with its first captioned figure; subclasses
 * add groups under it with addGroup and list every row in outline order through rows(), and
 * wordRows, rowValue and rowName all count by that order. The view receives the model only in
 * initializeNibResources, and only when outlineView was set.
 */
#include "FiguresOutline.h"

#include "NSTableViewExt.h"
#include "NodeOutlineModel.h"
#include "WordGlobe.h"

#include <QHeaderView>

using WordGlobe::word;

FiguresOutline::FiguresOutline(const char *title, const QString &firstCaption, const QString &firstValue,
                               QObject *parent)
    : QELUIController(parent), root_(std::make_unique<Node>()) {
  // The top row is root's first child, where top() looks for it; the title is worded, the first
  // caption is used as given.
  Node *topRow = root_->addChild(std::make_unique<Node>(word(title)));
  topRow->addChildWithName(firstCaption, firstValue);
  model_ = new NodeOutlineModel(root_.get(), {QStringLiteral("Attribute"), QStringLiteral("Value")}, this);
}

FiguresOutline::~FiguresOutline() = default;

Node *FiguresOutline::addGroup(const char *name, const char *firstCaption, const QString &firstValue,
                               const char *secondCaption, const QString &secondValue) {
  // Through the model: the outline's parent lookups and any view know of the new rows.
  auto group = std::make_unique<Node>(word(name));
  group->addChildWithName(word(firstCaption), firstValue);
  group->addChildWithName(word(secondCaption), secondValue);
  return model_->appendChild(top(), std::move(group));
}

void FiguresOutline::initializeNibResources() {
  if (!outlineView)
    return;
  outlineView->setModel(model_);
  outlineView->setHeaderHidden(true);
  outlineView->header()->setStretchLastSection(true);
  // The captions get the room their worded text needs; the values take the rest.
  outlineView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  NodeOutlineModel::keepExpanded(outlineView);
}

// Keys pair with rows by position: keys past the last row are skipped, and rows past the last key
// keep their names.
void FiguresOutline::wordRows(std::initializer_list<const char *> keys) {
  const QList<Node *> all = rows();
  int i = 0;
  for (const char *key : keys) {
    if (key && i < all.size())
      all[i]->setNodeName(word(key));
    ++i;
  }
  showRows();
}

void FiguresOutline::showRows() {
  model_->reloadValues();
  if (outlineView)
    outlineView->expandAll();
}

QString FiguresOutline::rowValue(int row) const {
  const QList<Node *> all = rows();
  // An index outside the rows gives an empty string.
  return row >= 0 && row < all.size() ? all[row]->value() : QString();
}

QString FiguresOutline::rowName(int row) const {
  const QList<Node *> all = rows();
  return row >= 0 && row < all.size() ? all[row]->name() : QString();
}
