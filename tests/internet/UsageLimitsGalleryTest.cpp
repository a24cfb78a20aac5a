// Draws the record-settings window (with the usage-limit variant) beside the "Volume Limit" page
// with the English wording, written as gallery-limits.png (and @2x) into the build folder.
#include "LanguageOperation.h"
#include "RecordClock.h"
#include "RecordLimitWindows.h"
#include "RecordsFixture.h"
#include "TestSupport.h"
#include "WordGlobe.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QPainter>

using UsageLimitsGallery = RecordsFixture;

TEST_F(UsageLimitsGallery, DrawsBothLimitWindows) {
  // Loads the English token list, so the window's wording, including the warning checkbox text
  // checked below, comes out in English.
  ASSERT_TRUE(
      Word_Globe_Init(testsupport::sourcePath(QStringLiteral("resources/English.lproj/LanguageTokenList.txt"))));
  // Turns on both the usage-limit variant (a 10 h 30 min time limit) and the page's data limit
  // with its 80 % and 100 % warnings, so both drawn windows show filled-in fields.
  config->getConfiguration().insert("Record", QVariantMap{{"IfSetRecordResetEveryDays", true},
                                                          {"recordResetPeriod", 29},
                                                          {"recordResetStartTime", "2024-03-01 00:00:00"},
                                                          {"recordLimitState", true},
                                                          {"recordDataLimit", 500},
                                                          {"recordLimitWarn", "1"},
                                                          {"Record_IfSetRecordUsageLimit", true},
                                                          {"Record_LimitState_IfChooseDataLimit", false},
                                                          {"Record_TimeLimitHHValue", 10},
                                                          {"Record_TimeLimitMMValue", 30},
                                                          {"RecordResetFlag", true},
                                                          {"RecurrenceRadioTag", 2},
                                                          {"DayOfMonth", 14},
                                                          {"LimitSetType", 0},
                                                          {"LimitSetValue", 2048},
                                                          {"DataLimitSet", true},
                                                          {"WarningForLimit80", true},
                                                          {"WarningForLimit100", true}});
  start();
  // The window must be shown and the page loaded from the stored settings before either is sized
  // and drawn.
  records->showSetLimit();
  records->loadRecordSetting();
  QWidget *window = records->recordSettingWindow();
  QWidget *page = records->volumeLimitPage();
  // Sizing to content here fixes the widths and heights that the canvas arithmetic below depends
  // on.
  window->adjustSize();
  page->adjustSize();
  EXPECT_EQ(records->volumeLimitPage()->checkBox80LimitWarn_->text(), "Warn before the limit is reached");

  // Going up from the bundle path, with ".." resolved, puts the pictures in the build folder
  // itself.
  const QString buildDir = QFileInfo((testsupport::buildBundlePath() + QStringLiteral("/.."))).absoluteFilePath();
  for (const qreal ratio : {1.0, 2.0}) {
    // A margin of 10 on each side and a gap of 10 between the two give width plus 30 and height
    // plus 20; a 400x300 window and a 350x320 page make a 780x340 canvas.
    const QSize size(window->width() + page->width() + 30, std::max(window->height(), page->height()) + 20);
    // The buffer is in device pixels and the ratio keeps painting in logical units, so at 2.0 that
    // canvas becomes 1560x680.
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0xdd, 0xe3, 0xea));
    QPainter p(&image);
    window->render(&p, QPoint(10, 10), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    page->render(&p, QPoint(20 + window->width(), 10), QRegion(),
                 QWidget::DrawWindowBackground | QWidget::DrawChildren);
    // Painting must end before the image is saved.
    p.end();
    const QString file = buildDir + (ratio > 1 ? "/gallery-limits@2x.png" : "/gallery-limits.png");
    ASSERT_TRUE(image.save(file)) << qPrintable(file);
    // More than 5000 bytes shows that more than the plain background was written.
    EXPECT_GT(QFileInfo(file).size(), 5000);
  }
  // Drops the English tokens so later tests start without them.
  WordGlobe::reset();
}
