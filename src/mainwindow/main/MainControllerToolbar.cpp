// The toolbar: built from the configuration, enabled with the device and the SIM, the provider
// logo, and the Operation menu that follows it.
#include "AEMessage.h"
#include "BlockedCloseWatcher.h"
#include "Bundle.h"
#include "CallsNeighbour.h"
#include "ConfigManager.h"
#include "ConfigService.h"
#include "ConnectionNeighbour.h"
#include "DispatchTargets.h"
#include "FrameworkLinks.h"
#include "InitController.h"
#include "MainController.h"
#include "MainFormSwitches.h"
#include "MessagesNeighbour.h"
#include "ModalQuestions.h"
#include "NSButtonExt.h"
#include "NSViewExt.h"
#include "Neighbourhood.h"
#include "Plist.h"
#include "QELAlertPanel.h"
#include "QELUIManager.h"
#include "SettingsNeighbour.h"
#include "SkinCanvas.h"
#include "WindowManners.h"
#include "WordGlobe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <utility>

namespace {
using WordGlobe::word;
using namespace MainFormSwitches;
// The menu titles whose items menuToolbarSetEnable switches with the pages that exist.
const char *const kOperationItems[] = {"Internet",       "Statistics", "Call",     "SMS",       "Phonebook",
                                       "AccountBalance", "Support",    "HomePage", "DialRecord"};
} // namespace

// ---- toolbar ----

void MainController::loadToolBar() {
  // The toolbar is built once. Later calls return while the item list is non-empty, and nothing is
  // built without a toolbar.
  if (!toolbar || !toolbarItems_.isEmpty())
    return;
  const QVariantList entries = ConfigService::readValue(QString(), QStringLiteral("toolBarItems")).toList();
  for (const QVariant &v : entries) {
    const QVariantMap entry = v.toMap();
    const QString identifier = entry.value(QStringLiteral("itemIdentifier")).toString();
    if (identifier.isEmpty())
      continue;
    QAction *action = makeToolbarItem(entry, toolbar);
    action->setObjectName(identifier);
    // The untranslated keys are kept on the action so that resetToolBar can translate them again
    // after a language change.
    action->setProperty("itemLabel", entry.value(QStringLiteral("itemLabel")));
    action->setProperty("itemToolTip", entry.value(QStringLiteral("itemToolTip")));
    action->setProperty("urlLabel", entry.value(QStringLiteral("urlLabel")));
    action->setProperty("itemAction", entry.value(QStringLiteral("itemAction")));
    action->setText(word(entry.value(QStringLiteral("itemLabel")).toString()));
    action->setToolTip(word(entry.value(QStringLiteral("itemToolTip")).toString()));
    const QString image = entry.value(QStringLiteral("itemImageName")).toString();
    // A missing skin or image leaves the item without an icon, showing only its text.
    if (!image.isEmpty() && qelSkinManager) {
      const QImage picture = qelSkinManager->imageNamed(image);
      if (!picture.isNull())
        action->setIcon(QIcon(QPixmap::fromImage(picture)));
    }
    // "itemAction" names a selector ("tbiMainURLAction:"): the method takes the sender.
    const QByteArray selector = entry.value(QStringLiteral("itemAction")).toString().toLatin1();
    // An action this controller cannot answer is reported and the item disabled. It stays
    // connected, but the item cannot be triggered while disabled.
    if (!selector.isEmpty() && !DispatchTargets::answersItemAction(this, selector)) {
      DispatchTargets::reportMissing(this, selector, QStringLiteral("toolbar item ") + identifier);
      action->setEnabled(false);
    }
    connect(action, &QAction::triggered, this, [this, action, selector] {
      if (!selector.isEmpty())
        performItemAction(selector, action);
    });
    toolbarItems_ << action;
  }
  // Items appear in configuration order. A flexible spacer and the logo follow at the right end
  // unless UseLogoAsButton is set.
  for (const QString &identifier : toolbarDefaultItemIdentifiers()) {
    if (identifier == QLatin1String("NSToolbarFlexibleSpaceItem")) {
      auto *spacer = new QWidget(toolbar);
      spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
      toolbar->addWidget(spacer);
    } else if (identifier == QLatin1String("Custom Logo Toolbar Item Identifier")) {
      auto *logo = new QLabel(toolbar);
      logo->setObjectName(QStringLiteral("viewextProviderLogo"));
      // logoAction_ must be set before setToolbarProviderLogo, which finds the label through it.
      logoAction_ = toolbar->addWidget(logo);
      setToolbarProviderLogo();
    } else if (QAction *item = toolbarItem(identifier)) {
      toolbar->addAction(item);
    }
  }
  toolbar->setToolButtonStyle(mainFormBool("ToolBarOnlyIcon") ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
  toolbar->setMovable(false);
  // The toolbar starts with URLWithAlert disabled; the other items keep their enabled state until
  // toolbarSetEnable.
  specialToolBarItemsSetEnable(false);
}

QStringList MainController::toolbarDefaultItemIdentifiers() const {
  QStringList ids;
  for (QAction *a : toolbarItems_)
    ids << a->objectName();
  if (!topBool("UseLogoAsButton"))
    ids << QStringLiteral("NSToolbarFlexibleSpaceItem") << QStringLiteral("Custom Logo Toolbar Item Identifier");
  return ids;
}

QAction *MainController::toolbarItem(const QString &identifier) const {
  // A linear search by object name; with duplicate identifiers the first configured action wins.
  for (QAction *a : toolbarItems_)
    if (a->objectName() == identifier)
      return a;
  return nullptr;
}

void MainController::toolbarSetItemEnable(bool enable, const QString &identifier) {
  // Enabling only opens an item that leads somewhere, so enable true can still leave it disabled.
  // Only the first matching button is changed.
  if (QAction *item = toolbarItem(identifier))
    item->setEnabled(enable && itemLeadsSomewhere(item));
  for (const QPointer<QWidget> &button : toolbarButtons_) {
    auto *ext = qobject_cast<NSButtonExt *>(button.data());
    if (ext && ext->itemIdentifier() == identifier) {
      ext->setEnabled(enable && itemLeadsSomewhere(ext));
      break;
    }
  }
  // Posted even when no item or button matched the identifier.
  notificationCenter->postNotificationName(QLatin1String(kToolbarItemsEnableChanged));
}

void MainController::toolbarSetEnable(bool enable) {
  for (QAction *a : toolbarItems_)
    a->setEnabled(enable && itemLeadsSomewhere(a));
  for (const QPointer<QWidget> &button : toolbarButtons_)
    if (button)
      button->setEnabled(enable && itemLeadsSomewhere(button));
  specialToolBarItemsSetEnable(enable);
  menuToolbarSetEnable(enable);
  // The pages open for clicks (the SIM is ready) or not: said once per change, for whoever
  // reads the log to see why a click did nothing.
  if (std::exchange(toolbarEnabledSaid_, enable ? 1 : 0) != (enable ? 1 : 0))
    qInfo().noquote() << "MainController: the toolbar is" << (enable ? "enabled" : "disabled");
  notificationCenter->postNotificationName(QLatin1String(kToolbarItemsEnableChanged));
}

bool MainController::toolbarItemEnabled(const QString &identifier) const {
  if (QAction *item = toolbarItem(identifier))
    return item->isEnabled();
  for (const QPointer<QWidget> &button : toolbarButtons_) {
    auto *ext = qobject_cast<NSButtonExt *>(button.data());
    if (ext && ext->itemIdentifier() == identifier)
      return ext->isEnabled();
  }
  // An identifier with no item or button counts as enabled.
  return true;
}

void MainController::specialToolBarItemsSetEnable(bool enable) {
  // URLWithAlert needs both the general enable and the runtime IsConnectBtnEnable flag.
  toolbarSetItemEnable(enable && runtimeObjectForKey(QStringLiteral("IsConnectBtnEnable")).toBool(),
                       QStringLiteral("URLWithAlert"));
}

void MainController::menuToolbarSetEnable(bool enable) {
  // A page that is not built leaves its item disabled.
  // An item may name its page apart from its title (AccountBalance: the USSD page).
  for (const char *title : kOperationItems)
    if (QAction *item = menuItem(QLatin1String(title))) {
      const QString page = item->property("itemIdentifier").toString();
      // An itemIdentifier property overrides the title as the page name. Enabling still leaves the
      // item off when that page is not built.
      item->setEnabled(enable && hasPage(page.isEmpty() ? QLatin1String(title) : page));
    }
  if (QAction *options = menuItem(QStringLiteral("Options")))
    options->setEnabled(enable && hasPage(QStringLiteral("Setting")));
}

void MainController::setToolbarEnableWhenSimDetected(bool enable) {
  // Without disableToolbarWhenNoSIM, SIM detection leaves the toolbar as it is.
  if (topBool("disableToolbarWhenNoSIM"))
    toolbarSetEnable(enable);
}

void MainController::resetToolBar() {
  for (QAction *a : toolbarItems_) {
    a->setText(word(a->property("itemLabel").toString()));
    a->setToolTip(word(a->property("itemToolTip").toString()));
  }
}

void MainController::setToolbarProviderLogo() {
  auto *logo = logoAction_ && toolbar ? qobject_cast<QLabel *>(toolbar->widgetForAction(logoAction_)) : nullptr;
  if (!logo)
    return;
  QImage image;
  // Sources are tried in order: a logo chosen through the provider code, a localized path, then
  // the skin's placeholder.
  if (topBool("ChangeProviderLogo")) {
    const QString folder = settingDict().value(QStringLiteral("ProviderLogoFolder")).toString();
    const QString file = settingDict().value(QStringLiteral("ProviderLogoImage")).toString();
    if (!folder.isEmpty() && !file.isEmpty())
      image.load(QDir(folder).filePath(file));
  } else if (topBool("ProviderLogoLocalize")) {
    image.load(word(QStringLiteral("STRING_PROVIDER_LOGO_PATH")));
  } else if (qelSkinManager) {
    image = qelSkinManager->imageNamed(QStringLiteral("ProviderLogoPlaceHolder"));
  }
  // An image that failed to load keeps the label's previous pixmap.
  if (image.isNull())
    return;
  logo->setPixmap(QPixmap::fromImage(image));
  // The label is sized in device-independent pixels. A 200x80 image at ratio 2 gives 100x40, and
  // ratios below 1 count as 1.
  logo->setFixedSize(image.size() / std::max<qreal>(1.0, image.devicePixelRatio()));
}

void MainController::updateStkTooltip(const Notification &n) {
  const QString title = n.userInfo.value(QStringLiteral("StkMainTitle")).toString();
  // A notification with no title leaves the current tooltip.
  if (QAction *stk = toolbarItem(QStringLiteral("STK")); stk && !title.isEmpty())
    stk->setToolTip(word(title));
}
