// The rules behind the window's room and manners: how skin rectangles grow with the window,
// where other windows open, which mnemonics menus get, and which icon an alert shows.
#include "AlertKinds.h"
#include "MenuKeys.h"
#include "SkinGrowth.h"
#include "WindowManners.h"
#include "WordGlobe.h"

#include <QDialog>
#include <QScopeGuard>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(SkinGrowthRule, ViewsStretchOrFollowTheEdgeTheySitBy) {
  const QSize skin(800, 528);
  const QSize now(1200, 800); // 400 wider, 272 taller
  struct Case {
    const char *what;
    QRect base;
    QRect expected;
  };
  const Case cases[] = {
      {"pages: wide and tall, both stretch", {24, 124, 752, 360}, {24, 124, 1152, 632}},
      {"toolbar: wide, at the top", {0, 0, 662, 72}, {0, 0, 1062, 72}},
      {"logo: small, right half, top", {664, 16, 120, 40}, {1064, 16, 120, 40}},
      {"status: wide, at the bottom", {12, 503, 560, 22}, {12, 775, 960, 22}},
      {"a small view top-left stays", {10, 10, 50, 20}, {10, 10, 50, 20}},
      {"a small view bottom-right follows both edges", {700, 480, 60, 20}, {1100, 752, 60, 20}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(SkinGrowth::grown(c.base, skin, now), c.expected) << c.what;
  // A window smaller than the skin's (a screen with less room, 100 narrower and 28 lower): the
  // pages give up the room, the status area stays at the bottom, the top-left view where it was.
  const QSize smaller(700, 500);
  const Case shrunk[] = {
      {"pages shrink", {24, 124, 752, 360}, {24, 124, 652, 332}},
      {"status: up with the bottom edge", {12, 503, 560, 22}, {12, 475, 460, 22}},
      {"logo: left with the right edge", {664, 16, 120, 40}, {564, 16, 120, 40}},
      {"a small view top-left stays", {10, 10, 50, 20}, {10, 10, 50, 20}},
  };
  for (const Case &c : shrunk)
    EXPECT_EQ(SkinGrowth::grown(c.base, skin, smaller), c.expected) << c.what;
}

TEST(WindowMannersRule, WindowsOpenByTheMainWindowAndInsideTheScreen) {
  const QRect screen(0, 0, 1280, 900);
  const QRect main(240, 170, 800, 560);
  // By the main window: centred over it, a little below its top.
  EXPECT_EQ(WindowManners::placedBy(QRect(0, 0, 300, 200), main, screen), QRect(489, 250, 300, 200));
  // A main window at the screen's right edge: the window stays inside the screen.
  EXPECT_EQ(WindowManners::placedBy(QRect(0, 0, 300, 200), QRect(1100, 800, 800, 560), screen).bottomRight(),
            QPoint(1279, 899));
  // Larger than the screen: its top-left corner is what shows.
  EXPECT_EQ(WindowManners::placedBy(QRect(0, 0, 2000, 1000), main, screen).topLeft(), QPoint(0, 0));
  struct Case {
    QRect frame;
    bool unplaced;
  };
  const Case cases[] = {{{0, 0, 300, 200}, true},
                        {{1, 1, 300, 200}, true},
                        {{1200, 10, 300, 200}, true},
                        {{400, 300, 300, 200}, false},
                        {{0, 300, 300, 200}, false}};
  for (const Case &c : cases)
    EXPECT_EQ(WindowManners::leftUnplaced(c.frame, screen), c.unplaced) << c.frame.x() << "," << c.frame.y();
}

// A dialog's frame offers close only, however it was made a window: the contact picker is
// parented "Qt::Sheet | Qt::Dialog" (a drawer's type), and kept minimise and maximise.
TEST(WindowMannersRule, EveryDialogOffersCloseOnly) {
  QWidget main;
  main.resize(400, 300);
  main.show();
  WindowManners::install(&main, QStringLiteral("Title"));
  const auto back = qScopeGuard([] { WindowManners::install(nullptr, QString()); });
  struct Case {
    const char *what;
    Qt::WindowFlags flags;
  };
  const Case cases[] = {{"a dialog", Qt::Dialog},
                        {"a dialog parented as a sheet (the contact picker)", Qt::Sheet | Qt::Dialog},
                        {"a sheet", Qt::Sheet},
                        {"a tool window", Qt::Tool}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QDialog dialog;
    dialog.setParent(&main, c.flags);
    dialog.show();
    const Qt::WindowFlags shown = dialog.windowFlags();
    EXPECT_TRUE(shown & Qt::CustomizeWindowHint);
    EXPECT_TRUE(shown & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(shown & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(shown & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(dialog.windowTitle(), "Title");
    dialog.hide();
  }
  // The program's own drawer, a frameless panel, keeps its flags.
  QWidget drawer(&main, Qt::Drawer | Qt::FramelessWindowHint);
  drawer.show();
  EXPECT_EQ(drawer.windowFlags(), Qt::Drawer | Qt::FramelessWindowHint);
}

TEST(MenuKeysRule, EachTitleGetsTheFirstFreeCharacter) {
  EXPECT_EQ(MenuKeys::withMnemonics({"File", "Edit", "Operation", "Window", "Help"}),
            QStringList({"&File", "&Edit", "&Operation", "&Window", "&Help"}));
  // Taken letters pass to the next free one; a title with none left goes without; '&' shows.
  EXPECT_EQ(MenuKeys::withMnemonics({"Copy", "Cut", "Clear", "Cc", "Q&&A"}),
            QStringList({"&Copy", "C&ut", "C&lear", "Cc", "&Q&&A"}));
  // Marks already in a title are replaced, so a language change never doubles them.
  EXPECT_EQ(MenuKeys::withMnemonics({"&Undo", "Re&do"}), QStringList({"&Undo", "&Redo"}));
  EXPECT_EQ(MenuKeys::withoutMnemonic("&Q&&A"), "Q&A");
}

TEST(AlertKindsRule, TheTitleTheMessageAndTheButtonsChooseTheIcon) {
  struct Case {
    const char *title, *message;
    bool asks;
    QMessageBox::Icon icon;
  };
  const Case cases[] = {{"Warning", "m", false, QMessageBox::Warning},
                        {"Warning!", "m", false, QMessageBox::Warning},
                        {"Error", "m", false, QMessageBox::Critical},
                        {"Failed", "m", true, QMessageBox::Critical},
                        {"Warning", "m", true, QMessageBox::Question},
                        {"Tips", "m", true, QMessageBox::Question},
                        {"Tips", "Saved", false, QMessageBox::Information},
                        {"", "Saved", false, QMessageBox::Information},
                        // A failure told in the message alone, with or without a neutral title, in either language.
                        {"", "The operation failed!", false, QMessageBox::Critical},
                        {"Tips", "The network search failed.", false, QMessageBox::Critical},
                        {"", "Failed", false, QMessageBox::Critical},
                        {"", "Die Suche ist fehlgeschlagen.", false, QMessageBox::Critical},
                        {"", "Ein Fehler ist aufgetreten.", false, QMessageBox::Critical},
                        {"", "Sending failed. Send again?", true, QMessageBox::Question},
                        {"", "Unfailing service, fehlerfrei", false, QMessageBox::Information}};
  for (const Case &c : cases)
    EXPECT_EQ(AlertKinds::iconFor(QLatin1String(c.title), QString::fromUtf8(c.message), c.asks), c.icon)
        << c.title << " " << c.message << " " << c.asks;
}

} // namespace
