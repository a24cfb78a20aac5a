/*
 * Lays its items out left to right and starts a new row whenever the next one would run past the
 * right edge, so the height it needs grows as the width shrinks. arrange does both the placing,
 * for setGeometry, and the measuring, for heightForWidth, so the measured height always matches
 * what is placed. itemSize gives every item's width, narrowed for plain push buttons when compact
 * buttons are set.
 */
#include "FlowRow.h"

#include <QPushButton>
#include <QStyle>
#include <QWidget>

FlowRow::FlowRow(QWidget *parent, int spacing) : QLayout(parent) {
  setSpacing(spacing);
  setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items: each one is taken out and deleted here.
FlowRow::~FlowRow() {
  while (QLayoutItem *item = takeAt(0))
    delete item;
}

void FlowRow::addItem(QLayoutItem *item) {
  items_ << item;
}

QLayoutItem *FlowRow::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize FlowRow::itemSize(const QLayoutItem *item) const {
  const QSize hint = item->sizeHint();
  auto *button = compactButtons_ ? qobject_cast<QPushButton *>(item->widget()) : nullptr;
  // Buttons with an icon, a menu or no title keep their own hint, since the title-based measure
  // would not cover them.
  if (!button || !button->icon().isNull() || button->menu() || button->text().isEmpty())
    return hint;
  // The title and the frame's margins on either side, as the style draws them.
  const int title = button->fontMetrics().horizontalAdvance(QString(button->text()).remove(QLatin1Char('&')));
  const int margins = 2 * (button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                           button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button)) +
                      8;
  // Never wider than the hint, never narrower than the title with its margins or twice the height:
  // with a hint of 80×24 and a title with margins of 40, the width is min(80, max(40, 48)) = 48.
  return QSize(std::min(hint.width(), std::max(title + margins, 2 * hint.height())), hint.height());
}

QSize FlowRow::minimumSize() const {
  // The widest single item: any narrower and it would be cut.
  QSize size;
  for (const QLayoutItem *item : items_)
    if (!item->isEmpty())
      size = size.expandedTo(itemSize(item));
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowRow::sizeHint() const {
  // All in one row.
  int width = 0;
  int height = 0;
  for (const QLayoutItem *item : items_) {
    if (item->isEmpty())
      continue;
    // Spacing goes only between items, never before the first.
    width += itemSize(item).width() + (width > 0 ? spacing() : 0);
    height = std::max(height, itemSize(item).height());
  }
  const QMargins m = contentsMargins();
  return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowRow::setGeometry(const QRect &rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowRow::arrange(const QRect &rect, bool place) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  int x = area.x();
  int y = area.y();
  int rowHeight = 0;
  for (QLayoutItem *item : items_) {
    if (item->isEmpty())
      continue;
    const QSize size = itemSize(item);
    // An item that opens a row is placed even when it is wider than the area, so it takes a row of
    // its own rather than wrapping forever.
    if (x > area.x() && x + size.width() > area.right() + 1) {
      x = area.x();
      y += rowHeight + spacing();
      rowHeight = 0;
    }
    if (place)
      item->setGeometry(QRect(QPoint(x, y), size));
    x += size.width() + spacing();
    rowHeight = std::max(rowHeight, size.height());
  }
  // The area starts below the top margin, so the height includes it; with no margins, two rows of
  // 24 and spacing 6 give 24 + 6 + 24 = 54.
  return y + rowHeight - rect.y() + contentsMargins().bottom();
}
