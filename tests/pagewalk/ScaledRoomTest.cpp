// The window in the room a 2x scale leaves on a 1920x1080 screen (960x540 points, the window's
// least size then lower than the skin's): the Internet page's figures are read whole, every row
// at its height and its value drawn, in English and German; the record settings read whole there.
#include "DialController.h"
#include "DialRecordController.h"
#include "DrawnChecks.h"
#include "MainController.h"
#include "RecordLimitWindows.h"
#include "SkinCanvas.h"
#include "SkinnedWindowFixture.h"
#include "WordGlobe.h"

#include <QLabel>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>

namespace {

class ScaledRoom : public SkinnedWindowFixture {
protected:
  // The least size the program gives its window in `room`, as it does at its start.
  void fitRoom(const QSize &room) {
    auto *canvas = parts.window->findChild<SkinCanvas *>();
    ASSERT_NE(canvas, nullptr);
    const QSize skinned = parts.window->sizeHint();
    const QSize least = MainController::leastSkinnedWindowSize(skinned, room);
    canvas->setMinimumSize(canvas->minimumSize() - (skinned - least));
    parts.window->setMinimumSize(least);
    parts.window->resize(least);
  }
};

TEST_F(ScaledRoom, TheInternetPagesFiguresAreReadWholeInTheRoomOfA2xScreen) {
  for (const char *language : {"English", "German"}) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(Word_Globe_Init(tokensOf(language)));
    if (!launchSkinned())
      GTEST_SKIP() << "no session bus";
    g_MainController->notifyChangeTabViewItem(QStringLiteral("Internet"));
    parts.window->resize(800, 547);
    ASSERT_TRUE(layoutSettled(parts.window));
    // At the skin's size the page fits: nothing to scroll.
    auto *pageScroll = parts.window->findChild<QScrollArea *>(QStringLiteral("viewInternetScroll"));
    if (pageScroll) {
      EXPECT_FALSE(pageScroll->verticalScrollBar()->isVisible()) << "the page scrolls at the skin's size";
    }
    fitRoom(QSize(960, 540));
    ASSERT_TRUE(layoutSettled(parts.window));
    ASSERT_LT(parts.window->height(), 547) << "not the lower window of a 2x screen";
    DialController *d = g_DialController;
    ASSERT_NE(d, nullptr);
    const struct {
      QLabel *caption, *value;
    } rows[] = {{d->Net_Status, d->m_ConnectState},          {d->Net_Send, d->m_FluxForSend},
                {d->Net_Receive, d->m_FluxForReceive},       {d->Net_ConnectTime, d->m_ConnectTime},
                {d->Net_IPAddress, d->m_IPAddress},          {d->Net_SendSpeed, d->m_SpeedForSend},
                {d->Net_ReceiveSpeed, d->m_SpeedForReceive}, {d->tfdTotalData_, d->m_TotalData}};
    EXPECT_FALSE(d->m_TotalData->text().isEmpty()) << "no value for the exchanged data";
    for (const auto &row : rows) {
      SCOPED_TRACE(row.caption->text().toStdString());
      for (QLabel *label : {row.caption, row.value}) {
        ASSERT_TRUE(label->isVisible());
        EXPECT_GE(label->height(), label->sizeHint().height()) << "cut: " << label->text().toStdString();
        if (!label->wordWrap() && !label->text().isEmpty()) {
          EXPECT_GE(label->width(), label->minimumSizeHint().width()) << "cut: " << label->text().toStdString();
        }
        // Seen whole, once the page is scrolled to it where it scrolls.
        for (QWidget *w = label->parentWidget(); w; w = w->parentWidget())
          if (auto *scroll = qobject_cast<QScrollArea *>(w))
            scroll->ensureWidgetVisible(label, 0, 0);
        ASSERT_TRUE(layoutSettled(parts.window));
        EXPECT_EQ(label->visibleRegion().boundingRect().size(), label->size())
            << "hidden in part: " << label->text().toStdString();
      }
    }
    // The next language gets a window of its own.
    windowAnew();
  }
}

// The record settings (the data limit and its warnings), a page of the settings in the main
// window: every caption, choice and unit read whole in the 2x room, scrolled to where it scrolls.
TEST_F(ScaledRoom, TheRecordSettingsAreReadWholeInTheRoomOfA2xScreen) {
  for (const char *language : {"English", "German"}) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(Word_Globe_Init(tokensOf(language)));
    if (!launchSkinned())
      GTEST_SKIP() << "no session bus";
    ASSERT_NE(g_DialRecordController, nullptr);
    QWidget *page = g_DialRecordController->recordSettingWindow();
    if (page->isWindow())
      page->show();
    else
      drawn::turnTo(page);
    fitRoom(QSize(960, 540));
    ASSERT_TRUE(layoutSettled(page->window()));
    ASSERT_TRUE(page->isVisible());
    EXPECT_EQ(drawn::cutTexts(page).join(QStringLiteral(" | ")).toStdString(), "");
    windowAnew();
  }
}

} // namespace
