/*
 * Shows four images taken from one name in turn, driven by a MyAnimation timer whose frame
 * callback moves the index on and repaints. followVisibility runs the timer only when three things
 * hold together: the owner wants the animation, the view is visible, and the frames differ. It is
 * called again from showEvent, so showing the view resumes the animation, while hideEvent stops
 * the timer directly.
 */
#include "AnimationView.h"

#include "StatusBarView.h"

#include <QMouseEvent>
#include <QPainter>

AnimationView::AnimationView(QWidget *parent) : QWidget(parent) {
  m_animation.onFrame = [this](double progress) { animationDidReachProgressMark(progress); };
}

QStringList AnimationView::frameNames(const QString &name) {
  if (name.isEmpty())
    return {};
  // Only the last character is replaced, whatever it is: the first frame keeps the given name, and
  // frames 2 to 4 share all its other characters.
  const QString base = name.chopped(1);
  return {name, base + QLatin1Char('2'), base + QLatin1Char('3'), base + QLatin1Char('4')};
}

void AnimationView::setImagePath(const QString &name) {
  if (name == m_imagePath)
    return;
  m_imagePath = name;
  buildImages();
}

void AnimationView::buildImages() {
  const QStringList names = frameNames(m_imagePath);
  for (int i = 0; i < 4; ++i)
    images_[i] = i < names.size() ? StatusImages::imageNamed(names.at(i)) : QImage();
  followVisibility();
}

bool AnimationView::framesDiffer() const {
  for (size_t i = 1; i < images_.size(); ++i)
    if (images_[i] != images_[0])
      return true;
  return false;
}

void AnimationView::followVisibility() {
  const bool tick = wanted_ && isVisible() && framesDiffer();
  if (tick && !m_animation.isAnimating())
    m_animation.startAnimation();
  else if (!tick && m_animation.isAnimating())
    m_animation.stopAnimation();
}

void AnimationView::startAnimation() {
  // Starting at 3 makes the first tick wrap to frame 0; until that tick, the fourth frame is
  // drawn.
  m_index = 3;
  wanted_ = true;
  show();
  followVisibility();
  update();
}

void AnimationView::stopAnimation() {
  wanted_ = false;
  m_animation.stopAnimation();
  hide();
}

void AnimationView::stopAnimationWhenMinimizeWnd() {
  // Unlike stopAnimation, this leaves the view shown, so its current frame stays on screen.
  wanted_ = false;
  m_animation.stopAnimation();
}

void AnimationView::animationDidReachProgressMark(double) {
  const int before = m_index;
  m_index = (m_index + 1) % 4;
  // When two frames in a row are the same, the repaint is skipped, but the index still moves on.
  if (isVisible() && images_[size_t(before)] != images_[size_t(m_index)])
    update();
}

void AnimationView::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  followVisibility();
}

void AnimationView::hideEvent(QHideEvent *event) {
  QWidget::hideEvent(event);
  // Hidden itself or with its page or window: nothing to draw until it is seen again.
  m_animation.stopAnimation();
}

void AnimationView::mousePressEvent(QMouseEvent *event) {
  QWidget::mousePressEvent(event);
  stopAnimation();
  emit activated();
}

void AnimationView::paintEvent(QPaintEvent *) {
  // The modulo keeps any index within the four frames.
  const QImage &image = images_[size_t(m_index) % images_.size()];
  if (image.isNull())
    return;
  QPainter painter(this);
  painter.drawImage(rect(), image);
}
