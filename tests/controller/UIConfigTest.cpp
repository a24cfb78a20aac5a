/*
 * Tests building widgets from the UIConfig map in the settings together with a skin that describes
 * named items by frame. UIConfigFixture gives a QELUIManager eleven items and a 400 by 300 host
 * widget; an entry of UIConfig is built only if the skin has its name, and the widget made is
 * registered in the skin under that name, which registered<T> reads back. The controller needs
 * qelSkinManager set before any initialize call. Covered are toolbar buttons with menus and
 * rewording, labels, matrices, boxes, tabs, image views, window sizes per tab, toolbar modules and
 * the drawer with its placement.
 */
#include "ButtonMatrix.h"
#include "ControllerFixture.h"
#include "DrawerPanel.h"
#include "NSButtonExt.h"
#include "NSViewExt.h"
#include "QELUIController.h"
#include "ViewPlacement.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>

namespace {

class ToolbarController : public QELUIController {
  Q_OBJECT
public:
  QList<QObject *> senders;
  QStringList called;
  // The action tbiConnect: resolves here and passes the button as sender.
  Q_INVOKABLE void tbiConnect(QObject *sender) {
    called << "tbiConnect";
    senders << sender;
  }
  // menuAbout: with its colon still reaches this method that takes no argument.
  Q_INVOKABLE void menuAbout() { called << "menuAbout"; }
};

// Builds a QVariantMap from pairs; a repeated key keeps its last value.
QVariantMap item(std::initializer_list<std::pair<QString, QVariant>> values) {
  QVariantMap m;
  for (const auto &[k, v] : values)
    m.insert(k, v);
  return m;
}

// A frame measured from the bottom-left: left 0, bottom 0, 40 by 20.
const QVariantMap kFrame = item({{"Left", 0}, {"Bottom", 0}, {"Width", 40}, {"Height", 20}});

class UIConfigFixture : public ControllerFixture {
protected:
  std::unique_ptr<QELUIManager> skin;
  QWidget host;

  void SetUp() override {
    ControllerFixture::SetUp();
    skin = makeSkin({{"btnConnect", kFrame},
                     {"labelSpeed", kFrame},
                     {"imgLogo", kFrame},
                     {"tabInternet", QVariantMap()},
                     {"matrixMode", kFrame},
                     {"boxStats", kFrame},
                     {"drawContentView", QVariantMap()},
                     {"btnDrawerHelp", kFrame},
                     {"menuItemAbout", QVariantMap()},
                     {"viewMiddleChangeable", kFrame},
                     {"viewTopFixed", kFrame}});
    host.resize(400, 300);
  }
  void setUIConfig(const QVariantMap &ui) { settings()["UIConfig"] = ui; }
  // Null when the skin has nothing under the key or it is of another type.
  template <typename T> T *registered(const QString &key) { return qobject_cast<T *>(skin->controllerByKey(key)); }
};

// A configured toolbar entry the skin has no item for gets no place: the log says so by its name,
// and an entry the skin describes says nothing.
TEST_F(UIConfigFixture, AnEntryWithoutASkinItemIsLogged) {
  // Static because only a lambda without captures converts to a QtMessageHandler.
  static QStringList warnings;
  warnings.clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtWarningMsg)
          warnings << text;
      });
  setUIConfig({{"ToolbarItems",
                QVariantList{
                    item({{"itemIdentifier", "tbiConnect"}, {"itemName", "btnConnect"}, {"itemAction", "tbiConnect:"}}),
                    item({{"itemIdentifier", "tbiUnskinned"},
                          {"itemName", "btnNotInTheSkin"},
                          {"itemAction", "tbiConnect:"}})}}});
  ToolbarController c;
  c.qelSkinManager = skin.get();
  const bool made = c.initializeBtnsOfView(&host, "ToolbarItems");
  // The handler is restored before the assertions, so a failure cannot leave it installed.
  qInstallMessageHandler(previous);
  ASSERT_TRUE(made);
  ASSERT_EQ(warnings.size(), 1) << warnings.join(" | ").toStdString();
  // The warning quotes the missing skin name.
  EXPECT_TRUE(warnings.first().contains("\"btnNotInTheSkin\"")) << warnings.first().toStdString();
}

TEST_F(UIConfigFixture, ButtonsNeedIdentifierNameAndAction) {
  // Wording keys map to texts; itemBtnTitle and menuItemTitle are looked up through them.
  loadWording({{"Main_Connect", "Connect now"}, {"Main_About", "About"}});
  // A separator ignores its title and action; menuItemTag becomes the action's data; popupMenu
  // gives a submenu.
  const QVariantList menu = {
      item({{"separatorItem", true}, {"menuItemTitle", "ignored"}, {"menuItemAction", "menuAbout:"}}),
      item({{"menuItemTitle", "Main_About"},
            {"menuItemName", "menuItemAbout"},
            {"menuItemAction", "menuAbout:"},
            {"menuItemTag", 7}}),
      item({{"menuItemTitle", "More"}, {"popupMenu", QVariantList{item({{"menuItemTitle", "Deeper"}})}}}),
  };
  setUIConfig({{"ToolbarItems", QVariantList{item({{"itemIdentifier", "tbiConnect"},
                                                   {"itemName", "btnConnect"},
                                                   {"itemAction", "tbiConnect:"},
                                                   {"itemToolTip", "Connect"},
                                                   {"itemBtnTitle", "Main_Connect"},
                                                   {"urlLabel", "help"},
                                                   {"popupMenu", menu}}),
                                             item({{"itemIdentifier", "tbiNoAction"}, {"itemName", "btnConnect"}}),
                                             QStringLiteral("not a dictionary")}}});
  ToolbarController c;
  c.qelSkinManager = skin.get();
  // A null view or a key absent from UIConfig makes nothing and returns false.
  EXPECT_FALSE(c.initializeBtnsOfView(nullptr, "ToolbarItems"));
  EXPECT_FALSE(c.initializeBtnsOfView(&host, "Absent"));
  ASSERT_TRUE(c.initializeBtnsOfView(&host, "ToolbarItems"));

  const auto buttons = host.findChildren<NSFlickerButton *>();
  ASSERT_EQ(buttons.size(), 1); // the entry without an action makes no button
  NSFlickerButton *b = buttons.first();
  EXPECT_EQ(registered<NSFlickerButton>("btnConnect"), b);
  EXPECT_EQ(b->itemIdentifier(), "tbiConnect");
  EXPECT_EQ(b->title(), "Connect now");
  // itemLabel keeps the wording key so the title can be worded again when the language changes.
  EXPECT_EQ(b->itemLabel(), "Main_Connect");
  EXPECT_EQ(b->toolTip(), "Connect");
  EXPECT_EQ(b->urlLabel(), "help");
  EXPECT_EQ(b->target(), &c);
  // sendAction calls tbiConnect on the target with the button as sender.
  b->sendAction();
  EXPECT_EQ(c.senders, QList<QObject *>({b}));

  ASSERT_NE(b->menu(), nullptr);
  const QList<QAction *> actions = b->menu()->actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_TRUE(actions[0]->isSeparator()); // whatever its other keys
  EXPECT_EQ(actions[1]->data().toInt(), 7);
  EXPECT_EQ(registered<QAction>("menuItemAbout"), actions[1]);
  actions[1]->trigger();
  EXPECT_EQ(c.called.last(), "menuAbout");
  ASSERT_NE(actions[2]->menu(), nullptr);
  EXPECT_EQ(actions[2]->menu()->actions().first()->text(), "Deeper");

  // Language change: titles and menu texts are worded again.
  loadWording({{"Main_Connect", "Verbinden"}, {"Main_About", "Info"}});
  // Rewording looks the stored keys up again: Main_Connect is now Verbinden.
  c.updateLanguagesOfDynamicItem("ToolbarItems");
  EXPECT_EQ(b->title(), "Verbinden");
  EXPECT_EQ(actions[1]->text(), "Info");

  // Enables or disables every button made from ToolbarItems.
  c.setDynamicControllersEnabledByKey("ToolbarItems", false);
  EXPECT_FALSE(b->isEnabled());
  c.setDynamicControllersEnabledByKey("ToolbarItems", true);
  EXPECT_TRUE(b->isEnabled());
}

TEST_F(UIConfigFixture, LabelsMatricesBoxesAndTabs) {
  // Labels: isEditable false makes the field read-only, alignment style 2 centres it,
  // itemStringValue is its text; the entry without itemName makes nothing. The box x is not in the
  // skin, so only boxStats is made.
  setUIConfig({{"Labels", QVariantList{item({{"itemName", "labelSpeed"},
                                             {"width", 120},
                                             {"height", 18},
                                             {"isEditable", false},
                                             {"textAlignmentStyle", 2},
                                             {"itemStringValue", "0 kB/s"}}),
                                       item({{"width", 5}})}},
               {"Matrices", QVariantList{item({{"Name", "matrixMode"}})}},
               {"Boxes", QVariantList{item({{"Name", "boxStats"}, {"Title", "Statistics"}}), item({{"Name", "x"}})}},
               {"Tabs", QVariantList{item({{"itemName", "tabInternet"}, {"itemIdentifier", "Internet"}})}}});
  ToolbarController c;
  c.qelSkinManager = skin.get();
  ASSERT_TRUE(c.initializeLabelsOfView(&host, "Labels"));
  auto *label = registered<QLineEdit>("labelSpeed");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "0 kB/s");
  EXPECT_TRUE(label->isReadOnly());
  EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

  ASSERT_TRUE(c.initializeNSMatrixOfView(&host, "Matrices"));
  // A matrix with no mode given is in radio mode.
  EXPECT_EQ(registered<ButtonMatrix>("matrixMode")->mode(), ButtonMatrix::RadioMode);
  ASSERT_TRUE(c.initializeNSBoxOfView(&host, "Boxes"));
  EXPECT_EQ(registered<QGroupBox>("boxStats")->title(), "Statistics");
  EXPECT_EQ(host.findChildren<QGroupBox *>().size(), 1);

  QTabWidget tabs;
  ASSERT_TRUE(c.initializeTabViewItemOfView(&tabs, "Tabs"));
  ASSERT_EQ(tabs.count(), 1);
  auto *page = qobject_cast<TabViewItem *>(tabs.widget(0));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->identifier(), "Internet");
  // The tab page is a TabViewItem registered under tabInternet, with one NSViewExt inside.
  EXPECT_TRUE(skin->controllersByKey("tabInternet").contains(page));
  EXPECT_EQ(page->findChildren<NSViewExt *>().size(), 1);
}

TEST_F(UIConfigFixture, ImageViewsAreRegisteredUnderTheirItemName) {
  // Only imgLogo is in the skin; the other two entries make no view.
  setUIConfig({{"Images", QVariantList{item({{"itemName", "imgLogo"}}), item({{"itemName", "imgNotInSkin"}}),
                                       item({{"Name", "noItemName"}})}}});
  ToolbarController c;
  c.qelSkinManager = skin.get();
  EXPECT_TRUE(c.initializeImageViewOfView(&host, "Images"));
  auto *logo = registered<ImageView>("imgLogo");
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->parentWidget(), &host);
  // Only the view the skin describes is kept.
  EXPECT_EQ(host.findChildren<ImageView *>().size(), 1);
  // A name outside the skin, an empty key and a null controller all give nothing.
  EXPECT_EQ(c.createNSImageViewByKey("imgNotInSkin", &host), nullptr);
  EXPECT_EQ(c.createNSViewExtByKey(QString(), &host), nullptr);
  EXPECT_FALSE(c.registerController(nullptr, "imgLogo", &host));
}

TEST_F(UIConfigFixture, WindowSizeByTab) {
  ToolbarController c;
  c.qelSkinManager = skin.get();
  QWidget wnd;
  // The window spans y 300 to 699, so its bottom edge is 699.
  wnd.setGeometry(100, 300, 500, 400);
  auto *middle = new NSViewExt(&wnd);
  middle->setGeometry(0, 50, 500, 300);
  auto *top = new NSViewExt(&wnd);
  skin->registerController(middle, "viewMiddleChangeable", false);
  skin->registerController(top, "viewTopFixed", false);
  c.wndMain = &wnd;
  // changeWndInfo maps a tab identifier to a window size and to frames of named views, each key
  // being the view name followed by Left, Bottom or Height.
  setUIConfig({{"changeWndInfo", QVariantMap{{"SMS", item({{"wndWidth", 600},
                                                           {"wndHeight", 500},
                                                           {"viewTopFixedLeft", 10},
                                                           {"viewTopFixedBottom", 20},
                                                           {"viewMiddleChangeableHeight", 350}})}}}});
  const QRect before = wnd.geometry();
  // A tab without an entry and an empty identifier change nothing.
  c.changeMainTabViewItemSize("Internet"); // absent: nothing changes
  c.changeMainTabViewItemSize(QString());
  EXPECT_EQ(wnd.geometry(), before);
  EXPECT_EQ(middle->height(), 300);

  c.changeMainTabViewItemSize("SMS");
  EXPECT_EQ(wnd.size(), QSize(600, 500));
  // The bottom stays at 699, so the 500-high window now starts at 200.
  EXPECT_EQ(wnd.geometry().bottom(), before.bottom()); // grows upward
  EXPECT_EQ(middle->height(), 350);
  // Only the height given is changed; the middle view keeps its width of 500.
  EXPECT_EQ(middle->width(), 500);
  // Left 10 and bottom 20 are measured from the window's bottom-left, so in top-down terms the
  // view ends at 500 - 20 = 480.
  EXPECT_EQ(CocoaFrame::frame(top).topLeft().toPoint(), QPoint(10, 20)); // from the bottom-left
  EXPECT_EQ(top->geometry().bottom() + 1, 500 - 20);
}

TEST_F(UIConfigFixture, ToolbarModulesComeFromTheSkinOrTheSettings) {
  // The skin's ToolbarItems list tbiSMS, the settings' toolBarItems list tbiPhonebook.
  setUIConfig({{"ToolbarItems", QVariantList{item({{"itemIdentifier", "tbiSMS"}})}}});
  settings()["toolBarItems"] = QVariantList{item({{"itemIdentifier", "tbiPhonebook"}})};
  ToolbarController c;
  // Without a skin manager the settings list is used.
  EXPECT_TRUE(c.hasModuleWith("tbiPhonebook")); // no skin manager
  EXPECT_FALSE(c.hasModuleWith("tbiSMS"));
  c.qelSkinManager = skin.get();
  EXPECT_TRUE(c.hasModuleWith("tbiSMS"));
  EXPECT_FALSE(c.hasModuleWith("tbiPhonebook"));
  // NoToolbar true in UIConfig makes the settings list count again.
  setUIConfig({{"NoToolbar", true}, {"ToolbarItems", QVariantList{item({{"itemIdentifier", "tbiSMS"}})}}});
  EXPECT_TRUE(c.hasModuleWith("tbiPhonebook"));
}

TEST_F(UIConfigFixture, DrawerFromConfiguration) {
  ToolbarController c;
  c.qelSkinManager = skin.get();
  QWidget wnd;
  wnd.resize(500, 400);
  c.wndMain = &wnd;
  // Without DrawerInfoDict no drawer is made.
  c.initializeDrawer(); // no "DrawerInfoDict": no drawer
  EXPECT_EQ(c.drawerMain, nullptr);
  // Sizes and offsets of the drawer; OffsetInfoArray gives other offsets for named windows.
  setUIConfig({{"DrawerInfoDict",
                item({{"OriginWidth", 150},
                      {"OriginHeight", 300},
                      {"MinWidth", 100},
                      {"MinHeight", 100},
                      {"MaxWidth", 200},
                      {"MaxHeight", 600},
                      {"LeadingOffset", 30},
                      {"TrailingOffset", 10},
                      {"OffsetInfoArray",
                       QVariantList{item({{"ItemName", "wndMini"}, {"LeadingOffset", 5}, {"TrailingOffset", 6}})}}})},
               {"DrawerItems",
                QVariantList{item(
                    {{"itemIdentifier", "tbiHelp"}, {"itemName", "btnDrawerHelp"}, {"itemAction", "tbiConnect:"}})}}});
  c.initializeDrawer();
  ASSERT_NE(c.drawerMain, nullptr);
  DrawerPanel *drawer = c.drawerMain;
  EXPECT_EQ(drawer->parentWindow(), &wnd);
  EXPECT_EQ(drawer->edge(), DrawerPanel::RightEdge);
  EXPECT_EQ(registered<NSViewExt>("drawContentView"), drawer->contentView());
  EXPECT_NE(registered<NSFlickerButton>("btnDrawerHelp"), nullptr);
  // A window of its own beside the parent's right edge, where the screen has room; the other
  // side where it has not.
  EXPECT_TRUE(drawer->isWindow());
  const QRect screen = wnd.screen()->availableGeometry();
  wnd.move(screen.topLeft());
  // At the screen's top-left the drawer opens right of the 500-wide window, at x left + 500 and y
  // top + leading offset 30, OriginWidth 150 wide and 400 - 30 - 10 = 360 high.
  EXPECT_EQ(drawer->openGeometry(), QRect(screen.left() + 500, screen.top() + 30, 150, 360));
  wnd.move(screen.right() + 1 - 500, screen.top());
  EXPECT_EQ(drawer->openEdge(), DrawerPanel::LeftEdge);
  // At the right screen edge there is no room, so it opens on the left at x right + 1 - 500 - 150.
  EXPECT_EQ(drawer->openGeometry(), QRect(screen.right() + 1 - 650, screen.top() + 30, 150, 360));
  EXPECT_FALSE(drawer->openGeometry().intersects(wnd.frameGeometry()));
  EXPECT_EQ(drawer->edge(), DrawerPanel::RightEdge) << "the preferred edge stays";
  // An unknown window name keeps the drawer's own offsets; wndMini sets 5 and 6.
  c.updateDrawerOffsetByWindow("wndOther");
  EXPECT_EQ(drawer->leadingOffset(), 30);
  c.updateDrawerOffsetByWindow("wndMini");
  EXPECT_EQ(drawer->leadingOffset(), 5);
  EXPECT_EQ(drawer->trailingOffset(), 6);
  // open and toggle switch the drawer's open state.
  drawer->open();
  EXPECT_TRUE(drawer->isOpen());
  drawer->toggle();
  EXPECT_FALSE(drawer->isOpen());
}

} // namespace

#include "UIConfigTest.moc"
