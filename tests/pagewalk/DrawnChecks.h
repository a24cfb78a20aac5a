#pragma once

#include "MainController.h"
#include "NSButtonExt.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPair>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStringList>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <limits>

// Checks of what a window draws, not of the data behind it: a view holding rows shows them, a
// toolbar shows its buttons. Each answers the faults it finds as lines "<where>: <what>".
namespace drawn {

// The first column a view shows.
inline int firstShownColumn(const QAbstractItemView *view) {
  const QAbstractItemModel *model = view->model();
  for (int column = 0; column < model->columnCount(); ++column) {
    if (auto *tree = qobject_cast<const QTreeView *>(view); tree && tree->isColumnHidden(column))
      continue;
    if (auto *table = qobject_cast<const QTableView *>(view); table && table->isColumnHidden(column))
      continue;
    return column;
  }
  return 0;
}

inline bool rowHidden(const QAbstractItemView *view, int row, const QModelIndex &parent) {
  if (auto *tree = qobject_cast<const QTreeView *>(view))
    return tree->isRowHidden(row, parent);
  if (auto *table = qobject_cast<const QTableView *>(view))
    return table->isRowHidden(row);
  if (auto *list = qobject_cast<const QListView *>(view))
    return list->isRowHidden(row);
  return false;
}

// What a row shows in any of its columns: a text or a picture.
inline QString rowText(const QAbstractItemModel *model, const QModelIndex &first) {
  QString text;
  for (int column = 0; column < model->columnCount(first.parent()); ++column) {
    const QModelIndex cell = first.siblingAtColumn(column);
    const QString cellText = cell.data(Qt::DisplayRole).toString().simplified();
    if (!cellText.isEmpty())
      text += (text.isEmpty() ? QString() : QStringLiteral(" | ")) + cellText;
    else if (!cell.data(Qt::DecorationRole).isNull() && text.isEmpty())
      text = QStringLiteral("(picture)");
  }
  return text;
}

// The rows of a view holding data, in the order the user reads them (a tree's open branches
// included, hidden rows left out): each row from the top of the viewport down has a place of its
// own below the row before, the view finds that very row at that place (a click there reaches
// it), and it shows a text or a picture. A view holding rows that shows none of them is a fault.
// Rows scrolled above or below the viewport are not looked at. `rows`, when given, receives the
// texts of the rows shown.
inline QStringList rowFaults(QAbstractItemView *view, const QString &where, QStringList *rows = nullptr) {
  QStringList faults;
  QAbstractItemModel *model = view->model();
  if (!model || !view->isVisible() || model->rowCount() == 0 || model->columnCount() == 0)
    return faults;
  const QRect shown = view->viewport()->rect();
  const int column = firstShownColumn(view);
  auto *list = qobject_cast<QListView *>(view);
  // A list flowing left to right (icons) places its rows side by side.
  const bool stacked = !list || list->flow() == QListView::TopToBottom;
  int seen = 0, onScreen = 0, above = 0;
  int previousBottom = std::numeric_limits<int>::min();
  bool below = false;
  std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
    for (int row = 0; row < model->rowCount(parent) && !below && seen < 400; ++row, ++seen) {
      if (rowHidden(view, row, parent))
        continue;
      const QModelIndex index = model->index(row, column, parent);
      const QString text = rowText(model, index);
      const QString name = QStringLiteral("row \"%1\"").arg(text.left(40));
      const QRect place = view->visualRect(index);
      if (!place.isValid() || place.height() <= 0) {
        faults << QStringLiteral("%1: %2 has no place in the view").arg(where, name);
        continue;
      }
      if (stacked && place.bottom() < shown.top()) {
        ++above;
        previousBottom = place.bottom();
        continue;
      }
      if (stacked && place.top() > shown.bottom()) {
        below = true;
        break;
      }
      ++onScreen;
      if (rows)
        *rows << text;
      if (stacked && place.top() <= previousBottom)
        faults << QStringLiteral("%1: %2 is drawn over the row before it").arg(where, name);
      previousBottom = place.bottom();
      const QPoint middle(std::clamp(place.center().x(), shown.left(), shown.right()), place.center().y());
      const QModelIndex there = view->indexAt(middle);
      if (there.row() != index.row() || there.parent() != index.parent())
        faults << QStringLiteral("%1: %2 shows \"%3\" in its place")
                      .arg(where, name, there.isValid() ? rowText(model, there.siblingAtColumn(column)) : QString());
      if (text.isEmpty())
        faults << QStringLiteral("%1: row %2 shows nothing").arg(where).arg(row);
      if (auto *tree = qobject_cast<QTreeView *>(view); tree && tree->isExpanded(index.siblingAtColumn(0)))
        walk(index.siblingAtColumn(0));
    }
  };
  walk(QModelIndex());
  if (onScreen == 0 && above == 0)
    faults << QStringLiteral("%1: shows none of its %2 rows").arg(where).arg(model->rowCount());
  return faults;
}

// The buttons on the main window's toolbar: every button not moved into its "more" menu is shown
// inside the bar with a title or a picture, on top in the window where it stands (nothing
// covers it), and apart from the others.
inline QStringList toolbarFaults(MainController *main, const QString &where) {
  QStringList faults;
  QWidget *bar = main ? main->toolbarView() : nullptr;
  if (!bar || !bar->isVisible())
    return {where + QStringLiteral(": no toolbar shown")};
  const QList<QAbstractButton *> inMore = main->toolbarButtonsInMore();
  QList<QPair<QRect, QString>> placed;
  for (auto *button : bar->findChildren<NSButtonExt *>(Qt::FindDirectChildrenOnly)) {
    if (inMore.contains(button) || button->isHidden())
      continue;
    const QString name = button->text().isEmpty() ? button->objectName() : button->text();
    const QRect r = button->geometry();
    if (!button->isVisible())
      faults << QStringLiteral("%1: \"%2\" is not shown").arg(where, name);
    if (r.width() <= 1 || r.height() <= 1)
      faults << QStringLiteral("%1: \"%2\" has no room (%3x%4)").arg(where, name).arg(r.width()).arg(r.height());
    if (button->text().trimmed().isEmpty() && button->image().isNull() && button->icon().isNull())
      faults << QStringLiteral("%1: \"%2\" shows neither a title nor a picture").arg(where, name);
    if (!bar->rect().contains(r))
      faults << QStringLiteral("%1: \"%2\" at %3,%4 leaves the bar").arg(where, name).arg(r.x()).arg(r.y());
    else if (QWidget *top = bar->window()->childAt(button->mapTo(bar->window(), button->rect().center()));
             top != button && !button->isAncestorOf(top))
      faults << QStringLiteral("%1: \"%2\" is covered by %3")
                    .arg(where, name,
                         top ? top->objectName() + QLatin1Char(' ') + top->metaObject()->className()
                             : QStringLiteral("nothing"));
    for (const auto &[other, otherName] : std::as_const(placed))
      if (other.intersects(r))
        faults << QStringLiteral("%1: \"%2\" overlaps \"%3\"").arg(where, name, otherName);
    placed.append({r, name});
  }
  if (placed.isEmpty())
    faults << where + QStringLiteral(": the toolbar shows no button");
  return faults;
}

// A label whose text does not fit its room: wrapped, its lines below its height; else its one
// line past its width.
inline bool labelCut(const QLabel *label) {
  return label->wordWrap() ? label->heightForWidth(label->width()) > label->height()
                           : label->minimumSizeHint().width() > label->width();
}

// The texts of a window's shown controls that are not read whole: a label's lines past its
// height or its one line past its width, or the label hidden in part by what holds it; a check
// box's or radio's text past its width; a button's or a group's title wider than its room.
inline QStringList cutTexts(QWidget *window) {
  QStringList cut;
  for (QWidget *w : window->findChildren<QWidget *>()) {
    if (!w->isVisibleTo(window))
      continue;
    if (auto *label = qobject_cast<QLabel *>(w)) {
      if (label->text().isEmpty())
        continue;
      // A form that scrolls shows a label once scrolled to it.
      for (QWidget *holder = label->parentWidget(); holder && holder != window; holder = holder->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(holder))
          scroll->ensureWidgetVisible(label, 0, 0);
      // What a window that is up hides of a label (a hidden one shows nothing to compare).
      const bool hidden = window->isVisible() && label->visibleRegion().boundingRect().size() != label->size();
      if (labelCut(label) || hidden)
        cut << label->text();
    } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
      const QString text = QString(button->text()).remove(QLatin1Char('&'));
      if (text.isEmpty())
        continue;
      const bool marked = qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w);
      if (marked ? button->width() < button->sizeHint().width()
                 : button->fontMetrics().horizontalAdvance(text) > button->contentsRect().width())
        cut << text;
    } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
      if (group->fontMetrics().horizontalAdvance(group->title()) > group->width())
        cut << group->title();
    }
  }
  return cut;
}

// Turns every stack and tab view that holds `page` to it, as the user's clicks do.
inline void turnTo(QWidget *page) {
  for (QWidget *w = page; w && !w->isWindow(); w = w->parentWidget()) {
    QWidget *holder = w->parentWidget();
    if (auto *stack = qobject_cast<QStackedWidget *>(holder)) {
      if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
        tabs->setCurrentWidget(w);
      else
        stack->setCurrentWidget(w);
    }
  }
  page->window()->show();
}

} // namespace drawn
