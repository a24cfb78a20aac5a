#include "DrawerPanel.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>

namespace {

DrawerPanel::Edge opposite(DrawerPanel::Edge edge) {
  switch (edge) {
  case DrawerPanel::LeftEdge:
    return DrawerPanel::RightEdge;
  case DrawerPanel::RightEdge:
    return DrawerPanel::LeftEdge;
  case DrawerPanel::TopEdge:
    return DrawerPanel::BottomEdge;
  case DrawerPanel::BottomEdge:
    return DrawerPanel::TopEdge;
  }
  return edge;
}

} // namespace

DrawerPanel::DrawerPanel(const QSize &contentSize, Edge preferredEdge, QWidget *parentWindow)
    : QWidget(parentWindow, Qt::Drawer | Qt::FramelessWindowHint), sheet_(new QWidget(this)), contentSize_(contentSize),
      edge_(preferredEdge), animation_(new QPropertyAnimation(this, "geometry", this)) {
  // The parent keeps the keyboard when the drawer slides out; a click in the drawer gives it the
  // keyboard, and Escape then closes it.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAutoFillBackground(true);
  sheet_->setObjectName(QStringLiteral("drawerSheet"));
  auto *layout = new QVBoxLayout(sheet_);
  layout->setContentsMargins(1, 1, 1, 1); // inside the drawn edge
  animation_->setDuration(150);
  hide();
  if (parentWindow)
    parentWindow->installEventFilter(this);
}

void DrawerPanel::setContentView(QWidget *view) {
  if (contentView_ == view)
    return;
  if (contentView_)
    sheet_->layout()->removeWidget(contentView_);
  contentView_ = view;
  if (view)
    sheet_->layout()->addWidget(view);
}

void DrawerPanel::setParentWindow(QWidget *window) {
  if (parentWidget() == window)
    return;
  if (parentWidget())
    parentWidget()->removeEventFilter(this);
  const bool wasOpen = open_;
  animation_->stop();
  open_ = false;
  setParent(window, windowFlags());
  if (window)
    window->installEventFilter(this);
  hide();
  if (wasOpen && window)
    open();
}

void DrawerPanel::setContentSize(const QSize &size) {
  contentSize_ = size;
  relayout();
}
void DrawerPanel::setMinContentSize(const QSize &size) {
  minContentSize_ = size;
  relayout();
}
void DrawerPanel::setMaxContentSize(const QSize &size) {
  maxContentSize_ = size;
  relayout();
}
void DrawerPanel::setLeadingOffset(int offset) {
  leadingOffset_ = qMax(0, offset);
  relayout();
}
void DrawerPanel::setTrailingOffset(int offset) {
  trailingOffset_ = qMax(0, offset);
  relayout();
}

QSize DrawerPanel::boundedSize() const {
  return contentSize_.expandedTo(minContentSize_).boundedTo(maxContentSize_);
}

QRect DrawerPanel::openGeometryOn(Edge edge) const {
  const QWidget *w = parentWidget();
  if (!w)
    return {};
  // Beside the parent's frame, so that its title bar and borders stay clear too.
  const QRect frame = w->frameGeometry();
  const QSize size = boundedSize();
  switch (edge) {
  case LeftEdge:
  case RightEdge: {
    const int h = qMax(1, frame.height() - leadingOffset_ - trailingOffset_);
    const int width = qMax(1, size.width());
    const int x = edge == RightEdge ? frame.right() + 1 : frame.left() - width;
    return QRect(x, frame.top() + leadingOffset_, width, h);
  }
  case TopEdge:
  case BottomEdge: {
    const int wd = qMax(1, frame.width() - leadingOffset_ - trailingOffset_);
    const int height = qMax(1, size.height());
    const int y = edge == BottomEdge ? frame.bottom() + 1 : frame.top() - height;
    return QRect(frame.left() + leadingOffset_, y, wd, height);
  }
  }
  return {};
}

QRect DrawerPanel::screenArea() const {
  const QWidget *w = parentWidget();
  const QScreen *screen = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

int DrawerPanel::roomBeyond(Edge edge) const {
  const QWidget *w = parentWidget();
  const QRect area = screenArea();
  if (!w || !area.isValid())
    return QWIDGETSIZE_MAX;
  const QRect frame = w->frameGeometry();
  switch (edge) {
  case LeftEdge:
    return frame.left() - area.left();
  case RightEdge:
    return area.right() - frame.right();
  case TopEdge:
    return frame.top() - area.top();
  case BottomEdge:
    return area.bottom() - frame.bottom();
  }
  return 0;
}

int DrawerPanel::depthOn(Edge edge) const {
  const QRect r = openGeometryOn(edge);
  return edge == LeftEdge || edge == RightEdge ? r.width() : r.height();
}

DrawerPanel::Edge DrawerPanel::openEdge() const {
  const Edge other = opposite(edge_);
  if (roomBeyond(edge_) >= depthOn(edge_))
    return edge_;
  if (roomBeyond(other) >= depthOn(other))
    return other;
  // Room on neither side: the side with more of it shows more of the drawer.
  return roomBeyond(other) > roomBeyond(edge_) ? other : edge_;
}

void DrawerPanel::makeRoom() {
  // Where neither side has room, the window steps aside, as far as the screen lets it.
  QWidget *w = parentWidget();
  if (!w || !parentShowing() || (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
    return;
  const Edge edge = openEdge();
  const int shortfall = depthOn(edge) - roomBeyond(edge);
  const int shift = qMin(shortfall, roomBeyond(opposite(edge)));
  if (shortfall <= 0 || shift <= 0)
    return;
  switch (edge) {
  case RightEdge:
    w->move(w->pos() - QPoint(shift, 0));
    break;
  case LeftEdge:
    w->move(w->pos() + QPoint(shift, 0));
    break;
  case BottomEdge:
    w->move(w->pos() - QPoint(0, shift));
    break;
  case TopEdge:
    w->move(w->pos() + QPoint(0, shift));
    break;
  }
}

QRect DrawerPanel::openGeometry() const {
  const Edge edge = openEdge();
  QRect r = openGeometryOn(edge);
  // Short of room even so (a window nearly as wide as the screen), the drawer narrows to what
  // the screen has beside the window rather than running off it, down to a usable width.
  constexpr int kNarrowest = 120;
  const int room = roomBeyond(edge);
  if (room >= depthOn(edge) || room < kNarrowest)
    return r;
  switch (edge) {
  case RightEdge:
    r.setWidth(room);
    break;
  case LeftEdge:
    r.setLeft(r.right() + 1 - room);
    break;
  case BottomEdge:
    r.setHeight(room);
    break;
  case TopEdge:
    r.setTop(r.bottom() + 1 - room);
    break;
  }
  return r;
}

QRect DrawerPanel::closedGeometry() const {
  // Tucked against the parent's edge, one pixel deep: it slides out from there.
  QRect r = openGeometry();
  switch (openEdge()) {
  case RightEdge:
    r.setWidth(1);
    break;
  case LeftEdge:
    r.setLeft(r.right());
    break;
  case BottomEdge:
    r.setHeight(1);
    break;
  case TopEdge:
    r.setTop(r.bottom());
    break;
  }
  return r;
}

bool DrawerPanel::parentShowing() const {
  const QWidget *w = parentWidget();
  return w && w->isVisible() && !(w->windowState() & Qt::WindowMinimized);
}

void DrawerPanel::relayout() {
  placeSheet();
  if (animation_->state() == QAbstractAnimation::Running) {
    // A slide under way ends where the drawer now belongs.
    animation_->setEndValue(open_ ? openGeometry() : closedGeometry());
    return;
  }
  if (open_)
    setGeometry(openGeometry());
}

void DrawerPanel::placeSheet() {
  // The content keeps its full size while the window slides: the part beyond the parent's edge
  // shows, as if the drawer came out from behind the parent.
  const QSize full = openGeometry().size();
  sheet_->resize(full);
  // Laid out now, also while hidden: the skin may have placed the content view meanwhile.
  sheet_->layout()->invalidate();
  sheet_->layout()->activate();
  switch (openEdge()) {
  case RightEdge:
    sheet_->move(width() - full.width(), 0);
    break;
  case BottomEdge:
    sheet_->move(0, height() - full.height());
    break;
  case LeftEdge:
  case TopEdge:
    sheet_->move(0, 0);
    break;
  }
}

void DrawerPanel::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  placeSheet();
}

void DrawerPanel::paintEvent(QPaintEvent *event) {
  QWidget::paintEvent(event);
  // Without a frame of its own the drawer's edge would melt into a desktop of the same colour.
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void DrawerPanel::slideTo(const QRect &target, bool hideAtEnd) {
  animation_->stop();
  disconnect(animation_, &QPropertyAnimation::finished, this, nullptr);
  if (geometry() == target) {
    // Nothing to slide (closed again before the slide began).
    if (hideAtEnd)
      hide();
    return;
  }
  animation_->setStartValue(geometry());
  animation_->setEndValue(target);
  connect(animation_, &QPropertyAnimation::finished, this, [this, hideAtEnd] {
    if (hideAtEnd)
      hide();
  });
  animation_->start();
}

void DrawerPanel::open() {
  if (open_ || !parentWidget())
    return;
  open_ = true;
  makeRoom();
  if (animation_->state() != QAbstractAnimation::Running)
    setGeometry(closedGeometry());
  placeSheet();
  if (parentShowing()) {
    show();
    raise();
  }
  slideTo(openGeometry(), false);
  emit openChanged(true);
}

void DrawerPanel::close() {
  if (!open_)
    return;
  open_ = false;
  // The keyboard goes back to the window the drawer belongs to.
  if (isActiveWindow() && parentWidget())
    parentWidget()->activateWindow();
  slideTo(closedGeometry(), true);
  emit openChanged(false);
}

DrawerPanel::State DrawerPanel::state() const {
  const bool sliding = animation_->state() == QAbstractAnimation::Running;
  if (open_)
    return sliding ? OpeningState : OpenState;
  return sliding ? ClosingState : ClosedState;
}

void DrawerPanel::toggle() {
  open_ ? close() : open();
}

void DrawerPanel::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool DrawerPanel::eventFilter(QObject *watched, QEvent *event) {
  if (watched != parentWidget())
    return QWidget::eventFilter(watched, event);
  switch (event->type()) {
  case QEvent::Move:
  case QEvent::Resize:
    relayout();
    break;
  case QEvent::Show:
  case QEvent::WindowStateChange:
    // Back with its window, where it was left open.
    if (!parentShowing()) {
      hide();
    } else if (open_) {
      makeRoom();
      if (animation_->state() != QAbstractAnimation::Running)
        setGeometry(openGeometry());
      placeSheet();
      show();
    }
    break;
  case QEvent::Hide:
    // A window hidden (to the tray, or closed) takes its drawer with it; the drawer stays open
    // for when the window comes back.
    hide();
    break;
  default:
    break;
  }
  return QWidget::eventFilter(watched, event);
}
