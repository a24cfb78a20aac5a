#include "SkinCanvas.h"

#include <QPainter>
#include <QResizeEvent>
#include <qdrawutil.h>

SkinCanvas::SkinCanvas(QImage background, int titleBandHeight, QWidget *parent)
    : QWidget(parent), titleBandHeight_(std::max(0, titleBandHeight)) {
  setObjectName(QStringLiteral("wndMainContent"));
  ratio_ = std::max<qreal>(1.0, background.devicePixelRatio());
  const QSize size = (background.size() / ratio_);
  skinSize_ = QSize(size.width(), std::max(0, size.height() - titleBandHeight_));
  // The picture without its title band, in device pixels.
  const int band = std::min(int(titleBandHeight_ * ratio_), background.height());
  drawn_ = QRect(0, band, background.width(), background.height() - band);
  // Handed over whole: the pixmap takes the picture's pixels as they are (converted in place
  // where the screen wants another form), never a copy of them.
  if (!background.isNull())
    picture_ = QPixmap::fromImage(std::move(background));
  setMinimumSize(skinSize_);
  resize(skinSize_);
}

void SkinCanvas::paintEvent(QPaintEvent *) {
  QPainter p(this);
  if (picture_.isNull())
    return;
  if (size() == skinSize_ || borders_.isNull()) {
    p.drawPixmap(QRect(QPoint(0, 0), size() == skinSize_ ? skinSize_ : size()), picture_, drawn_);
    return;
  }
  const QMargins source(int(borders_.left() * ratio_), int(borders_.top() * ratio_), int(borders_.right() * ratio_),
                        int(borders_.bottom() * ratio_));
  qDrawBorderPixmap(&p, rect(), borders_, picture_, drawn_, source);
}

void SkinCanvas::growWithSize() {
  // Installed after the skin's own placement filter, so it sees a resize first: the parts are
  // still where the skin put them.
  installEventFilter(this);
}

bool SkinCanvas::eventFilter(QObject *watched, QEvent *event) {
  if (watched == this && event->type() == QEvent::Resize && layout_.isEmpty())
    layout_.remember(this, static_cast<QResizeEvent *>(event)->oldSize().isValid()
                               ? static_cast<QResizeEvent *>(event)->oldSize()
                               : skinSize_);
  return QWidget::eventFilter(watched, event);
}

void SkinCanvas::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  layout_.apply();
}
