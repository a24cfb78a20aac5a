/*
 * Builds a small Qt window of buttons, a scan result table, name and password fields and a status
 * label, and routes each button to an action on the shared WiFiCore. initWIFILibrary, called from
 * awakeFromNib, fetches that core, and until it is set every action returns at once. A scan fills
 * list and then the table from it row for row, so selecting a row copies that entry's name into
 * the field that connect and create read. Failures go to the log, and join or create failures also
 * go to the status label through whyRefused.
 */
#include "WifiController.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

WifiController::WifiController(QWidget *parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("WifiController"));
  setWindowTitle(QStringLiteral("Wi-Fi"));
  auto *v = new QVBoxLayout(this);
  auto *buttons = new QHBoxLayout;
  // Makes one titled, named button in the row and wires its click to the given member action.
  auto make = [&](const char *title, const char *name, void (WifiController::*action)()) {
    auto *b = new QPushButton(QLatin1String(title), this);
    b->setObjectName(QLatin1String(name));
    connect(b, &QPushButton::clicked, this, action);
    buttons->addWidget(b);
    return b;
  };
  btnWifiOn = make("wifi on", "btnWifiOn", &WifiController::wifiTurnON);
  btnWifiScan = make("scan", "btnWifiScan", &WifiController::wifiScan);
  btnWifiConnect = make("connect", "btnWifiConnect", &WifiController::wifiConnect);
  btnWifiCreate = make("create", "btnWifiCreate", &WifiController::wifiCreatSpot);
  btnWifiDisconnect = make("disconnect", "btnWifiDisconnect", &WifiController::wifiDisconnectAll);
  v->addLayout(buttons);
  tbvWifiScanResult = new QTableWidget(0, 2, this);
  tbvWifiScanResult->setObjectName(QStringLiteral("tbvWifiScanResult"));
  tbvWifiScanResult->setHorizontalHeaderLabels({QStringLiteral("name"), QStringLiteral("need password")});
  tbvWifiScanResult->setSelectionBehavior(QAbstractItemView::SelectRows);
  tbvWifiScanResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tbvWifiScanResult->horizontalHeader()->setStretchLastSection(true);
  connect(tbvWifiScanResult, &QTableWidget::itemSelectionChanged, this, [this] {
    const auto items = tbvWifiScanResult->selectedItems();
    // Table rows and list share indexes; the size check skips a row with no entry in list.
    if (!items.isEmpty() && items.first()->row() < list.size())
      tfdWifiConnectName->setText(list.at(items.first()->row()).getNetworkName());
  });
  v->addWidget(tbvWifiScanResult, 1);
  tfdWifiConnectName = new QLineEdit(this);
  tfdWifiConnectName->setObjectName(QStringLiteral("tfdWifiConnectName"));
  tfdWifiConnectPassword = new QLineEdit(this);
  tfdWifiConnectPassword->setObjectName(QStringLiteral("tfdWifiConnectPassword"));
  tfdWifiConnectPassword->setEchoMode(QLineEdit::Password);
  v->addWidget(tfdWifiConnectName);
  v->addWidget(tfdWifiConnectPassword);
  // The service's words may hold anything: shown as written.
  lblWifiStatus = new QLabel(this);
  lblWifiStatus->setObjectName(QStringLiteral("lblWifiStatus"));
  lblWifiStatus->setTextFormat(Qt::PlainText);
  lblWifiStatus->setWordWrap(true);
  v->addWidget(lblWifiStatus);
}

namespace {
// Runs `then` once, after `window`'s next show event has been handled.
class AfterShow : public QObject {
public:
  // Parented to the window, so the filter is destroyed along with the window if the window goes
  // first.
  AfterShow(QWidget *window, std::function<void()> then) : QObject(window), then_(std::move(then)) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Show) {
      // Removed at the first show so then_ runs once. The zero-delay timer on parent() runs then_
      // after the show event is handled, and not at all if the window is gone by then.
      watched->removeEventFilter(this);
      QTimer::singleShot(0, parent(), then_);
      deleteLater();
    }
    // Returns false so the show event still reaches the window.
    return false;
  }

private:
  std::function<void()> then_;
};
} // namespace

void WifiController::showAboveParent() {
  // A window shown before its parent is on screen has no parent to stay above: the parent,
  // shown later, would cover it.
  QWidget *window = parentWidget() ? parentWidget()->window() : nullptr;
  // If the panel is deleted before a deferred show runs, the lambda does nothing.
  const QPointer<WifiController> self(this);
  const auto show = [self] {
    if (!self)
      return;
    self->show();
    self->raise();
    self->activateWindow();
  };
  // With no parent window, or one already visible, the panel shows now; otherwise it waits for
  // that window's first show.
  if (!window || window->isVisible())
    show();
  else
    new AfterShow(window, show);
}

void WifiController::log(const QString &line) {
  logLines << line;
  qInfo().noquote() << "WifiController:" << line;
}

bool WifiController::initWIFILibrary() {
  core_ = WiFiCore::defaultWiFiController();
  return core_ && core_->wirelessControllerAvailable();
}

void WifiController::titlePowerButton(int state) {
  if (state == 1)
    btnWifiOn->setText(QStringLiteral("wifi off"));
  else if (state == 0)
    btnWifiOn->setText(QStringLiteral("wifi on"));
}

void WifiController::awakeFromNib() {
  // When the library is unavailable, the log gets the last error's text, or a fixed line when that
  // code has no text.
  if (!initWIFILibrary() && core_)
    log(core_->lastErrorDescription().isEmpty() ? QStringLiteral("WiFi not available") : core_->lastErrorDescription());
  // A state of -1 leaves the button title unchanged, since titlePowerButton acts only on 0 and 1.
  if (core_)
    titlePowerButton(core_->controllerState());
}

void WifiController::wifiTurnON() {
  if (!core_)
    return;
  const int state = core_->controllerState();
  if (state < 0) {
    log(core_->lastErrorDescription());
    return;
  }
  // Toggles: off (0) asks for power on and on (1) asks for off. setWiFiPower's result is ignored;
  // the title comes from the state read back afterwards.
  core_->setWiFiPower(state == 0);
  titlePowerButton(core_->controllerState());
}

void WifiController::wifiScan() {
  if (!core_)
    return;
  const auto spots = core_->scanForSpots();
  // A failed scan becomes an empty list, which also empties the table below.
  list = spots.value_or(QList<WiFiSpot>());
  if (list.isEmpty())
    log(QStringLiteral("Wifi spots not found"));
  for (const WiFiSpot &s : list)
    log(QStringLiteral("-> %1 (%2% signal -> WEP: %3 WAP: %4)")
            .arg(s.getNetworkName())
            .arg(s.signalStrength())
            .arg(s.isWEPEncrypted() ? QStringLiteral("YES") : QStringLiteral("NO"),
                 s.isWAPManaged() ? QStringLiteral("YES") : QStringLiteral("NO")));
  reloadTable();
}

void WifiController::reloadTable() {
  // Resizing to list.size() drops rows left over from a longer earlier scan.
  tbvWifiScanResult->setRowCount(int(list.size()));
  for (int r = 0; r < list.size(); ++r) {
    tbvWifiScanResult->setItem(r, 0, new QTableWidgetItem(list.at(r).getNetworkName()));
    // Column 1 holds a marker character only for spots with the WEP flag set.
    tbvWifiScanResult->setItem(r, 1,
                               new QTableWidgetItem(list.at(r).isWEPEncrypted() ? QString(QChar(0x263B)) : QString()));
  }
}

void WifiController::wifiConnect() {
  if (!core_)
    return;
  const QString name = tfdWifiConnectName->text();
  const QString password = tfdWifiConnectPassword->text();
  // An empty password means an open join; any other text goes to the keyed join.
  const quint32 code =
      password.isEmpty() ? core_->joinOnFreeNetworkNamed(name) : core_->joinOnWEPNetworkNamed(name, password);
  if (code == 0) {
    lblWifiStatus->clear();
    return;
  }
  log(QStringLiteral("connect failed!"));
  // A refusal in the log only left the panel as if nothing had been asked.
  lblWifiStatus->setText(QStringLiteral("Could not join \"%1\": %2").arg(name, whyRefused()));
}

QString WifiController::whyRefused() const {
  // Tries the adapter's own refusal words first, then the text for lastError, then the raw code in
  // lowercase hexadecimal. For example, 255 reads as code 0xff.
  if (const QString why = core_->lastRefusal(); !why.isEmpty())
    return why;
  if (const QString what = core_->lastErrorDescription(); !what.isEmpty())
    return what;
  return QStringLiteral("the network was refused (code 0x%1).").arg(core_->lastError(), 0, 16);
}

void WifiController::wifiCreatSpot() {
  if (!core_)
    return;
  // A channel the adapter could not choose is no channel: nothing is created.
  const quint32 channel = core_->bestAdHocChannel();
  // bestAdHocChannel leaves its code in lastError. When that code is nonzero, the || skips
  // createNetworkNamed, so no network is made and whyRefused reports the channel failure.
  if (core_->lastError() != 0 ||
      core_->createNetworkNamed(tfdWifiConnectName->text(), tfdWifiConnectPassword->text(), int(channel)) != 0) {
    log(QStringLiteral("Creat failed!"));
    lblWifiStatus->setText(QStringLiteral("Could not make \"%1\": %2").arg(tfdWifiConnectName->text(), whyRefused()));
    return;
  }
  lblWifiStatus->clear();
}

void WifiController::wifiDisconnectAll() {
  // The description is empty for codes that have no text, so an empty line can be logged.
  if (core_ && core_->disassociate() != 0)
    log(core_->lastErrorDescription());
}

void WifiController::wificore_pollingStarted() {
  log(QStringLiteral("Polling started"));
}

void WifiController::wificore_pollingEnded() {
  log(QStringLiteral("Polling ended"));
}

// The polling callbacks only log; the table is refreshed by wifiScan, not by polling results.
void WifiController::wificore_pollingResultsAvailable(const QMap<QString, WiFiSpot> &discovered) {
  log(QStringLiteral("%1 hot spots found").arg(discovered.size()));
}
