/*
 * Paints a skin image as a widget's background, either as it is or stretched around fixed corner
 * margins. When the view fills a frameless translucent window from its origin, it also masks that
 * window to the image's opaque pixels plus its visible child widgets. setImage, setStretchCorners
 * and resizeEvent each reshape the window, so the mask follows what drawImage would paint at the
 * current size. ImageView centres its image at logical size. TabViewItem keeps its identifier as a
 * dynamic property and hides its tab, or itself outside a QTabWidget.
 */
#include "NSViewExt.h"

#include <qdrawutil.h>

#include "CocoaExt.h"

#include <QBitmap>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVariant>

NSViewExt::NSViewExt(QWidget *parent) : QWidget(parent) {}

void NSViewExt::setImage(const QImage &image) {
  backGroundImage_ = image;
  update();
  shapeWindow();
}

void NSViewExt::drawImage(QPainter *p) const {
  // The ratio turns image pixels into logical pixels, so a 200x100 image at ratio 2 counts as
  // 100x50; a ratio below 1 is treated as 1.
  const qreal ratio = std::max<qreal>(1.0, backGroundImage_.devicePixelRatio());
  const QSize logical = (QSizeF(backGroundImage_.size()) / ratio).toSize();
  // A view exactly the image's logical size, or no margins, draws the image unscaled at the
  // origin.
  if (stretchCorners_.isNull() || size() == logical) {
    p->drawImage(QPointF(0, 0), backGroundImage_);
    return;
  }
  const QPixmap picture = QPixmap::fromImage(backGroundImage_);
  // Margins are scaled into image pixels: a 10-pixel logical corner at ratio 2 takes 20 source
  // pixels and is drawn 10 logical pixels wide.
  const QMargins source(int(stretchCorners_.left() * ratio), int(stretchCorners_.top() * ratio),
                        int(stretchCorners_.right() * ratio), int(stretchCorners_.bottom() * ratio));
  // Corners are drawn unscaled, edges stretched along one axis, and the middle stretched both ways
  // to fill rect().
  qDrawBorderPixmap(p, rect(), stretchCorners_, picture, picture.rect(), source);
}

void NSViewExt::paintEvent(QPaintEvent *event) {
  if (backGroundImage_.isNull()) {
    QWidget::paintEvent(event);
    return;
  }
  // A translucent top-level window starts every paint from a clear backing store, so the image's
  // transparent parts show the desktop without clearing here; a child view draws over its parent.
  QPainter p(this);
  drawImage(&p);
}

void NSViewExt::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  shapeWindow();
}

QRegion NSViewExt::opaqueRegion() const {
  if (backGroundImage_.isNull() || width() <= 0 || height() <= 0)
    return {};
  // Painting into an offscreen image the view's size, starting transparent, gives the mask the
  // same stretching as the screen.
  QImage drawn(size(), QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::transparent);
  {
    QPainter p(&drawn);
    drawImage(&p);
  }
  // Children are added as whole rectangles so controls over transparent parts of the image are not
  // cut away by the mask.
  QRegion shape(QBitmap::fromImage(drawn.createAlphaMask(Qt::ThresholdAlphaDither)));
  for (QObject *child : children())
    if (auto *w = qobject_cast<QWidget *>(child); w && !w->isWindow() && w->isVisibleTo(this))
      shape += w->geometry();
  return shape;
}

void NSViewExt::shapeWindow() {
  QWidget *window = parentWidget();
  // Only a direct child at the window's origin qualifies, so the view's coordinates are the
  // window's.
  if (!window || !window->isWindow() || !window->testAttribute(Qt::WA_TranslucentBackground) ||
      !(window->windowFlags() & Qt::FramelessWindowHint) || pos() != QPoint(0, 0))
    return;
  const QRegion shape = opaqueRegion();
  // Without an image the window has no mask and shows whole.
  if (shape.isEmpty())
    window->clearMask();
  else
    window->setMask(shape);
}

void NSViewExt::setStretchCorners(const QMargins &corners) {
  stretchCorners_ = corners;
  update();
  shapeWindow();
}

ImageView::ImageView(QWidget *parent) : QWidget(parent) {}

void ImageView::setImage(const QImage &image) {
  image_ = image;
  updateGeometry();
  update();
}

QSize ImageView::sizeHint() const {
  // With no image the hint is 1x1, not zero.
  return image_.isNull() ? QSize(1, 1) : NSImageExt::logicalSize(image_).toSize();
}

void ImageView::paintEvent(QPaintEvent *) {
  if (image_.isNull())
    return;
  QPainter p(this);
  const QSizeF s = NSImageExt::logicalSize(image_);
  // An image larger than the view gets negative offsets and is cropped equally on both sides.
  p.drawImage(QPointF((width() - s.width()) / 2.0, (height() - s.height()) / 2.0), image_);
}

TabViewItem::TabViewItem(const QString &identifier, QWidget *parent) : QWidget(parent) {
  setIdentifier(identifier);
}

QString TabViewItem::identifier() const {
  return property("itemIdentifier").toString();
}
void TabViewItem::setIdentifier(const QString &identifier) {
  setProperty("itemIdentifier", identifier);
}

void TabViewItem::setItemHidden(bool hidden) {
  itemHidden_ = hidden;
  // A QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
  // grandparent.
  auto *stack = qobject_cast<QStackedWidget *>(parentWidget());
  auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
  if (tabs && tabs->indexOf(this) >= 0)
    tabs->setTabVisible(tabs->indexOf(this), !hidden);
  else
    setHidden(hidden);
}
