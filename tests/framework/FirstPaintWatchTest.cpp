// Background reads of the user's data wait for the window's first paint, or a moment without one.
#include "FirstPaintWatch.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Counts the paints a widget gets from now on.
struct PaintCount : QObject {
  explicit PaintCount(QWidget *w) { w->installEventFilter(this); }
  bool eventFilter(QObject *, QEvent *e) override {
    count += e->type() == QEvent::Paint;
    return false;
  }
  int count = 0;
};

TEST(FirstPaintWatch, RunsOnceAfterTheFirstPaintOrAfterAMomentAndNeverForAGoneContext) {
  {
    QWidget window;
    QObject context;
    int runs = 0;
    FirstPaintWatch::afterFirstPaint(
        &window, &context, [&] { ++runs; }, 60000);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0) << "nothing drawn yet";
    window.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return runs == 1; }));
    // A later paint, seen through to its end, does not run it again.
    PaintCount paints(&window);
    window.update();
    ASSERT_TRUE(testsupport::waitUntil([&] { return paints.count > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1) << "once";
  }
  {
    QWidget hidden;
    QObject context;
    int runs = 0;
    FirstPaintWatch::afterFirstPaint(
        &hidden, &context, [&] { ++runs; }, 50);
    EXPECT_TRUE(testsupport::waitUntil([&] { return runs == 1; })) << "a window never drawn";
  }
  {
    QWidget window;
    auto context = std::make_unique<QObject>();
    int runs = 0;
    FirstPaintWatch::afterFirstPaint(
        &window, context.get(), [&] { ++runs; }, 50);
    context.reset();
    // A watch set up after it, with the same moment, runs after its moment has come.
    QWidget later;
    QObject laterContext;
    bool laterRan = false;
    FirstPaintWatch::afterFirstPaint(
        &later, &laterContext, [&] { laterRan = true; }, 50);
    ASSERT_TRUE(testsupport::waitUntil([&] { return laterRan; }));
    EXPECT_EQ(runs, 0) << "its context went first";
  }
}

} // namespace
