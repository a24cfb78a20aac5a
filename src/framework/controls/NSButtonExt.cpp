/*
 * Push buttons that, when clicked, call an action on a target by name and can draw an image and a
 * title side by side, above, below or over each other. sizeHint and paintEvent share the same
 * image positions and gap, so the size asked for is the size drawn. NSFlickerButton draws its own
 * looks (up, hover, down, disabled) from images and title colours, tracks press and pointer state
 * itself, and joins buttons into groups through the notification centre, where posting the group's
 * name marks the sender as chosen and every other member as not.
 */
#include "NSButtonExt.h"

#include "CocoaExt.h"
#include "DispatchTargets.h"
#include "NotificationCenter.h"

#include <QEnterEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace {
// Pixels between image and title; used by both sizeHint and paintEvent so that the two agree.
constexpr int kTitleGap = 2;
}

NSButtonExt::NSButtonExt(QWidget *parent) : QPushButton(parent) {
  // Clicks reported by the base button, whether by mouse or by keyboard, all go through
  // sendAction.
  connect(this, &QAbstractButton::clicked, this, [this] { sendAction(); });
}

NSButtonExt::NSButtonExt(const QString &title, QWidget *parent) : NSButtonExt(parent) {
  setText(title);
}

// An invalid colour is ignored, so the colour set before stays.
void NSButtonExt::setTitleColor(const QColor &color) {
  if (!color.isValid())
    return;
  titleColor_ = color;
  applyTitleColor();
}

// Both roles are set so that the title keeps the colour whichever one the style paints with.
void NSButtonExt::applyTitleColor() {
  if (!titleColor_.isValid())
    return;
  QPalette pal = palette();
  pal.setColor(QPalette::ButtonText, titleColor_);
  pal.setColor(QPalette::WindowText, titleColor_);
  setPalette(pal);
  update();
}

void NSButtonExt::setTitle(const QString &title) {
  setText(title);
  applyTitleColor();
}

// The size hint depends on the image, so the layout is told to measure again.
void NSButtonExt::setImage(const QImage &image) {
  image_ = image;
  updateGeometry();
  update();
}

void NSButtonExt::setAlternateImage(const QImage &image) {
  alternateImage_ = image;
  update();
}

void NSButtonExt::setImagePosition(int position) {
  imagePosition_ = position;
  updateGeometry();
  update();
}

// Only the toggle type makes the button checkable; any other type clears it.
void NSButtonExt::setButtonType(int type) {
  buttonType_ = type;
  setCheckable(type == NSToggleButton);
}

// An unbordered button is flat, and sizeHint then measures the image and title itself instead of
// asking the base button.
void NSButtonExt::setBordered(bool bordered) {
  bordered_ = bordered;
  setFlat(!bordered);
  update();
}

// Either signature counts: one taking the sender as a QObject*, or one taking nothing.
bool NSButtonExt::targetAnswersAction() const {
  if (!target_ || action_.isEmpty())
    return false;
  const QMetaObject *mo = target_->metaObject();
  return mo->indexOfMethod(action_ + "(QObject*)") >= 0 || mo->indexOfMethod(action_ + "()") >= 0;
}

// actionSent is emitted first on every call, even when no target is set; the answer is false when
// no action was invoked. When the target has both forms, the one taking the sender is preferred
// and is passed this button.
bool NSButtonExt::sendAction() {
  emit actionSent(this);
  if (!targetAnswersAction()) {
    // A button without a target is wired by signal; one whose target lacks the action is broken.
    if (target_ && !action_.isEmpty())
      DispatchTargets::reportMissing(target_, action_, QStringLiteral("button %1").arg(objectName()));
    return false;
  }
  const QMetaObject *mo = target_->metaObject();
  if (mo->indexOfMethod(action_ + "(QObject*)") >= 0)
    return QMetaObject::invokeMethod(target_, action_.constData(), Q_ARG(QObject *, this));
  return QMetaObject::invokeMethod(target_, action_.constData());
}

QImage NSButtonExt::currentImage() const {
  // A momentary-change button shows its alternate image only while held down, and only if it has
  // one.
  if (buttonType_ == NSMomentaryChangeButton && isDown() && !alternateImage_.isNull())
    return alternateImage_;
  return image_;
}

QSize NSButtonExt::sizeHint() const {
  // Falls back to the plain image when the current one is null.
  const QImage img = currentImage().isNull() ? image_ : currentImage();
  // Only a bordered button without an image keeps the style's own size.
  if (img.isNull() && bordered_)
    return QPushButton::sizeHint();
  const QSize is = img.isNull() ? QSize() : NSImageExt::logicalSize(img).toSize();
  const QFontMetrics fm(font());
  const bool hasTitle = !text().isEmpty() && imagePosition_ != NSImageOnly;
  // The title is given 8 pixels beyond its text width.
  const QSize ts = hasTitle ? QSize(fm.horizontalAdvance(text()) + 8, fm.height()) : QSize();
  // A null image goes to the title-only case whatever position is set. With a 16×16 image on the
  // left and a 40-pixel title of height 14, the title is 48×14 and the hint is 16 + 2 + 48 = 66 by
  // 16.
  switch (img.isNull() ? NSNoImage : imagePosition_) {
  case NSImageOnly:
    return is;
  case NSImageLeft:
  case NSImageRight:
    return QSize(is.width() + (hasTitle ? kTitleGap + ts.width() : 0), qMax(is.height(), ts.height()));
  case NSImageAbove:
  case NSImageBelow:
    return QSize(qMax(is.width(), ts.width()), is.height() + (hasTitle ? kTitleGap + ts.height() : 0));
  case NSImageOverlaps:
    return is.expandedTo(ts);
  default:
    // Title alone gets 8 by 6 more; with neither image nor title the hint is 16×16.
    return ts.isValid() ? ts + QSize(8, 6) : QSize(16, 16);
  }
}

void NSButtonExt::sizeToFit() {
  resize(sizeHint());
}

void NSButtonExt::paintEvent(QPaintEvent *event) {
  // A button that does not draw itself is left entirely to the base button.
  if (!drawsItself()) {
    QPushButton::paintEvent(event);
    return;
  }
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QImage img = currentImage();
  const QSizeF is = img.isNull() ? QSizeF() : NSImageExt::logicalSize(img);
  const bool hasTitle = !text().isEmpty() && imagePosition_ != NSImageOnly;
  const QFontMetrics fm(font());
  // The image starts centred; each edge position below moves it to that edge and gives the title
  // the rest of the button, less the gap. Overlapping and image-only positions keep it centred,
  // with the title over the whole button.
  QRectF imageRect(QPointF((width() - is.width()) / 2.0, (height() - is.height()) / 2.0), is);
  QRectF textRect = rect();
  switch (img.isNull() ? NSNoImage : imagePosition_) {
  case NSImageAbove:
    imageRect.moveTop(0);
    textRect = QRectF(0, is.height() + kTitleGap, width(), height() - is.height() - kTitleGap);
    break;
  case NSImageBelow:
    imageRect.moveTop(height() - is.height());
    textRect = QRectF(0, 0, width(), height() - is.height() - kTitleGap);
    break;
  case NSImageLeft:
    imageRect.moveLeft(0);
    textRect = QRectF(is.width() + kTitleGap, 0, width() - is.width() - kTitleGap, height());
    break;
  case NSImageRight:
    imageRect.moveLeft(width() - is.width());
    textRect = QRectF(0, 0, width() - is.width() - kTitleGap, height());
    break;
  default:
    break;
  }
  if (!img.isNull()) {
    // A button off without a picture of its own for that state is drawn faded, as its title is:
    // at full brightness it would look as usable as the buttons beside it.
    if (!isEnabled() && !hasDisabledImage())
      p.setOpacity(kDisabledOpacity);
    p.drawImage(imageRect.topLeft(), img);
    p.setOpacity(1.0);
  }
  if (hasTitle) {
    QColor c = titleColor_.isValid() ? titleColor_ : palette().color(QPalette::ButtonText);
    if (!isEnabled())
      c.setAlphaF(c.alphaF() * kDisabledOpacity);
    p.setPen(c);
    p.setFont(font());
    // Beside an image, the title is aligned towards it (left after a left image, right before a
    // right one), so the two sit together; otherwise it is centred. It is cut with an ellipsis to
    // the room it has.
    const int align = (img.isNull() || imagePosition_ == NSImageOverlaps || imagePosition_ == NSImageAbove ||
                       imagePosition_ == NSImageBelow)
                          ? Qt::AlignCenter
                          : int(Qt::AlignVCenter | (imagePosition_ == NSImageLeft ? Qt::AlignLeft : Qt::AlignRight));
    p.drawText(textRect, align | Qt::TextSingleLine, fm.elidedText(text(), Qt::ElideRight, int(textRect.width())));
  }
  // A button that draws itself draws no focus either: reached with the keyboard it is framed in
  // the highlight colour, which shows on the skins' dark and light bars alike.
  if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
  }
}

NSPopUpButtonExt::NSPopUpButtonExt(QWidget *parent) : NSButtonExt(parent) {}

// ---------------------------------------------------------------------------------------------

NSFlickerButton::NSFlickerButton(QWidget *parent) : NSButtonExt(parent) {}

// The group observer's handler holds this button, so it is removed before the button goes.
NSFlickerButton::~NSFlickerButton() {
  NotificationCenter::defaultCenter().removeObserver(this);
}

// Until this is called, all mouse handling below falls through to the base button. Checkable is
// cleared again after setButtonType, because the toggle type would set it.
void NSFlickerButton::setFlickerButtonStyle() {
  setButtonType(NSToggleButton);
  setCheckable(false); // the look comes from the images, not from a checked state
  setImagePosition(NSImageOnly);
  setBordered(false);
  bFlickerButton_ = true;
  setAttribute(Qt::WA_Hover);
}

void NSFlickerButton::setImage(const QImage &image) {
  // A null image is ignored; otherwise it also becomes the look shown now.
  if (image.isNull())
    return;
  shown_ = image;
  NSButtonExt::setImage(image);
}

QImage NSFlickerButton::currentImage() const {
  // The look last shown wins over the plain image.
  return shown_.isNull() ? image() : shown_;
}

// A null image keeps the current picture but still applies the colour; an invalid colour is
// ignored by setTitleColor.
void NSFlickerButton::showLook(const QImage &img, const QColor &titleColor) {
  if (!img.isNull())
    shown_ = img;
  setTitleColor(titleColor);
  update();
}

void NSFlickerButton::setHoverTitleColor(const QColor &color) {
  if (!color.isValid())
    return;
  setTitleColor(color);
  setTitle(title());
}

// Kept here rather than handed to the base button, so the base never opens it; popUpMenu opens it
// just below the button's bottom left corner.
void NSFlickerButton::setMenu(QMenu *menu) {
  popupMenu_ = menu;
}

void NSFlickerButton::popUpMenu() {
  if (popupMenu_)
    popupMenu_->popup(mapToGlobal(QPoint(0, height())));
}

void NSFlickerButton::setGroupButton(const QString &groupID, bool bDefaultBtn) {
  // A null ID is ignored.
  if (groupID.isNull())
    return;
  NotificationCenter &nc = NotificationCenter::defaultCenter();
  // Joining a group first leaves the one joined before, so a button belongs to one group at most.
  if (!groupID_.isEmpty())
    nc.removeObserver(this, groupID_);
  groupID_ = QStringLiteral("NSFlickerButton") + groupID;
  nc.addObserver(this, groupID_, nullptr, [this](const Notification &n) { groupBtnChanged(n.object); });
  // The default member starts in the down look and keeps it as its resting image.
  if (bDefaultBtn) {
    showLook(imageDn_, dnTitleColor_);
    groupImage_ = imageDn_;
  }
}

void NSFlickerButton::setGroupButtonChange() {
  if (groupID_.isEmpty())
    return;
  // Sent with this button as the chosen one; groupBtnChanged gives it the down look and every
  // other member the up look.
  NotificationCenter::defaultCenter().postNotificationName(groupID_, this);
}

void NSFlickerButton::groupBtnChanged(QObject *selected) {
  if (selected == this) {
    showLook(imageDn_, dnTitleColor_);
    groupImage_ = imageDn_;
  } else {
    showLook(imageUp_, upTitleColor_);
    groupImage_ = imageUp_;
  }
}

void NSFlickerButton::enableMouseTracking() {
  if (trackingRectTag_ == 0)
    trackingRectTag_ = 1;
}

void NSFlickerButton::disableMouseTracking() {
  if (trackingRectTag_ != 0)
    trackingRectTag_ = 0;
}

// Without force, the tracking is only renewed while the button has no press or hover state; the
// tag ends at 1 either way.
void NSFlickerButton::resetMouseTracking(bool force) {
  if (btnStatus_ == 0 || force) {
    disableMouseTracking();
    enableMouseTracking();
  }
}

void NSFlickerButton::mousePressEvent(QMouseEvent *event) {
  // Presses other than a left press, on an enabled flicker button, go to the base button, except
  // that a left press on a plain button with a menu opens the menu.
  if (!bFlickerButton_ || !isEnabled() || event->button() != Qt::LeftButton) {
    if (!bFlickerButton_ && popupMenu_ && event->button() == Qt::LeftButton) {
      popUpMenu();
      event->accept();
      return;
    }
    NSButtonExt::mousePressEvent(event);
    return;
  }
  setBtnStatus(Pressed | Inside);
  showLook(imageDn_, dnTitleColor_);
  // The press is kept from the base button, so no clicked signal follows; the release sends the
  // action itself.
  event->accept();
}

void NSFlickerButton::mouseReleaseEvent(QMouseEvent *event) {
  if (!bFlickerButton_ || !isEnabled() || event->button() != Qt::LeftButton) {
    NSButtonExt::mouseReleaseEvent(event);
    return;
  }
  clearBtnStatus(Pressed);
  // The up look comes back even when the release is outside; the action, or the menu, runs only
  // when the pointer is still inside.
  showLook(imageUp_, upTitleColor_);
  if (isBtnStatusOK(Inside)) {
    if (popupMenu_) {
      popUpMenu();
    } else {
      // The action is sent before the group is told, so the group's look changes after the target
      // has answered.
      sendAction();
      setGroupButtonChange();
      resetMouseTracking(true);
    }
  }
  event->accept();
}

void NSFlickerButton::mouseMoveEvent(QMouseEvent *event) {
  if (!bFlickerButton_ || !isEnabled() || !(event->buttons() & Qt::LeftButton)) {
    NSButtonExt::mouseMoveEvent(event);
    return;
  }
  // Dragging off the button while it is held shows the up look and clears Inside, so a release
  // outside does nothing; dragging back shows the down look again.
  if (rect().contains(event->position().toPoint())) {
    setBtnStatus(Inside);
    showLook(imageDn_, dnTitleColor_);
  } else {
    clearBtnStatus(Inside);
    showLook(imageUp_, upTitleColor_);
  }
  event->accept();
}

void NSFlickerButton::enterEvent(QEnterEvent *event) {
  NSButtonExt::enterEvent(event);
  if (!bFlickerButton_ || !isEnabled())
    return;
  setBtnStatus(Inside);
  // Coming back in while pressed shows the down look; otherwise the hover image is shown, or the
  // up image when there is none.
  if (isBtnStatusOK(Pressed))
    showLook(imageDn_, dnTitleColor_);
  else
    showLook(imageIn_.isNull() ? imageUp_ : imageIn_, inTitleColor_);
}

void NSFlickerButton::leaveEvent(QEvent *event) {
  NSButtonExt::leaveEvent(event);
  if (!bFlickerButton_ || !isEnabled())
    return;
  clearBtnStatus(Inside);
  // On leaving, a group member returns to its resting group image, so the chosen one stays down.
  showLook(groupImage_.isNull() ? imageUp_ : groupImage_, upTitleColor_);
}

void NSFlickerButton::changeEvent(QEvent *event) {
  // On enable, the button shows its resting look; on disable, its disabled image, or the up image
  // when there is none.
  if (event->type() == QEvent::EnabledChange && bFlickerButton_)
    showLook(isEnabled() ? (groupImage_.isNull() ? imageUp_ : groupImage_)
                         : (imageDisable_.isNull() ? imageUp_ : imageDisable_),
             upTitleColor_);
  NSButtonExt::changeEvent(event);
}

void NSFlickerButton::paintEvent(QPaintEvent *event) {
  NSButtonExt::paintEvent(event);
  // Repainting renews the tracking, but only while no press or hover state is set.
  if (bFlickerButton_)
    resetMouseTracking(false);
}
