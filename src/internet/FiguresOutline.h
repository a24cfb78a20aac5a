#pragma once

#include "Node.h"
#include "QELUIController.h"

#include <QPointer>
#include <initializer_list>
#include <memory>

class NodeOutlineModel;
class NSOutlineViewExt;

// What the Statistics and Transfer outlines share: a two-column tree of worded captions and
// their figures under one top row, shown expanded in an outline view the builder hands over.
class FiguresOutline : public QELUIController {
  Q_OBJECT
public:
  // `title` is the wording key of the top row.
  FiguresOutline(const char *title, const QString &firstCaption, const QString &firstValue, QObject *parent);
  ~FiguresOutline() override;

  // Outlet, set by the builder before awakeFromNib().
  QPointer<NSOutlineViewExt> outlineView;

  const Node &root() const { return *root_; }
  NodeOutlineModel *model() const { return model_; }
  // The value and the caption shown in outline row `row`, counted from the top row.
  QString rowValue(int row) const;
  QString rowName(int row) const;

protected:
  void initializeNibResources() override;
  Node *top() const { return root_->childAt(0); }
  // A group under the top row with two captioned figures and what they show until known.
  Node *addGroup(const char *name, const char *firstCaption, const QString &firstValue, const char *secondCaption,
                 const QString &secondValue);
  // Every row in outline order.
  virtual QList<Node *> rows() const = 0;
  // Names the rows, in outline order, by their wording keys (a null key keeps its row's name),
  // then shows them.
  void wordRows(std::initializer_list<const char *> keys);
  // Shows the rows' names and values as they are now, every group open.
  void showRows();

private:
  std::unique_ptr<Node> root_;
  NodeOutlineModel *model_ = nullptr;
};
