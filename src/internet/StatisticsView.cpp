/*
 * Draws the speed graph and relays the connection's speed samples. SpeedSamples is one
 * process-wide relay: a view that follows it gets setSpeedPointSend for each sample and
 * setUndisplay when it is cleared. Each sample is clamped, may switch the unit from KB/s to MB/s,
 * and shifts into a 50-slot history. The smallest scale at or above both maxima is then picked and
 * the vertices are placed again. paintEvent places the vertices again for the present size, widens
 * the left margin to fit the axis labels, and draws the legend, frame, dashed grid and two lines,
 * flipping y from the bottom-left origin.
 */
#include "StatisticsView.h"

#include "CocoaExt.h"
#include "ConfigService.h"
#include "RecordFormats.h"
#include "WordGlobe.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

QColor settingColor(const QString &key, const QColor &fallback) {
  // The colour is read by key from StatisticsViewColor. A missing or unparseable value gives the
  // fallback.
  const QColor c =
      NSColorExt::colorWithNSString(ConfigService::readValue(QStringLiteral("StatisticsViewColor"), key).toString());
  return c.isValid() ? c : fallback;
}

} // namespace

SpeedSamples *SpeedSamples::shared() {
  // The relay is built once and never deleted, so it lives as long as the process.
  static SpeedSamples *samples = new SpeedSamples;
  return samples;
}

statisticsView::statisticsView(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("statisticsView"));
  // Each scale is twelve grid steps that read well with one decimal.
  static constexpr float kFine[kFineRulerCount] = {1.2f, 2.4f, 6.0f, 12.0f, 24.0f, 36.0f, 48.0f};
  // Index 7 holds 60, index 8 holds 120 (the idle scale), and index 126 holds 60 × 120 = 7200.
  for (int i = 0; i < kFineRulerCount; ++i)
    rulerSpeedArray_[size_t(i)] = kFine[i];
  for (int i = kFineRulerCount; i < kRulerCount; ++i)
    rulerSpeedArray_[size_t(i)] = 60.0f * float(i - kFineRulerCount + 1);
  loadStatisticsColorValue();
  loadStatisticsTextFont();
}

void statisticsView::loadStatisticsColorValue() {
  upSpeedColor_ = settingColor(QStringLiteral("UpSpeedLine"), Qt::yellow);
  downSpeedColor_ = settingColor(QStringLiteral("DownSpeedLine"), Qt::green);
  backgroundColor_ = settingColor(QStringLiteral("Background"), Qt::black);
  coordinateColor_ = settingColor(QStringLiteral("Coordinate"), Qt::cyan);
}

void statisticsView::loadStatisticsTextFont() {
  const QVariantMap font =
      ConfigService::readValue(QStringLiteral("StatisticsViewSettings"), QStringLiteral("TextFont")).toMap();
  const ConfigService *service = ConfigService::sharedConfigService();
  const QVariantMap uiFont = service ? service->getUIFont() : QVariantMap();
  // The font name comes from the view's settings, then from the UI font, then "Times Roman".
  textFont_ = font.value(QStringLiteral("FontName")).toString();
  if (textFont_.isEmpty())
    textFont_ = uiFont.value(QStringLiteral("FontName")).toString();
  if (textFont_.isEmpty())
    textFont_ = QStringLiteral("Times Roman");
  bool ok = false;
  int size = font.value(QStringLiteral("Size")).toInt(&ok);
  // The size must be present and an integer. Otherwise the UI font's FontSize is used, and failing
  // that 11. The result is clamped to 4–72, so 100 becomes 72.
  if (!ok || !font.contains(QStringLiteral("Size")))
    size =
        uiFont.contains(QStringLiteral("FontSize")) ? int(uiFont.value(QStringLiteral("FontSize")).toDouble(&ok)) : 0;
  if (!ok || size <= 0)
    size = 11;
  textSize_ = std::clamp(size, 4, 72);
}

void statisticsView::setSpeedPointSend(float u, float d) {
  const float ceiling = rulerSpeedArray_[kRulerCount - 1];
  // NaN, infinite and negative speeds count as 0.
  if (!std::isfinite(u) || u < 0)
    u = 0;
  if (!std::isfinite(d) || d < 0)
    d = 0;
  // The count grows to 50 and then stays there.
  pointCount_ = std::min(pointCount_ + 1, kMaxPoints);
  u = std::min(u, ceiling);
  d = std::min(d, ceiling);
  const bool wasMB = speedUnitFlag_;
  // Samples are clamped to 7200 before the switch, so a value in MB/s is at most about 7.03. For
  // example, 2048 KB/s shows as 2.0 MB/s.
  if (ConfigService::readBool(QStringLiteral("Statistics"),
                              QStringLiteral("Statistics_SpeedUnitChange_IfSpeedGreat")) &&
      (u > 1024 || d > 1024)) {
    speedUnitFlag_ = true;
    u /= 1024;
    d /= 1024;
  } else {
    speedUnitFlag_ = false;
  }
  // The stored samples follow the unit of the newest one, so a line never mixes KB/s and MB/s
  // under one legend.
  if (wasMB != speedUnitFlag_) {
    // Divides history by 1024 on the way to MB/s and multiplies it by 1024 on the way back,
    // clamping to the ceiling.
    const float factor = speedUnitFlag_ ? 1.0f / 1024 : 1024.0f;
    for (int i = 0; i < kMaxPoints; ++i) {
      upSpeed[size_t(i)] = std::min(upSpeed[size_t(i)] * factor, ceiling);
      downSpeed[size_t(i)] = std::min(downSpeed[size_t(i)] * factor, ceiling);
    }
  }
  maxUpSpeed = u;
  maxDownSpeed = d;
  // Shifting runs from the oldest slot down, so nothing is overwritten before it is copied. Slot 0
  // becomes the newest, and at 50 samples the old value of slot 49 falls off. The maxima cover
  // every slot that is kept.
  for (int i = pointCount_ - 1; i >= 1; --i) {
    upSpeed[size_t(i)] = upSpeed[size_t(i - 1)];
    downSpeed[size_t(i)] = downSpeed[size_t(i - 1)];
    maxUpSpeed = std::max(maxUpSpeed, upSpeed[size_t(i)]);
    maxDownSpeed = std::max(maxDownSpeed, downSpeed[size_t(i)]);
  }
  upSpeed[0] = u;
  downSpeed[0] = d;
  addSpeedPoint();
}

void statisticsView::addSpeedPoint() {
  int index = kRulerCount - 1;
  // Takes the first scale at or above both maxima, so a maximum of 13 picks 24 (index 4). The last
  // scale stays as the fallback.
  for (int i = 0; i < kRulerCount; ++i) {
    if (rulerSpeedArray_[size_t(i)] >= maxUpSpeed && rulerSpeedArray_[size_t(i)] >= maxDownSpeed) {
      index = i;
      break;
    }
  }
  currentRulerPos_ = index;
  setSpeedPointsWithRuler(rulerSpeedArray_[size_t(index)]);
}

void statisticsView::setSpeedPointsWithRuler(float scale) {
  // addx is the step between samples and standard is pixels per unit. Both are 0 until a paint has
  // set rectWidth and rectHight.
  addx = (rectWidth + 10) / kMaxPoints;
  standard = scale > 0 ? rectHight / scale : 0;
  int k = 0;
  for (int i = pointCount_ - 1; i >= 0; --i, ++k) {
    // With 50 samples, addx × 50 equals rectWidth + 10. That puts the oldest vertex at relativeX −
    // 5, left of the frame, and the newest one step left of relativeX + 5 + rectWidth.
    const float x = float(relativeX) + 5 + rectWidth - addx * float(pointCount_) + float(k) * addx;
    upSpeedPoint[size_t(i)] = QPointF(x, relativeY + standard * upSpeed[size_t(i)]);
    downSpeedPoint[size_t(i)] = QPointF(x, relativeY + standard * downSpeed[size_t(i)]);
  }
  update();
}

void statisticsView::followSharedSamples() {
  // Connects at most once, so no sample is ever delivered twice.
  if (followsShared_)
    return;
  followsShared_ = true;
  connect(SpeedSamples::shared(), &SpeedSamples::added, this, &statisticsView::setSpeedPointSend);
  connect(SpeedSamples::shared(), &SpeedSamples::cleared, this, &statisticsView::setUndisplay);
}

void statisticsView::setUndisplay() {
  pointCount_ = 0;
  upSpeed.fill(0);
  downSpeed.fill(0);
  upSpeedPoint.fill(QPointF());
  downSpeedPoint.fill(QPointF());
  // The scale and unit go with the samples they were chosen for: an idle graph after a disconnect
  // (one that followed a counter's jump to thousands of KB/s) is the idle graph of a fresh start.
  maxUpSpeed = 0;
  maxDownSpeed = 0;
  speedUnitFlag_ = false;
  // The idle scale is 120.
  currentRulerPos_ = kIdleRulerPos;
  setSpeedPointsWithRuler(rulerValue());
}

QStringList statisticsView::axisLabels() const {
  const int pos = std::min(currentRulerPos_, kRulerCount - 1);
  // A scale of 24 gives a step of 2.0 and the labels "0.0" to "24.0", written with the locale's
  // decimal point.
  const double step = double(rulerSpeedArray_[size_t(pos)]) / 12;
  QStringList labels;
  for (int j = 0; j <= 12; ++j)
    labels << fillNumberPattern(QStringLiteral("%0.1f"), {j * step}, WordGlobe::locale().decimalPoint().front());
  return labels;
}

QStringList statisticsView::legendLabels() const {
  // Both legends follow the unit of the newest sample.
  if (speedUnitFlag_)
    return {Map_Name_Item_of_IndexString(QStringLiteral("Upload Speed(MB/s)")),
            Map_Name_Item_of_IndexString(QStringLiteral("Download Speed(MB/s)"))};
  return {Map_Name_Item_of_IndexString(QStringLiteral("Upload Speed(KB/s)")),
          Map_Name_Item_of_IndexString(QStringLiteral("Download Speed(KB/s)"))};
}

void statisticsView::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  const qreal W = width();
  const qreal H = height();
  // The design's points have their origin at the bottom left.
  auto at = [H](qreal x, qreal y) { return QPointF(x, H - y); };

  painter.fillRect(rect(), backgroundColor_);
  // The axis' figures stand right-aligned a few pixels left of the frame; a frame moves right
  // as far as its widest figure needs ("7020.0" is wider than the skin's room for "12.0").
  QFont labelFont(textFont_);
  labelFont.setPixelSize(10);
  const QFontMetricsF labelMetrics(labelFont);
  const QStringList labels = axisLabels();
  constexpr qreal kLabelGap = 4;
  qreal widestLabel = 0;
  for (const QString &label : labels)
    widestLabel = std::max(widestLabel, labelMetrics.horizontalAdvance(label));
  // The frame never starts left of relativeX (35). A widest label of 40 px moves it to ceil(46) =
  // 46.
  const int frameX = std::max(relativeX, int(std::ceil(widestLabel + kLabelGap + 2)));
  rectWidth = float(W) - float(frameX) - 10;
  rectHight = float(H) - float(relativeY) - 10;
  // Vertices follow the view's present size.
  const int pos = std::min(currentRulerPos_, kRulerCount - 1);
  {
    // Uses frameX instead of relativeX and a local pixels-per-unit, then restores standard, so
    // painting leaves the sample state untouched.
    const float saveStandard = standard;
    addx = (rectWidth + 10) / kMaxPoints;
    const float s = rulerSpeedArray_[size_t(pos)];
    const float perUnit = s > 0 ? rectHight / s : 0;
    int k = 0;
    for (int i = pointCount_ - 1; i >= 0; --i, ++k) {
      const float x = float(frameX) + 5 + rectWidth - addx * float(pointCount_) + float(k) * addx;
      upSpeedPoint[size_t(i)] = QPointF(x, relativeY + perUnit * upSpeed[size_t(i)]);
      downSpeedPoint[size_t(i)] = QPointF(x, relativeY + perUnit * downSpeed[size_t(i)]);
    }
    standard = saveStandard;
  }

  // Legend.
  QFont legendFont(textFont_);
  legendFont.setPixelSize(textSize_);
  painter.setFont(legendFont);
  const QFontMetricsF legendMetrics(legendFont);
  const QStringList legend = legendLabels();
  auto drawTextAt = [&](const QString &text, qreal x, qreal y, const QFontMetricsF &metrics) {
    painter.setPen(coordinateColor_);
    painter.drawText(at(x, y + metrics.descent()), text);
  };
  // Each legend key is a square of textSize_ at design height textY_. The first one sits 10 px
  // from the left and its text follows one pixel after it.
  painter.fillRect(QRectF(at(10, textY_ + textSize_), QSizeF(textSize_, textSize_)), upSpeedColor_);
  drawTextAt(legend[0], textSize_ + 11, textY_, legendMetrics);
  const qreal x2 = textSize_ + 11 + legendMetrics.horizontalAdvance(legend[0]) + 10;
  painter.fillRect(QRectF(at(x2, textY_ + textSize_), QSizeF(textSize_, textSize_)), downSpeedColor_);
  drawTextAt(legend[1], x2 + 1 + textSize_, textY_, legendMetrics);

  // Frame.
  QPen pen(coordinateColor_);
  pen.setWidth(0);
  painter.setPen(pen);
  painter.drawRect(QRectF(at(frameX, relativeY + rectHight), QSizeF(rectWidth, rectHight)));

  // Grid and labels.
  const qreal g = rectHight / 12.0;
  painter.setFont(labelFont);
  // As many labels as fit beside each other: every second, third... line in a short graph.
  const int stride = g > 0 ? std::max(1, int(std::ceil((labelMetrics.height() + 2) / g))) : 13;
  for (int j = 0; j <= 12; j += stride)
    drawTextAt(labels[j], frameX - kLabelGap - labelMetrics.horizontalAdvance(labels[j]), relativeY - 5 + j * g,
               labelMetrics);
  QPen dash(coordinateColor_);
  dash.setWidth(0);
  dash.setDashPattern({dashArray[0], dashArray[1]});
  dash.setDashOffset(6.0);
  painter.setPen(dash);
  for (int j = 1; j <= 11; ++j)
    painter.drawLine(at(frameX, relativeY + j * g), at(frameX + rectWidth, relativeY + j * g));

  // Lines: the newest pointCount_ - 1 samples (the oldest vertex lies left of the frame).
  if (pointCount_ < 2)
    return;
  auto polyline = [&](const std::array<QPointF, kMaxPoints> &points, const QColor &color) {
    QPainterPath path(at(points[0].x(), points[0].y()));
    // Runs from the newest vertex, slot 0, to slot pointCount_ − 2.
    for (int i = 1; i < pointCount_ - 1; ++i)
      path.lineTo(at(points[size_t(i)].x(), points[size_t(i)].y()));
    QPen line(color);
    line.setWidth(0);
    painter.setPen(line);
    painter.drawPath(path);
  };
  // Antialiasing is turned on only for the two speed lines, after the frame and grid are drawn.
  painter.setRenderHint(QPainter::Antialiasing, true);
  polyline(upSpeedPoint, upSpeedColor_);
  polyline(downSpeedPoint, downSpeedColor_);
}
