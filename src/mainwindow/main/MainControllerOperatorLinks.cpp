// The operator's web links of the main window: the addresses behind its buttons and menu items
// (all opened in the default browser), the link labels and the worded titles and tool tips of
// its link buttons.
#include "ConfigManager.h"
#include "ConfigService.h"
#include "ConnectionNeighbour.h"
#include "DrawerPanel.h"
#include "InitService.h"
#include "MainController.h"
#include "Neighbourhood.h"
#include "Plist.h"
#include "QELUIManager.h"
#include "WordGlobe.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
using WordGlobe::word;

// A sender's tag: -1 when it has none.
int tagOf(QObject *sender) {
  // The ok flag stays false for a null sender, and also when the "tag" property is missing or not
  // a number, so each of those cases gives -1.
  bool ok = false;
  const int tag = sender ? sender->property("tag").toInt(&ok) : -1;
  return ok ? tag : -1;
}

// Gives the text of a QAction or a button, otherwise the sender's "title" property, and an empty
// string for a null sender. QAction is checked first, so an action is never read through its
// "title" property.
QString titleOf(QObject *sender) {
  if (!sender)
    return {};
  if (auto *action = qobject_cast<QAction *>(sender))
    return action->text();
  if (auto *button = qobject_cast<QAbstractButton *>(sender))
    return button->text();
  return sender->property("title").toString();
}

// A local file is opened as a file address; anything else as it stands.
QString addressOfPathOrUrl(const QString &text) {
  if (!text.isEmpty() && QFileInfo(text).isFile())
    return QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath()).toString();
  return text;
}
} // namespace

// The Main/OperatorLinks map holds one entry per table. An entry may be a plain string, returned
// only for an empty key, or a map looked up by key. So ("LinkPage", "33") reads the "33" entry of
// the LinkPage map. A string Dashboard entry answers ("Dashboard", "") but gives an empty string
// for any other key. A missing table gives an empty string.
QString MainController::operatorAddress(const QString &table, const QString &key) {
  const QVariant links = ConfigService::readValue(QStringLiteral("Main"), QStringLiteral("OperatorLinks"));
  const QVariant value = links.toMap().value(table);
  if (value.typeId() == QMetaType::QString)
    return key.isEmpty() ? value.toString() : QString();
  return value.toMap().value(key).toString();
}

// This address comes from webURLForKey, not from the operator table.
void MainController::gotoWebsiteMainpage(QObject *) {
  openSafari(webURLForKey(QStringLiteral("MainPage")));
}

void MainController::open1und1URL(QObject *) {
  openSafari(operatorAddress(QStringLiteral("Dashboard"), QString()));
}

// The item's own text goes through word, and what word returns is opened. An item with no text
// opens nothing.
void MainController::openTabMenuLinks(QObject *sender) {
  const QString title = titleOf(sender);
  if (!title.isEmpty())
    openSafari(word(title));
}

void MainController::homePageClick(QObject *) {
  // The HomePage entry is itself a wording key: word turns it into what is opened. An empty entry,
  // or a HomePage table that is a map, does nothing.
  const QString key = operatorAddress(QStringLiteral("HomePage"), QString());
  if (!key.isEmpty())
    openSafari(word(key));
}

// SpecialNeedForURL.plist is read again on each click, and the tag indexes its list. A negative
// tag, a failed read, or a tag beyond the list's end opens nothing.
void MainController::openVivivedURL(QObject *sender) {
  const int tag = tagOf(sender);
  ConfigManager *config = ConfigManager::sharedConfigManager();
  if (tag < 0 || !config)
    return;
  QVariant list;
  if (!Plist::readFile(config->getFilePathWithFileName(QStringLiteral("SpecialNeedForURL.plist")), &list))
    return;
  const QVariantList urls = list.toList();
  if (tag < urls.size())
    openSafari(urls.at(tag).toString());
}

void MainController::openDORIMenuLinks(QObject *sender) {
  // Only these sixteen titles open anything. The match is exact and case-sensitive, and the same
  // title is then the key into the DORIMenuLinks map.
  static const char *const titles[] = {"Gaming",  "Mail",     "Market",    "Videos",   "Fortune", "Docomics",
                                       "Prayer",  "Facebook", "Google",    "LinkedIn", "Twitter", "Gmail",
                                       "Picassa", "MySpace",  "Mobile TV", "Youtube"};
  const QString title = titleOf(sender);
  for (const char *known : titles)
    if (title == QLatin1String(known)) {
      openDORILinks(operatorAddress(QStringLiteral("DORIMenuLinks"), title));
      return;
    }
}

void MainController::openDORILinks(const QString &url) {
  // Only the kConnected status counts as connected. A missing connection neighbour, or a
  // connection still being made, gets the warning instead of the page.
  ConnectionNeighbour *dial = Neighbourhood::connection();
  const bool connected = dial && dial->connectStatus() == ConnectionNeighbour::kConnected;
  if (!connected) {
    alert(QStringLiteral("Warning"), QStringLiteral("Please confirm that you have connected to internet!"),
          QStringLiteral("OK"));
    return;
  }
  openSafari(url);
}

void MainController::openLinkPage(QObject *sender) {
  const int tag = tagOf(sender);
  // Only the multiples of 11 from 11 to 88 pass. For example, 33 opens LinkPage entry "33", while
  // the ninth button's 99 and the no-tag value -1 do nothing.
  if (tag % 11 == 0 && tag >= 11 && tag <= 88)
    openSafari(operatorAddress(QStringLiteral("LinkPage"), QString::number(tag)));
}

void MainController::openVozavWebsites(QObject *sender) {
  const int tag = tagOf(sender);
  // Tags 91, 92 and 93 become the keys "91" to "93" of the VozavWebsites table.
  if (tag >= 91 && tag <= 93)
    openSafari(operatorAddress(QStringLiteral("VozavWebsites"), QString::number(tag)));
}

void MainController::performOpenHelpActionForZudovid(QObject *sender) {
  const int tag = tagOf(sender);
  // The tag indexes HelpFileArray; each entry may be a local file path or an address, as
  // addressOfPathOrUrl allows.
  const QVariantList files =
      ConfigService::readValue(QStringLiteral("VietnamZudovidTK310S"), QStringLiteral("HelpFileArray")).toList();
  if (tag >= 0 && tag < files.size())
    openSafari(addressOfPathOrUrl(files.at(tag).toString()));
}

// ---- the widgets behind the links ----

void MainController::buildOperatorWidgets() {
  // Without a main window the canvas is null, and that null is what registerController receives.
  QWidget *canvas = mainWindow ? mainWindow->centralWidget() : nullptr;
  const auto described = [this](const QString &key) {
    // Without a skin manager no key counts as described, so no skin-placed widget is built.
    return qelSkinManager && qelSkinManager->skinInfo().contains(key);
  };
  // A widget of the skin goes where the skin places it; one the skin cannot place is dropped.
  const auto place = [&](QWidget *widget, const QString &key) -> QWidget * {
    widget->setObjectName(key);
    // The object name is set first, so registration sees the key. On failure the widget is deleted
    // and null returned, which leaves the caller's outlet empty.
    if (!registerController(widget, key, canvas)) {
      delete widget;
      return nullptr;
    }
    return widget;
  };

  // The nine link buttons live in the link drawer; the first eight lead to the operator's link
  // pages (tags 11 to 88), the ninth has no page of its own.
  if (ConfigService::readBool(QStringLiteral("MAINFORM"), QStringLiteral("LinkButton")) && drawerLink_ &&
      linkButtons_.isEmpty()) {
    // The drawer content is built only while linkButtons_ is empty, so a second call neither
    // duplicates the buttons nor replaces the drawer's view.
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    bool anyAddress = false;
    for (int i = 0; i < 9; ++i) {
      auto *button = new QPushButton(content);
      button->setObjectName(QStringLiteral("btnLink%1").arg(i + 1));
      // Button i gets tag (i + 1) * 11, so the tags run 11, 22, … 99; openLinkPage turns each tag
      // back into its table key.
      button->setProperty("tag", (i + 1) * 11);
      connect(button, &QPushButton::clicked, this, [this, button] { openLinkPage(button); });
      layout->addWidget(button);
      // A button whose page the operator's address table does not name would do nothing.
      const bool hasAddress = !operatorAddress(QStringLiteral("LinkPage"), QString::number((i + 1) * 11)).isEmpty();
      button->setVisible(hasAddress);
      anyAddress = anyAddress || hasAddress;
      linkButtons_ << button;
    }
    // The label appears only when no button at all has an address.
    if (!anyAddress) {
      auto *none = new QLabel(word(QStringLiteral("No operator links are set up.")), content);
      none->setObjectName(QStringLiteral("labelNoOperatorLinks"));
      none->setWordWrap(true);
      layout->addWidget(none);
    }
    layout->addStretch();
    drawerLink_->setContentView(content);
  }

  // The operator buttons exist where the skin places them ("btn" followed by the tool tip's key).
  static const char *const operatorButtons[] = {
      "DjuiceForZuzuvidi",     "MusicForZuzuvidi",        "GamesForZuzuvidi",          "MyDjuiceForZuzuvidi",
      "MusicDriveForZuzuvidi", "KontakeForZuzuvidi",      "DjuiceInfoForZuzuvidi",     "MusicInfoForZuzuvidi",
      "GamesInfoForZuzuvidi",  "MyDjuiceInfoForZuzuvidi", "MusicDriveInfoForZuzuvidi", "KontakeForInfoZuzuvidi"};
  // The list is filled only once. If the skin places none of the buttons it stays empty, so a
  // later call tries again.
  if (zuzuvidiButtons_.isEmpty()) {
    bool any = false;
    QList<QPointer<QWidget>> buttons;
    for (const char *name : operatorButtons) {
      const QString key = QStringLiteral("btn") + QLatin1String(name);
      // The skin key is "btn" plus the name, e.g. "btnDjuiceForZuzuvidi"; an undescribed key
      // stores null.
      QWidget *button = described(key) ? place(new QPushButton, key) : nullptr;
      any = any || button;
      buttons << button; // the tool tips go by position: an absent button keeps its place
    }
    if (any)
      zuzuvidiButtons_ = buttons;
  }

  // The Didoro labels and dial button exist only under Main/initWindowForDidoro.
  if (ConfigService::readBool(QStringLiteral("Main"), QStringLiteral("initWindowForDidoro"))) {
    const struct {
      QPointer<QLabel> *outlet;
      const char *key;
    } labels[] = {{&labelHomeLinkForDidoro_, "labelHomeLinkForDidoro"},
                  {&labelPostPaidLinkForDidoro_, "labelPostPaidLinkForDidoro"},
                  {&labelPrePaidLinkForDidoro_, "labelPrePaidLinkForDidoro"}};
    // A label is made only when its outlet is still empty and the skin describes it; a null from
    // place leaves the outlet null.
    for (const auto &label : labels)
      if (!*label.outlet && described(QLatin1String(label.key)))
        *label.outlet = qobject_cast<QLabel *>(place(new QLabel, QLatin1String(label.key)));
    const QString dialKey = QStringLiteral("btnDialSpecialNumberForDidoro");
    if (!btnDialForDidoro_ && described(dialKey))
      btnDialForDidoro_ = qobject_cast<QAbstractButton *>(place(new QPushButton, dialKey));
  }

  // The main page label is built whatever the switches say, when the skin describes it.
  const QString mainPageKey = QStringLiteral("labelMainPageLink");
  if (!labelMainPageLink_ && described(mainPageKey))
    labelMainPageLink_ = qobject_cast<QLabel *>(place(new QLabel, mainPageKey));
}

// ---- texts and tool tips ----

void MainController::loadLinkButtonTitleWording() {
  // This is the same switch that decides whether the link buttons were built.
  if (!ConfigService::readBool(QStringLiteral("MAINFORM"), QStringLiteral("LinkButton")))
    return;
  static const char *const keys[] = {"CUSTOM_SERVICE_STR", "CUSTOM_ESHOP_STR",         "CUSTOM_MOBILE_DEVICE_STR",
                                     "CUSTOM_TRAVARU_STR", "CUSTOM_CHANGE_SIGNAL_STR", "CUSTOM_SERVICE_GUIDE_STR",
                                     "CUSTOM_FILLUP_STR",  "CUSTOM_MMS_STR",           "CUSTOM_MULTIFON_STR"};
  // Keys go to buttons by position, so linkButtons_[0] shows CUSTOM_SERVICE_STR. The loop stops at
  // the shorter of the two lists and skips buttons already gone.
  for (int i = 0; i < int(std::size(keys)) && i < linkButtons_.size(); ++i)
    if (linkButtons_.at(i))
      linkButtons_.at(i)->setText(word(QLatin1String(keys[i])));
}

void MainController::loadZuzuvidiButtonToolTip() {
  static const char *const keys[] = {"DjuiceForZuzuvidi",       "MusicForZuzuvidi",          "GamesForZuzuvidi",
                                     "MyDjuiceForZuzuvidi",     "MusicDriveForZuzuvidi",     "KontakeForZuzuvidi",
                                     "DjuiceInfoForZuzuvidi",   "MusicInfoForZuzuvidi",      "GamesInfoForZuzuvidi",
                                     "MyDjuiceInfoForZuzuvidi", "MusicDriveInfoForZuzuvidi", "KontakeForInfoZuzuvidi"};
  // The order matches operatorButtons in buildOperatorWidgets. Absent buttons are kept as null
  // entries, so index i still names the same button.
  for (int i = 0; i < int(std::size(keys)) && i < zuzuvidiButtons_.size(); ++i)
    if (zuzuvidiButtons_.at(i))
      zuzuvidiButtons_.at(i)->setToolTip(word(QLatin1String(keys[i])));
}

void MainController::textField(QLabel *field, const QString &text, const QString &link) {
  if (!field)
    return;
  // Small, half-transparent black and underlined; the text is escaped, the address quoted.
  const QString style = QStringLiteral("font-size:9pt; color:rgba(0,0,0,128); text-decoration:underline;");
  // Escaping makes a text with "<" or "&" show literally instead of being read as markup.
  const QString escaped = text.toHtmlEscaped();
  if (link.isEmpty()) {
    field->setText(QStringLiteral("<span style=\"%1\">%2</span>").arg(style, escaped));
  } else {
    // The arguments fill %1 with the escaped address, %2 with the style and %3 with the text.
    field->setText(QStringLiteral("<a href=\"%1\" style=\"%2\">%3</a>").arg(link.toHtmlEscaped(), style, escaped));
  }
  field->setTextFormat(Qt::RichText);
  field->setTextInteractionFlags(Qt::TextBrowserInteraction);
  // With external opening off, a click only emits linkActivated, so the caller decides how the
  // address opens.
  field->setOpenExternalLinks(false);
}

void MainController::initMainWindowForDidoro() {
  if (!ConfigService::readBool(QStringLiteral("Main"), QStringLiteral("initWindowForDidoro")))
    return;
  const struct {
    QLabel *field;
    const char *key;
  } links[] = {{labelHomeLinkForDidoro_, "HomeLinkForDidoro"},
               {labelPostPaidLinkForDidoro_, "PostPaidLinkForDidoro"},
               {labelPrePaidLinkForDidoro_, "PrePaidLinkForDidoro"}};
  for (const auto &link : links) {
    if (!link.field)
      continue;
    const QString address = word(QLatin1String(link.key));
    // Without the operator's address the label would show its wording key: it stays hidden.
    link.field->setVisible(address != QLatin1String(link.key));
    if (address == QLatin1String(link.key))
      continue;
    textField(link.field, address, address);
    // Links open through the one opener, never straight from the label.
    connect(link.field, &QLabel::linkActivated, this, [this](const QString &url) { openSafari(url); });
  }
  if (btnDialForDidoro_) {
    // The click handler reads the button's text when it is clicked, so the shown number and the
    // called number cannot differ.
    btnDialForDidoro_->setText(QStringLiteral("121"));
    // The button calls the number it shows, on the call page as a typed number would be; a
    // program without calls has nothing for it to do, and does not offer it.
    const bool calls = Neighbourhood::calls() != nullptr;
    btnDialForDidoro_->setVisible(calls);
    btnDialForDidoro_->setEnabled(calls);
    // The property marks the button as connected, so repeated calls add no second call handler.
    if (calls && !btnDialForDidoro_->property("callsItsNumber").toBool()) {
      btnDialForDidoro_->setProperty("callsItsNumber", true);
      QAbstractButton *button = btnDialForDidoro_;
      connect(button, &QAbstractButton::clicked, this, [this, button] {
        // The number travels in the notification's dictionary under the same name as the
        // notification.
        notificationCenter->postNotificationName(QStringLiteral("makeCallWithPhoneNumber"), nullptr,
                                                 {{QStringLiteral("makeCallWithPhoneNumber"), button->text()}});
      });
    }
  }
}

void MainController::setTextLinkAddressForMainPage() {
  if (!labelMainPageLink_)
    return;
  InitService *service = InitService::sharedInitService();
  const QString address = service ? service->getInternetAddressAtMainPage() : QString();
  // Without an init service or an address the label keeps whatever it showed before.
  if (address.isEmpty())
    return;
  labelMainPageLink_->setTextFormat(Qt::RichText);
  labelMainPageLink_->setText(
      QStringLiteral("<a href=\"%1\" style=\"color:blue;\">%1</a>").arg(address.toHtmlEscaped()));
  labelMainPageLink_->setTextInteractionFlags(Qt::TextBrowserInteraction);
  labelMainPageLink_->setOpenExternalLinks(false);
  // This property guard keeps repeated calls from connecting the opener more than once.
  if (!labelMainPageLink_->property("linkOpens").toBool()) {
    labelMainPageLink_->setProperty("linkOpens", true);
    connect(labelMainPageLink_, &QLabel::linkActivated, this, [this](const QString &url) { openSafari(url); });
  }
}
