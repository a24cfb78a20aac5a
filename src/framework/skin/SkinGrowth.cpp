/*
 * Fits a skin's child views to a window whose size differs from the skin's. grown works out one
 * rectangle by the half-window rule. Layout records a window's child widgets once through
 * remember, and apply works out each rectangle again from that record, so repeated resizes never
 * add up.
 */
#include "SkinGrowth.h"

#include <QWidget>

namespace SkinGrowth {

QRect grown(const QRect &base, const QSize &baseSize, const QSize &now) {
  // Negative in a window smaller than the skin's: the same views give up the room.
  const int dw = now.width() - baseSize.width();
  const int dh = now.height() - baseSize.height();
  QRect r = base;
  // With a skin 400 wide grown to 500: a view 250 wide becomes 350; a view 100 wide centred near x
  // 300 moves right by 100; one centred near x 100 stays put.
  if (base.width() * 2 > baseSize.width())
    r.setWidth(base.width() + dw);
  else if (base.center().x() * 2 > baseSize.width())
    r.translate(dw, 0);
  if (base.height() * 2 > baseSize.height())
    r.setHeight(base.height() + dh);
  else if (base.center().y() * 2 > baseSize.height())
    r.translate(0, dh);
  return r;
}

void Layout::remember(QWidget *window, const QSize &baseSize) {
  window_ = window;
  views_.clear();
  if (!window)
    return;
  baseSize_ = baseSize;
  for (QObject *child : window->children()) {
    auto *view = qobject_cast<QWidget *>(child);
    if (view && !view->isWindow())
      views_ << View{view, view->geometry()};
  }
}

void Layout::apply() {
  if (!window_)
    return;
  for (const View &v : std::as_const(views_))
    if (v.view)
      v.view->setGeometry(grown(v.base, baseSize_, window_->size()));
}

} // namespace SkinGrowth
