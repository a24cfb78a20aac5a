// The diagnostics window of InitController: what support staff ask for (hardware, computer, SIM
// and network facts), its export as a text file, the signal-detail window and the AT logs.
#include "Bundle.h"
#include "ConfigManager.h"
#include "ConfigService.h"
#include "ConnectionNeighbour.h"
#include "DiagnosticsWindow.h"
#include "GetSystemInfo.h"
#include "InitController.h"
#include "InitService.h"
#include "InitStatusView.h"
#include "KLog.h"
#include "MainController.h"
#include "MessagesNeighbour.h"
#include "Neighbourhood.h"
#include "PhonebookNeighbour.h"
#include "SafeFile.h"
#include "SettingValue.h"
#include "SettingsNeighbour.h"
#include "WordGlobe.h"

#include <QFileInfo>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QUrl>

namespace {
using WordGlobe::word;

// A null string becomes an empty one, so rows and recorded values never hold a null.
QString nonNull(const QString &text) {
  return text.isNull() ? QString("") : text;
}
} // namespace

// The window is built lazily and wired once. A CDMA layout asked for earlier is applied before the
// labels are worded and the values cleared.
DiagnosticsWindow *InitController::diagWindow() {
  if (!m_DiagWindow) {
    m_DiagWindow = new DiagnosticsWindow(wndMain);
    connect(m_DiagWindow->ok, &QPushButton::clicked, this, [this] { closeDiagWindow(m_DiagWindow->ok); });
    connect(m_DiagWindow->refresh, &QPushButton::clicked, this, [this] { refreshDiagWindow(m_DiagWindow->refresh); });
    connect(m_DiagWindow->open, &QPushButton::clicked, this, [this] { OpenDiagInfoInTextEdit(m_DiagWindow->open); });
    connect(m_DiagWindow->sendReport, &QPushButton::clicked, this, [this] { sendReport(m_DiagWindow->sendReport); });
    connect(m_DiagWindow->diagSegmentedTable_, &QTabBar::currentChanged, this,
            [this] { clickDiagSegmentedTable(m_DiagWindow->diagSegmentedTable_); });
    if (diagCdmaLayoutWanted_)
      m_DiagWindow->useCdmaLayout();
    initDiagWindow();
    clearDiagWindow();
  }
  return m_DiagWindow;
}

// The signal window follows the same pattern: it is built on first use, its OK button is wired
// once, and its labels are worded.
SignalDetailWindow *InitController::rssiLacCiWindow() {
  if (!windowRssiLacCi_) {
    windowRssiLacCi_ = new SignalDetailWindow(wndMain);
    connect(windowRssiLacCi_->ok, &QPushButton::clicked, this, [this] { closeRssiLacCiWindow(windowRssiLacCi_->ok); });
    initRssiLacCiWindow();
  }
  return windowRssiLacCi_;
}

void InitController::diagUseCdmaLayout() {
  // The wish is remembered, so a window made later also takes the layout.
  diagCdmaLayoutWanted_ = true;
  if (m_DiagWindow)
    m_DiagWindow->useCdmaLayout();
}

void InitController::initDiagWindow() {
  if (!m_DiagWindow)
    return;
  DiagnosticsWindow *w = m_DiagWindow;
  w->setWindowTitle(word(QStringLiteral("Diagnostics")));
  // Each row's label shows its own labelKey passed through word; rows without a label field are
  // skipped.
  for (const DiagnosticsRow &row : DiagnosticsWindow::rows())
    if (QLabel *label = w->labelField(QLatin1String(row.labelKey)))
      label->setText(word(QLatin1String(row.labelKey)));
  // Tab i gets page identifier i, worded.
  for (int i = 0; i < DiagnosticsWindow::pageIdentifiers().size(); ++i)
    w->diagSegmentedTable_->setTabText(i, word(DiagnosticsWindow::pageIdentifiers().at(i)));
  w->ok->setText(word(QStringLiteral("OK")));
  w->refresh->setText(word(QStringLiteral("Refresh")));
  w->open->setText(word(QStringLiteral("Open")));
  w->sendReport->setText(word(QStringLiteral("Send Report")));
}

void InitController::clearDiagWindow() {
  if (!m_DiagWindow)
    return;
  for (const DiagnosticsRow &row : DiagnosticsWindow::rows())
    if (QLabel *value = m_DiagWindow->valueField(QLatin1String(row.labelKey)))
      value->clear();
}

// Unlike setDiagValue, this never builds the window; without one it returns an empty string.
QString InitController::diagValue(const QString &labelKey) const {
  if (!m_DiagWindow)
    return {};
  const QLabel *value = m_DiagWindow->valueField(labelKey);
  return value ? value->text() : QString();
}

void InitController::setDiagValue(const QString &labelKey, const QString &text) {
  // Building the window through diagWindow() here means that any setter creates it if it is
  // missing.
  if (QLabel *value = diagWindow()->valueField(labelKey))
    value->setText(text);
}

void InitController::prepareForDicDiagWindowInfo(QLabel *field, const QString &key) {
  if (key.isEmpty())
    return;
  // An empty key is skipped. A missing field is still recorded, as an empty string, so the key is
  // always present.
  dicDiagWindowInfo_.insert(key, field ? field->text() : QString(""));
}

// A missing field gives an invalid QVariant rather than an empty string.
QVariant InitController::checkNilWithObject(QLabel *field) {
  return field ? QVariant(field->text()) : QVariant();
}

// ---- actions ----

void InitController::showDiagInfo(QObject *) {
  DiagnosticsWindow *w = diagWindow();
  // The report button only where the report has somewhere to go.
  w->sendReport->setVisible(!settingDict().value(QStringLiteral("SendReportTo")).toString().isEmpty());
  w->show();
  w->raise();
  w->activateWindow();
  // The window is shown first and filled afterwards, so it opens with whatever values it held
  // before.
  showDiagnosticInfo();
}

void InitController::refreshDiagWindow(QObject *) {
  showDiagnosticInfo();
}

void InitController::refillOpenDiagWindow() {
  // Fills are coalesced: while one is pending, more calls do nothing, and a closed or unbuilt
  // window is never filled.
  if (!m_DiagWindow || !m_DiagWindow->isVisible() || diagRefillPending_)
    return;
  diagRefillPending_ = true;
  // A zero-delay timer runs after the current event is handled, so several replies in a row cause
  // a single fill.
  QTimer::singleShot(0, this, [this] {
    // The flag is cleared before the visibility check, so a reply arriving during the fill can
    // schedule another.
    diagRefillPending_ = false;
    if (m_DiagWindow && m_DiagWindow->isVisible())
      showDiagnosticInfo();
  });
}

void InitController::closeDiagWindow(QObject *) {
  if (m_DiagWindow)
    m_DiagWindow->hide();
}

void InitController::clickDiagSegmentedTable(QObject *) {
  // With the CDMA layout the item view's page is left as it is.
  if (m_DiagWindow && !m_DiagWindow->isCdmaLayout())
    m_DiagWindow->diagTableItemView_->setCurrentIndex(m_DiagWindow->selectedSegment());
}

void InitController::prepareToShowDiagWindow(const Notification &) {
  showDiagnosticInfo();
  // The dictionary is posted only after the fill, so it carries the values just set.
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("diagInfo"), this, dicDiagWindowInfo_);
}

// ---- the fill ----

void InitController::setIMEINumInDiagWindow() {
  const QVariant imei = runtimeObjectForKey(kRTIMEI);
  // A window not made yet takes it when it opens: making it for a reply held the main thread
  // several milliseconds right after the main window showed.
  if (!m_DiagWindow || !imei.isValid() || imei.toString().isNull())
    return;
  // The IMEI is stored under the runtime key and copied into the row only here.
  setDiagValue(QStringLiteral("IMEI number:"), imei.toString());
}

void InitController::refreshDiagIMSI(bool query) {
  const bool checkForDiag = SettingValue::toBool(
      settingDict().value(QStringLiteral("Setting")).toMap().value(QStringLiteral("CheckIMSIForDiag")));
  // With the switch on, a query sends a fresh IMSI request and fills nothing now.
  if (checkForDiag && query) {
    checkIMSI();
    return;
  }
  // A reply also fills an open window's row, which would otherwise stay empty until Refresh.
  const bool windowOpen = m_DiagWindow && m_DiagWindow->isVisible();
  // For example, switch off with query true fills the stored IMSI at once. Switch on with query
  // false fills even a closed window. Both off fills only an open window.
  if (checkForDiag == query && !windowOpen)
    return; // switch off, asked by the reply, no window to show it in: nothing
  // An empty IMSI leaves the row as it was.
  if (!m_IMSI.isEmpty())
    setDiagValue(QStringLiteral("IMSI number:"), m_IMSI);
}

void InitController::showNetworkNameInDiagnostic() {
  const QString row = QStringLiteral("Network name:");
  // With this switch off, the serving name from the status view is used; with it on, the home SPN
  // is used.
  if (!ConfigService::readBool(QStringLiteral("Init"), QStringLiteral("DisPlayBelonetoSPNAtDiagWin"))) {
    const QString serving = statusView ? statusView->localSPNLabel->text() : QString();
    if (!serving.isEmpty()) {
      setDiagValue(row, serving);
    } else {
      // The row shows "unknown" first, and the next call may replace it with the home name when
      // the Internet switch allows.
      setDiagValue(row, word(QStringLiteral("unknown")));
      displaySPNNameAtDiagWindow();
    }
    return;
  }
  const QString home = identity_.spn();
  setDiagValue(row, home.isEmpty() ? word(QStringLiteral("unknown")) : home);
}

void InitController::displaySPNNameAtDiagWindow() {
  if (!ConfigService::readBool(QStringLiteral("Internet"), QStringLiteral("DisPlaySPNAtDiagWin")))
    return;
  const QString home = identity_.spn();
  if (!home.isEmpty())
    setDiagValue(QStringLiteral("Network name:"), home);
}

int InitController::diagNetCardStatus() const {
  if (auto *sms = Neighbourhood::messages())
    return sms->getNetCardStatus();
  // The messages neighbour is preferred, then the main controller; without either the status is 1,
  // which skips every device row below.
  return g_MainController ? g_MainController->getNetCardStatus() : 1;
}

void InitController::showDiagnosticInfo() {
  DiagnosticsWindow *w = diagWindow();
  const auto set = [this](const char *row, const QString &text) { setDiagValue(QLatin1String(row), text); };
  set("Software version number:",
      nonNull(
          Bundle::mainBundle().objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString")).toString()));
  // An empty data-card driver version falls back to the general driver version.
  const QString driver = getDataCardDriverVersion();
  set("Driver version number:", driver.isEmpty() ? getDriverVersion() : driver);
  GetSystemInfo *system = GetSystemInfo::sharedGetSystemInfo();
  set("Computer model:", nonNull(system->getPCModel()));
  set("OS version:", nonNull(system->getOSVersion()));
  set("OS language:", nonNull(system->getOSLanguage()));
  set("Manufacturer name:", word(QStringLiteral("the name of Manufacturer")));
  set("Manufacturer homepage:", word(QStringLiteral("the web site of Manufacturer")));

  // With status 1 the device rows are not written, so they keep the values of an earlier fill;
  // they are cleared only when the window is built.
  if (diagNetCardStatus() != 1) {
    setIMEINumInDiagWindow();
    set("Firmware version:", nonNull(m_FWVersion));
    set("Hardware version:", nonNull(m_HWVersion));
    set("Phone number:", nonNull(getPhoneNum()));
    refreshDiagIMSI(true);
    set("Device serial number:", nonNull(m_SerialNumber));
    set("Device name:", nonNull(m_Devicemodel));

    set("Messages in (U)SIM:",
        Neighbourhood::messages() ? Neighbourhood::messages()->getDiagnosticsSMS() : QString(""));
    const PhonebookNeighbour *phonebook = Neighbourhood::phonebook();
    set("Contacts in (U)SIM:", phonebook ? phonebook->getDiagnosticsContact() : QString(""));
    showNetworkNameInDiagnostic();
    set("MCC:", diagMcc_);
    set("MNC:", diagMnc_);
    set("ICCID:", iccid());
    if (auto *settings = Neighbourhood::settings()) {
      set("PIN code status:", settings->getPinStatus());
      set("Network selection mode:", settings->getNetworkSelectionMode());
      set("Preferred Mode:", settings->getNetworkFindModeSelection());
    }
    // The stored number is written when it is nonzero, and then the service text overrides it when
    // not empty. With neither, the row keeps its old value.
    if (m_SignalStrength != 0)
      set("Signal strength:", QString::number(m_SignalStrength));
    const QString strength = InitService::sharedInitService()->signalStrength();
    if (!strength.isEmpty())
      set("Signal strength:", strength);

    set("CS network registration:",
        word(hasCSDomain() ? QStringLiteral("Registration") : QStringLiteral("Not Registration")));
    set("PS network registration:",
        word(hasPSDomain() ? QStringLiteral("Registration") : QStringLiteral("Not Registration")));
    ConnectionNeighbour *dial = Neighbourhood::connection();
    set("PS network attachment:",
        word(dial && dial->GetisDialNow() ? QStringLiteral("Attached") : QStringLiteral("Detached")));
    set("APN:", dial ? dial->getDefaultProfileAPN() : QString(""));

    // Without live updates of the window it still opens on the last signal report; a 2G
    // network's RSCP and Ec/Io mean nothing where the switch says so.
    const bool no3GValues = hidesRscpAndEcio();
    // A value held in diagSignalFields_ wins even when empty; the blanking of RSCP and Ec/Io
    // applies only to the last-report fallback.
    const auto signalText = [this](const char *key, const QString &last) {
      const QString k = QLatin1String(key);
      return diagSignalFields_.contains(k) ? diagSignalFields_.value(k) : last;
    };
    set("RSCP:", signalText("RSCP", no3GValues ? QString() : rscp_));
    set("RSSI:", signalText("RSSI", rssi_));
    set("Ec/Io:", signalText("ECNO", no3GValues ? QString() : ecno_));
    set("Message center number:",
        Neighbourhood::settings() ? Neighbourhood::settings()->readMessageCenter() : QString(""));
    set("Technology:", word(networkName_));
    // The air rows are filled from the values kept for them, unchanged since their last report.
    showDiagAirInfo();
    set("Serving cell:", servingCellText_);
  }

  // The values are recorded under their keys whatever was filled, so a plug-in always finds
  // every key.
  for (const DiagnosticsRow &row : DiagnosticsWindow::rows()) {
    const QString key = QLatin1String(row.dictKey);
    // Rows without a dictionary key are display-only and are not recorded.
    if (key.isEmpty())
      continue;
    QLabel *field = w->valueField(QLatin1String(row.labelKey));
    prepareForDicDiagWindowInfo(field, key);
    // The IMEI is recorded a second time under another key, taken from the same field.
    if (key == QLatin1String("IMEI"))
      prepareForDicDiagWindowInfo(field, QStringLiteral("DIDOROIMEI"));
  }
}

void InitController::showDiagAirInfo() {
  if (!m_DiagWindow)
    return;
  setDiagValue(QStringLiteral("RAC:"), diagRAC_);
  setDiagValue(QStringLiteral("RXqual-sub:"), diagRXqual_);
  setDiagValue(QStringLiteral("RXlev-sub:"), diagRXlev_);
  setDiagValue(QStringLiteral("Frequency:"), diagFrequency_);
  setDiagValue(QStringLiteral("Channel:"), diagChannel_);
}

// ---- export ----

QByteArray InitController::diagnosticsExportText(const QList<QPair<QString, QString>> &pairs,
                                                 const QStringList &headings) {
  QString text;
  for (const auto &[label, value] : pairs) {
    // A null label skips the row entirely, but an empty label does not.
    if (label.isNull())
      continue;
    // Non-heading rows are indented by eight spaces. For example, "IMEI number:" with value "123"
    // becomes eight spaces, then "IMEI number:     123", then a newline.
    if (!headings.contains(label))
      text += QStringLiteral("        ");
    text += label + QStringLiteral("     ");
    // A null value still writes the label and the newline.
    if (!value.isNull())
      text += value;
    text += QLatin1Char('\n');
  }
  // The text is encoded as UTF-8.
  return text.toUtf8();
}

QString InitController::exportDiagInfo() {
  DiagnosticsWindow *w = diagWindow();
  QStringList headings;
  // The headings are collected as the current worded label texts, the same form the pairs' labels
  // are compared in.
  for (const DiagnosticsRow &row : DiagnosticsWindow::rows())
    if (row.heading)
      if (QLabel *label = w->labelField(QLatin1String(row.labelKey)))
        headings << label->text();
  ConfigManager *config = ConfigManager::sharedConfigManager();
  const QString path = config ? config->configFilePathOfKey(kCMDiagInfoFile) : QString();
  // A missing config manager, an empty path or a failed write all give an empty path, so the
  // caller opens nothing.
  if (path.isEmpty() || !SafeFile::writeAtomically(path, diagnosticsExportText(w->labelValuePairs(), headings)))
    return {};
  return path;
}

void InitController::OpenDiagInfoInTextEdit(QObject *) {
  const QString path = exportDiagInfo();
  // The file is opened through a file URL only when the export succeeded.
  if (!path.isEmpty())
    openSafari(QUrl::fromLocalFile(path).toString());
}

// ---- signal detail, logs, about ----

void InitController::initRssiLacCiWindow() {
  if (!windowRssiLacCi_)
    return;
  windowRssiLacCi_->setWindowTitle(word(QStringLiteral("Signal")));
  windowRssiLacCi_->rssiLabel->setText(word(QStringLiteral("RSSI:")));
  windowRssiLacCi_->lacLabel->setText(word(QStringLiteral("LAC:")));
  windowRssiLacCi_->cellLabel->setText(word(QStringLiteral("Cell ID:")));
  windowRssiLacCi_->ok->setText(word(QStringLiteral("OK")));
}

void InitController::refreshRssiLacCiWindow() {
  if (!windowRssiLacCi_)
    return;
  // A value not reported yet (or gone with the device) shows as a dash, never as a blank row.
  const auto shown = [](const QString &value) { return value.isEmpty() ? QStringLiteral("\u2013") : value; };
  windowRssiLacCi_->rssiValue->setText(shown(signalDetailRssi_));
  windowRssiLacCi_->lacValue->setText(shown(locationAreaText_));
  windowRssiLacCi_->cellValue->setText(shown(servingCellText_));
}

void InitController::openRssiLacCiWindow(QObject *) {
  SignalDetailWindow *w = rssiLacCiWindow();
  // The window is refreshed before it is shown, so it opens on current values.
  refreshRssiLacCiWindow();
  w->show();
  w->raise();
  w->activateWindow();
}

void InitController::closeRssiLacCiWindow(QObject *) {
  if (windowRssiLacCi_)
    windowRssiLacCi_->hide();
}

QStringList InitController::atLogFiles() {
  // The folder the log really writes to: "LogFileDir" when set, else the per-user folder.
  const QString folder = KLog::sharedLog() ? KLog::sharedLog()->logDir() : KLog::logFolderFromSettings();
  QStringList files;
  // With no folder known, there are no files.
  if (folder.isEmpty())
    return files;
  // Four fixed names are checked, in this order, and only existing regular files are listed.
  for (const char *name : {"at_read.log", "at_write.log", "at_Modem_read.log", "at_Modem_write.log"}) {
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    if (QFileInfo(path).isFile())
      files << path;
  }
  return files;
}

void InitController::showLogs(QObject *) {
  // Each log opens on its own; with none found, nothing opens.
  for (const QString &path : atLogFiles())
    openSafari(QUrl::fromLocalFile(path).toString());
}

void InitController::openAboutURL(QObject *) {
  // The URL itself is a worded string, so a translation can point elsewhere.
  openSafari(word(QStringLiteral("STRING_ABOUT_URL")));
}
