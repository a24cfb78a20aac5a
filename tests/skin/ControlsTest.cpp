/*
 * Checks the skinned controls by driving them with synthetic Qt events and reading back what they
 * draw or report. Each flicker button test renders the button into an image and samples one pixel,
 * because every look is a solid colour. The other tests cover title colour, window dragging, table
 * hover through NotificationCenter, right clicks in the outline and cell arithmetic in the icon
 * matrix. The table and outline tests show real widgets, so they need a display or an offscreen
 * platform.
 */
#include "ButtonMatrix.h"
#include "NSButtonExt.h"
#include "NSTableViewExt.h"
#include "NSWindowExt.h"
#include "NotificationCenter.h"

#include <QEnterEvent>
#include <QMenu>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The image is the button's own size, so any sampled pixel shows the colour of the image being
// drawn.
QImage solid(QColor c) {
  QImage img(20, 10, QImage::Format_ARGB32);
  img.fill(c);
  return img;
}

// The button calls buttonAction by name; Q_INVOKABLE makes it reachable through the meta-object.
class Target : public QObject {
  Q_OBJECT
public:
  int hits = 0;
  QObject *sender = nullptr;
  Q_INVOKABLE void buttonAction(QObject *s) {
    ++hits;
    sender = s;
  }
};

// A flicker button with four distinguishable looks.
struct Flicker {
  NSFlickerButton button;
  Target target;
  Flicker() {
    button.setFlickerButtonStyle();
    button.setImageUp(solid(Qt::red));
    button.setImageDn(solid(Qt::blue));
    button.setImageIn(solid(Qt::green));
    button.setImageDisable(solid(Qt::gray));
    button.setImage(button.imageUp());
    button.resize(20, 10);
    button.setTarget(&target);
    button.setAction("buttonAction");
  }
  QColor shown() const {
    QImage img(button.size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    // render is not const, hence the cast; the button's state is unchanged.
    const_cast<NSFlickerButton &>(button).render(&img);
    return img.pixelColor(5, 5);
  }
  void enter() {
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&button, &e);
  }
  void leave() {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &e);
  }
};

TEST(FlickerButtonTest, ClickSendsTheActionAndHoverShowsTheInImage) {
  Flicker f;
  f.enter();
  EXPECT_EQ(f.shown(), QColor(Qt::green));
  QTest::mousePress(&f.button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(f.shown(), QColor(Qt::blue));
  QTest::mouseRelease(&f.button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(f.target.hits, 1);
  EXPECT_EQ(f.target.sender, &f.button);
  EXPECT_EQ(f.shown(), QColor(Qt::red));
}

TEST(FlickerButtonTest, ReleasingOutsideSendsNothing) {
  Flicker f;
  f.enter();
  QTest::mousePress(&f.button, Qt::LeftButton, {}, QPoint(5, 5));
  // Moves with the left button held to (50,50), outside the 20x10 button, so the pressed look is
  // dropped before the release.
  QMouseEvent drag(QEvent::MouseMove, QPointF(50, 50), f.button.mapToGlobal(QPointF(50, 50)), Qt::NoButton,
                   Qt::LeftButton, {});
  QCoreApplication::sendEvent(&f.button, &drag);
  EXPECT_EQ(f.shown(), QColor(Qt::red));
  QTest::mouseRelease(&f.button, Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_EQ(f.target.hits, 0);
  EXPECT_EQ(f.shown(), QColor(Qt::red));
  // The button's status is back to 0 after a press that ended outside it.
  EXPECT_EQ(f.button.btnStatus(), 0);
}

TEST(FlickerButtonTest, DisablingShowsTheDisabledImage) {
  Flicker f;
  f.button.setEnabled(false);
  EXPECT_EQ(f.shown(), QColor(Qt::gray));
  f.button.setEnabled(true);
  EXPECT_EQ(f.shown(), QColor(Qt::red));
}

// A skin without a disabled picture (the toolbar's, while no SIM is in): the button is drawn
// faded, not at the brightness of the buttons that work; a picture of its own is drawn as it is.
TEST(FlickerButtonTest, DisablingWithoutADisabledImageFadesTheUpImage) {
  Flicker f;
  f.button.setImageDisable(QImage());
  f.button.setEnabled(false);
  // The picture is drawn over the window's light background: faded, the background shows through.
  const QColor faded = f.shown();
  EXPECT_NE(faded, QColor(Qt::red)) << "drawn at full brightness";
  EXPECT_GT(faded.green(), 80) << "drawn at full brightness";
  EXPECT_GT(faded.red(), faded.green() + 40) << "still to be seen";
  f.button.setEnabled(true);
  EXPECT_EQ(f.shown(), QColor(Qt::red));
}

TEST(FlickerButtonTest, GroupKeepsExactlyOneMemberDown) {
  Flicker a, b, c;
  // Only the member given true starts pressed; c is in another group and is not affected by clicks
  // in Tabs.
  a.button.setGroupButton("Tabs", true);
  b.button.setGroupButton("Tabs", false);
  c.button.setGroupButton("Other", false);
  EXPECT_EQ(a.shown(), QColor(Qt::blue)) << "the default member starts pressed";
  b.enter();
  QTest::mouseClick(&b.button, Qt::LeftButton, {}, QPoint(5, 5));
  b.leave();
  EXPECT_EQ(b.shown(), QColor(Qt::blue)) << "stays down after the pointer leaves";
  EXPECT_EQ(a.shown(), QColor(Qt::red));
  EXPECT_EQ(c.shown(), QColor(Qt::red));
  // The group ID is the group name prefixed with NSFlickerButton.
  EXPECT_EQ(b.button.groupID(), "NSFlickerButtonTabs");
}

TEST(FlickerButtonTest, MenuOpensInsteadOfTheAction) {
  Flicker f;
  QMenu menu;
  menu.addAction("One");
  f.button.setMenu(&menu);
  f.enter();
  QTest::mouseClick(&f.button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(f.target.hits, 0);
  EXPECT_TRUE(menu.isVisible());
  menu.hide();
}

TEST(ButtonExtTest, TitleColourSurvivesTitleChanges) {
  NSButtonExt b("OK");
  b.setTitleColor(Qt::red);
  b.setTitle("Cancel");
  EXPECT_EQ(b.palette().color(QPalette::ButtonText), QColor(Qt::red));
  // An invalid colour leaves the stored title colour as it was.
  b.setTitleColor(QColor());
  EXPECT_EQ(b.titleColor(), QColor(Qt::red)) << "an invalid colour changes nothing";
}

TEST(WindowExtTest, DraggingStopsAtTheTopOfTheVisibleArea) {
  const QRect area(0, 30, 1000, 700);
  // The origin is the pointer minus the grab offset: 500-20=480 and 400-10=390. With pointer y 35,
  // 35-10=25 lies above the area's top of 30, so y is clamped to 30.
  EXPECT_EQ(NSWindowExt::draggedOrigin({500, 400}, {20, 10}, area), QPoint(480, 390));
  EXPECT_EQ(NSWindowExt::draggedOrigin({500, 35}, {20, 10}, area), QPoint(480, 30));
  NSWindowExt w;
  EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(w.canBecomeKeyWindow());
  NSPanelExt p;
  EXPECT_EQ(p.windowType(), Qt::Tool);
}

class HoverModel : public QStandardItemModel, public TableViewExtSource {
  Q_OBJECT
public:
  using QStandardItemModel::QStandardItemModel;
  QList<int> rows;
  // Records every row the table reports as hovered; the using declaration keeps the base's other
  // overloads visible.
  void tableViewExt(QObject *, int row) override { rows << row; }
  using TableViewExtSource::tableViewExt;
};

TEST(TableViewExtTest, FollowsThePointerAndReportsTheHoveredRowAsSelected) {
  HoverModel model(5, 2);
  NSTableViewExt table;
  table.setModel(&model);
  table.resize(300, 300);
  table.show();
  table.setMouseMovedNotification("superWindowMouseMoved");
  const QRect cell = table.visualRect(model.index(2, 1));
  const QPointF global = table.viewport()->mapToGlobal(QPointF(cell.center()));
  // The pointer arrives as a global position under the key theEvent; the table maps it to row 2
  // and selects it before postNotificationName returns.
  NotificationCenter::defaultCenter().postNotificationName("superWindowMouseMoved", nullptr,
                                                           {{"theEvent", QVariant::fromValue(global)}});
  EXPECT_EQ(table.selectedRow(), 2);
  EXPECT_EQ(model.rows, QList<int>{2});
  table.setForeGroundColor(Qt::red, 1);
  table.setForeGroundColor(Qt::blue, 2); // no such column
  EXPECT_EQ(table.foreGroundColorOfColumn(1), QColor(Qt::red));
  // A set on a column the two-column model lacks is ignored, so the colour stays invalid.
  EXPECT_FALSE(table.foreGroundColorOfColumn(2).isValid());
  // A point far off the table and a null table both give (-1,-1).
  EXPECT_EQ(tableViewRowAndColumnOfEvent(QPointF(-5000, -5000), &table), std::make_pair(-1, -1));
  EXPECT_EQ(tableViewRowAndColumnOfEvent(global, nullptr), std::make_pair(-1, -1));
}

TEST(OutlineViewExtTest, RightClickSelectsTheRowAndIgnoresEmptySpace) {
  QStandardItemModel model;
  model.appendRow(new QStandardItem("Inbox"));
  model.appendRow(new QStandardItem("Outbox"));
  NSOutlineViewExt outline;
  outline.setModel(&model);
  outline.resize(200, 300);
  outline.show();
  outline.selectionModel()->select(model.index(0, 0), QItemSelectionModel::ClearAndSelect);
  int changing = 0;
  QObject observer;
  NotificationCenter::defaultCenter().addObserver(&observer, "NSOutlineViewSelectionIsChangingNotification", nullptr,
                                                  [&](const Notification &) { ++changing; });
  // (5,280) lies below the two rows of a 300-pixel view, in empty space.
  QTest::mouseClick(outline.viewport(), Qt::RightButton, {}, QPoint(5, 280));
  EXPECT_TRUE(outline.selectionModel()->isSelected(model.index(0, 0))) << "empty space: nothing changes";
  EXPECT_EQ(outline.rowAtMouseRightDown(), -1);
  const QPoint second = outline.visualRect(model.index(1, 0)).center();
  QTest::mouseClick(outline.viewport(), Qt::RightButton, {}, second);
  EXPECT_TRUE(outline.selectionModel()->isSelected(model.index(1, 0)));
  EXPECT_FALSE(outline.selectionModel()->isSelected(model.index(0, 0)));
  // One change notification only, from the click on the second row; the empty-space click posts
  // none.
  EXPECT_EQ(changing, 1);
  EXPECT_EQ(outline.rowAtMouseRightDown(), 1);
}

TEST(IconMatrixTest, IndexMapsRowByRow) {
  int row = 0, column = 0;
  // Index 7 with 3 columns gives row 7/3=2 and column 7%3=1.
  IconMatrix::cellOfIndex(7, 3, &row, &column);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(column, 1);
  IconMatrix m;
  m.renewRows(3, 3);
  m.setCellSize({20, 20});
  m.setIntercellSpacing({0, 0});
  m.sizeToCells();
  // With 20-pixel cells and no spacing, (25,45) falls in column 25/20=1 and row 45/20=2. (70,5)
  // lies past the 60-pixel width, so it misses and row is set to -1.
  EXPECT_TRUE(m.findClickedPoint({25, 45}, &row, &column));
  EXPECT_EQ(std::make_pair(row, column), std::make_pair(2, 1));
  EXPECT_FALSE(m.findClickedPoint({70, 5}, &row, &column));
  EXPECT_EQ(row, -1);
  int actions = 0;
  QObject::connect(&m, &IconMatrix::action, [&] { ++actions; });
  QTest::mouseClick(&m, Qt::LeftButton, {}, QPoint(25, 45));
  // The click at (25,45) makes cell row 2, column 1 current, index 2*3+1=7, and emits one action.
  EXPECT_EQ(m.curcellIndex(), 7);
  EXPECT_EQ(actions, 1);
}

} // namespace

#include "ControlsTest.moc"
