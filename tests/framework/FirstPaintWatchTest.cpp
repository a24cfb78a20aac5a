// Background reads of the user's data wait for the window's first paint, or a moment without one.
#include "FirstPaintWatch.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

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
    ASSERT_TRUE(testsupport::waitUntil([&] { return runs == 1; }, 5000));
    window.update();
    testsupport::waitUntil([] { return false; }, 100);
    EXPECT_EQ(runs, 1) << "once";
  }
  {
    QWidget hidden;
    QObject context;
    int runs = 0;
    FirstPaintWatch::afterFirstPaint(
        &hidden, &context, [&] { ++runs; }, 50);
    EXPECT_TRUE(testsupport::waitUntil([&] { return runs == 1; }, 5000)) << "a window never drawn";
  }
  {
    QWidget window;
    auto context = std::make_unique<QObject>();
    int runs = 0;
    FirstPaintWatch::afterFirstPaint(
        &window, context.get(), [&] { ++runs; }, 50);
    context.reset();
    testsupport::waitUntil([] { return false; }, 200);
    EXPECT_EQ(runs, 0) << "its context went first";
  }
}

} // namespace
