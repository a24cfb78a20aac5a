// The Network page's manual search: the search request, the list sheet of the networks found,
// registering on the chosen one and the answers to both.
#include "SettingController.h"

#include "CallsNeighbour.h"
#include "ComingWindow.h"
#include "ConfigManager.h"
#include "ConfigService.h"
#include "ConnectionNeighbour.h"
#include "MainWindowNeighbour.h"
#include "Neighbourhood.h"
#include "NetListModel.h"
#include "Platform.h"
#include "QELAlertPanel.h"
#include "SettingControllerNetworkSupport.h"
#include "SettingControllerSupport.h"
#include "SettingService.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QtEndian>
#include <cstring>

using namespace settingsupport;
using namespace networksupport;

// ---- the manual search and its list ----

QVariantList SettingController::netListFromSearchReply(const QByteArray &data, bool shortNames) {
  // The reply is a 4-byte little-endian count followed by 128-byte records from offset 4. In each
  // record the state is at +0, the long name at +4 (68 bytes), the short name at +72 (20), the
  // numeric operator at +92 (12) and the type at +104 (24). For example, record 2 starts at 4 +
  // 2*128 = 260. At most kMaxNetRecords (30) records are read, even if the count is larger.
  QVariantList list;
  // Without a whole count there is nothing to read, so the list is empty.
  if (data.size() < 4)
    return list;
  const quint32 count = qFromLittleEndian<quint32>(data.constData());
  for (int i = 0; i < kMaxNetRecords && quint32(i) < count; ++i) {
    const int base = 4 + i * kNetRecordSize;
    // A record cut short by the end of the data ends the list, so no field is read past the data.
    if (base + kNetRecordSize > data.size())
      break;
    const quint32 state = qFromLittleEndian<quint32>(data.constData() + base);
    // A state of 0 ends the list even when the count promises more records.
    if (state == 0)
      break;
    static const char *states[] = {"AVAILABLE", "CURRENT", "FORBIDDEN"};
    // States 1 to 3 become the worded AVAILABLE, CURRENT or FORBIDDEN. Any other nonzero state
    // keeps its record, with an empty state text and a netState of 0.
    const bool known = state >= 1 && state <= 3;
    const QString longName = textAt(data, base + 4, 68), shortName = textAt(data, base + 72, 20);
    list << QVariantMap{
        {QStringLiteral("state"), known ? word(QLatin1String(states[state - 1])) : QString()},
        {QStringLiteral("netState"), known ? int(state) : 0},
        {QStringLiteral("lalpha_oper"), shortNames ? shortName : longName},
        {QStringLiteral("numeric_oper"), textAt(data, base + 92, 12)},
        {QStringLiteral("nettype"), textAt(data, base + 104, 24)},
    };
  }
  return list;
}

// Gives the list's cell text for a row and column. Nettype codes become worded 2G/3G, the current
// network may be highlighted, and operator names may be replaced from the setting dictionary. A
// row outside netList_ gives an invalid QVariant.
QVariant SettingController::netListValue(int row, const QString &column) const {
  if (row < 0 || row >= netList_.size())
    return {};
  const QVariantMap net = netList_[row].toMap();
  QVariant value = net.value(column);
  // settingDict() is reached through a non-const controller; this method only reads the
  // dictionary.
  QVariantMap &dict = const_cast<SettingController *>(this)->settingDict();
  const QString numeric = net.value(QStringLiteral("numeric_oper")).toString();
  if (column == QLatin1String("nettype")) {
    const QString special = dict.value(QStringLiteral("Setting"))
                                .toMap()
                                .value(QStringLiteral("DisplayNetTypeWithMCCMNCInNetList"))
                                .toString();
    // The special wording applies only when DisplayNetTypeWithMCCMNCInNetList is set and equals
    // this network's numeric operator. An empty setting never matches.
    const bool useSpecial = !special.isEmpty() && special == numeric;
    // Type "0" shows as 2G and "2" as 3G; every other type shows empty. Text that is not a number
    // reads as 0.
    const int type = value.toString().toInt();
    if (type == 0)
      value = word(useSpecial ? QStringLiteral("Special2G") : QStringLiteral("2G"));
    else if (type == 2)
      value = word(useSpecial ? QStringLiteral("Special3G") : QStringLiteral("3G"));
    else
      value = QString();
  }
  // With highLightCurrentNet on, every column returns here, so the name replacements below are
  // skipped. The CURRENT network (netState 2) comes back as a map of text and highlight flag.
  if (boolOf(dict, QStringLiteral("Internet"), QStringLiteral("highLightCurrentNet"))) {
    if (net.value(QStringLiteral("netState")).toInt() == 2)
      return QVariantMap{{QStringLiteral("text"), value}, {QStringLiteral("highlight"), true}};
    return value;
  }
  // Only the operator name column can be renamed.
  if (column != QLatin1String("lalpha_oper"))
    return value;
  const bool changeSpn = boolOf(dict, QStringLiteral("Internet"), QStringLiteral("Internet_ChangeSPN_IfNeeded"));
  if (!changeSpn)
    return value;
  value = word(value.toString());
  const QVariantMap specific =
      dict.value(QStringLiteral("Init")).toMap().value(QStringLiteral("Init_specificMccAndMnc")).toMap();
  // Only the first key of Init_specificMccAndMnc is used. Its name applies when both this network
  // and the device's own MCCMNC equal that key. While the device reports a nonzero roaming status,
  // the name's first two characters are dropped.
  if (!specific.isEmpty()) {
    const QString key = specific.firstKey();
    DeviceStatusNeighbour *device = Neighbourhood::deviceStatus();
    if (numeric == key && device && device->mccmnc() == key) {
      const QString name = specific.value(key).toString();
      return device->registeredNetworkRoamStatus() != 0 ? name.mid(2) : name;
    }
  }
  const QVariantMap all = dict.value(QStringLiteral("Init"))
                              .toMap()
                              .value(QStringLiteral("Init_ChangeAllSPN_IfMatchedSpecialMCCMNC"))
                              .toMap();
  // Otherwise, a name keyed by the numeric operator in Init_ChangeAllSPN_IfMatchedSpecialMCCMNC
  // replaces the worded one, but only if the device says the current SIM needs its SPN changed.
  if (!all.isEmpty() && Neighbourhood::deviceStatus() &&
      Neighbourhood::deviceStatus()->ifCurrentSIMCardNeededChangeSPN() && all.contains(numeric))
    return all.value(numeric);
  return value;
}

// Gives the first selected row, or -1 when there is no view, no selection model or no selection.
int SettingController::selectedNetRow() const {
  if (!netListView || !netListView->selectionModel())
    return -1;
  const QModelIndexList rows = netListView->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.constFirst().row();
}

void SettingController::selectNetRow(int row) {
  if (!netListView || !netListView->selectionModel())
    return;
  // Any row outside the list, -1 included, clears the selection; a new list uses this so that
  // nothing is preselected.
  if (row < 0 || row >= netList_.size()) {
    netListView->clearSelection();
    return;
  }
  netListView->selectRow(row);
}

// Enables the select button only for a row that may be registered on. Any row can be chosen under
// ForbiddenNetCanChoose, unless a registration is pending. Otherwise a FORBIDDEN row disables the
// button. So does a network the config service reports as already registered, when it also asks
// for that.
void SettingController::tableViewSelectionDidChange() {
  const int row = selectedNetRow();
  if (row < 0 || row >= netList_.size()) {
    enable(netSelectBtn, false);
    return;
  }
  if (boolOf(settingDict(), QStringLiteral("Internet"), QStringLiteral("ForbiddenNetCanChoose"))) {
    enable(netSelectBtn, !hasRegisteringNetFlagValue_);
    return;
  }
  const QVariantMap net = netList_[row].toMap();
  if (net.value(QStringLiteral("state")).toString() == word(QStringLiteral("FORBIDDEN"))) {
    enable(netSelectBtn, false);
    return;
  }
  // While a registration is pending the button keeps whatever state it has.
  if (hasRegisteringNetFlagValue_)
    return;
  ConfigService *config = ConfigService::sharedConfigService();
  if (config->checkMccMncIsRegister(net.value(QStringLiteral("numeric_oper")).toString()) &&
      config->setSearchNetListViewApplyBtnEnable()) {
    enable(netSelectBtn, false);
    return;
  }
  enable(netSelectBtn, true);
}

// Handles only answer packages (type 1), and only while noPopupNetSelectWindowFlag_ is false. The
// flag is set at the end, so later copies of a search answer are dropped until something clears it
// again.
void SettingController::dealWithMsgOfManualSearchNet(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n) || noPopupNetSelectWindowFlag_ || msg.type != 1)
    return;
  searchingNetworkUI(false);
  const bool shortNames = boolOf(settingDict(), QStringLiteral("Init"), QStringLiteral("ShowOperatorInShortFormat"));
  // A nonzero result skips parsing, so the empty-list branch reports it.
  const QVariantList found = msg.result == 0 ? netListFromSearchReply(msg.payload(), shortNames) : QVariantList();
  if (found.isEmpty()) {
    // Nothing to choose from: back to the automatic choice, saying why (no register was tried).
    m_ManualSelectFlag = false;
    selectTag(m_NetworkFindModeSeletion, networkFindModeTag());
    selectRow(m_MethodToSelectNet, 0);
    // The search greyed the network type while Manual was chosen; Automatic offers it again.
    enable(m_NetworkFindModeSeletion, true);
    // A nonzero result means the search failed; a zero result with no records means no network was
    // found.
    alert(msg.result != 0 ? QStringLiteral("The network search failed.") : QStringLiteral("No network was found."));
  } else {
    // The new list replaces the old one and is posted to listeners under searchNetResult.
    netList_ = found;
    notificationCenter->postNotificationName(QStringLiteral("searchNetResult"), this,
                                             {{QStringLiteral("searchNetResult"), netList_}});
    m_ManualSelectFlag = false;
    enable(netSelectBtn, false);
    if (netListModel_)
      netListModel_->reload();
    // With no row selected, the select button stays disabled until the user picks one.
    selectNetRow(-1);
    if (!boolOf(settingDict(), QStringLiteral("Setting"), QStringLiteral("Setting_OpenBundleNetSelectWindow_IfNeed"))) {
      // The modem answers a search after a while, when the user may type elsewhere: the list
      // comes as a window that asks, taking the keys only once he comes to it.
      if (netSelectWindow)
        ComingWindow::of(netSelectWindow)->ask();
      // The drawer items stay disabled while the list is up; ApplyNetSelect, CancelNetSelect and
      // manualRegisterNet enable them again.
      setDynamicControllersEnabledByKey(QStringLiteral("DrawerItems"), false);
    }
  }
  noPopupNetSelectWindowFlag_ = true;
  if (cancelNetworkManualSelectBtn)
    cancelNetworkManualSelectBtn->hide();
}

// Registers on the selected row, in mode 4 under H3GTK522FromVov and mode 1 otherwise.
void SettingController::ApplyNetSelect(QObject *) {
  const int row = selectedNetRow();
  if (row < 0 || row >= netList_.size())
    return;
  const bool forbidden =
      netList_[row].toMap().value(QStringLiteral("state")).toString() == word(QStringLiteral("FORBIDDEN"));
  // When the config service wants forbidden choices refused by the interface, nothing is sent for
  // a FORBIDDEN row.
  if (ConfigService::sharedConfigService()->forbiddenNetCanChooseAndReturnFailedByUI() && forbidden) {
    alert(QStringLiteral("Failed"));
    return;
  }
  const int mode =
      boolOf(settingDict(), QStringLiteral("specialSoftVersion"), QStringLiteral("H3GTK522FromVov")) ? 4 : 1;
  sendManualSelectNetToBack(row, mode);
  // With NotExitNetSelSheet the sheet stays up and hasRegisteringNetFlagValue_ blocks the button.
  // The registration answer clears it, on success after its alert or at once on failure.
  if (boolOf(settingDict(), QStringLiteral("Setting"), QStringLiteral("NotExitNetSelSheet"))) {
    enable(netSelectBtn, false);
    hasRegisteringNetFlagValue_ = true;
  } else if (netSelectWindow) {
    netSelectWindow->hide();
  }
  setDynamicControllersEnabledByKey(QStringLiteral("DrawerItems"), true);
  // The searching state shows until the registration answer arrives.
  searchingNetworkUI(true);
  if (cancelNetworkManualSelectBtn)
    cancelNetworkManualSelectBtn->hide();
}

// Gives up the manual choice: it hides the sheet, puts the method selector back on row 0, offers
// the network type again and asks the backend for automatic selection.
void SettingController::CancelNetSelect(QObject *) {
  isOperatorSelectionForNetwork = false;
  m_ManualSelectFlag = false;
  if (netSelectWindow)
    netSelectWindow->hide();
  setDynamicControllersEnabledByKey(QStringLiteral("DrawerItems"), true);
  selectRow(m_MethodToSelectNet, 0);
  notificationCenter->postNotificationName(QStringLiteral("changeStatusSearchNetMode"), this, {});
  enable(m_NetworkFindModeSeletion, true);
  ruvozUIInitNetworkSetting();
  sendAutoNetSelectToBack();
}

// Aborts a running search. Setting noPopupNetSelectWindowFlag_ makes a late search answer be
// ignored, and the cancel package goes out under kSelMajor/kCancelMinor.
void SettingController::cancelNetworkManualSelect(QObject *) {
  noPopupNetSelectWindowFlag_ = true;
  isOperatorSelectionForNetwork = false;
  m_ManualSelectFlag = false;
  searchingNetworkUI(false);
  if (cancelNetworkManualSelectBtn)
    cancelNetworkManualSelectBtn->hide();
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(kModuleSetting, kSelMajor, kCancelMinor, 0, 0);
}

// Registers on the row carried in userInfo "index", always in mode 1. A missing index reads as row
// 0.
void SettingController::manualRegisterNet(const Notification &n) {
  const int row = n.userInfo.value(QStringLiteral("index")).toInt();
  sendManualSelectNetToBack(row, 1);
  setDynamicControllersEnabledByKey(QStringLiteral("DrawerItems"), true);
  searchingNetworkUI(true);
}

// Acts only with Setting_RegisterCurrentNetwork_IfRegisterFailed, and only when the failed row was
// FORBIDDEN.
void SettingController::registerCurrentNetworkAfterFailure(int failedRow) {
  if (!boolOf(settingDict(), QStringLiteral("Setting"),
              QStringLiteral("Setting_RegisterCurrentNetwork_IfRegisterFailed")))
    return;
  if (failedRow < 0 || failedRow >= netList_.size() ||
      netList_[failedRow].toMap().value(QStringLiteral("state")).toString() != word(QStringLiteral("FORBIDDEN")))
    return;
  // Only the first CURRENT row is registered on; with none, nothing is sent. The second-select
  // mark makes dealWithMsgOfManualSelectNet swallow that answer.
  for (int i = 0; i < netList_.size(); ++i) {
    if (netList_[i].toMap().value(QStringLiteral("state")).toString() != word(QStringLiteral("CURRENT")))
      continue;
    sendManualSelectNetToBack(i, 1);
    selectNetRow(i);
    SettingService::sharedSettingService()->setSecondManualSelectNetFlag(true);
    return;
  }
}

void SettingController::dealWithMsgOfManualSelectNet(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n))
    return;
  SettingService *service = SettingService::sharedSettingService();
  // This answer gets no alert and no manualRegisterNetResult notification.
  if (service->isSecondManualSelectNetFlag()) {
    // The answer to the register-current request is the one this mark was set for.
    service->setSecondManualSelectNetFlag(false);
    return;
  }
  const auto posted = [this] {
    notificationCenter->postNotificationName(QStringLiteral("manualRegisterNetResult"), this, {});
  };
  // Packages that are not answers only post manualRegisterNetResult.
  if (msg.type != 1) {
    posted();
    return;
  }
  searchingNetworkUI(false);
  enable(matrixAutoConnectRuvoz, true);
  isOperatorSelectionForNetwork = false;

  const QVariantMap &dict = settingDict();
  // The row comes from lastSelectedNetRow_, not from the current selection. A row out of range
  // gives an empty map, so the technology reads 0.
  const int row = lastSelectedNetRow_;
  const QVariantMap chosen = row >= 0 && row < netList_.size() ? netList_[row].toMap() : QVariantMap();
  const int technology = chosen.value(QStringLiteral("nettype")).toString().toInt();
  bool ok = msg.result == 0;
  // Under H3GTK522FromVov a zero result still fails unless three things hold. The first word, read
  // as a float, must be above 0. The text at 4..40 must equal the chosen numeric operator. Byte 40
  // must be '3' for type 2 or '2' for type 0; for example, type 2 with byte '2' fails.
  if (ok && boolOf(dict, QStringLiteral("specialSoftVersion"), QStringLiteral("H3GTK522FromVov"))) {
    const QByteArray data = msg.payload();
    float quality = 0;
    const quint32 bits = msg.wordAt(0);
    std::memcpy(&quality, &bits, sizeof quality);
    // A payload of 40 bytes or fewer gives '\0', which matches neither technology.
    const char tech = data.size() > 40 ? data.at(40) : '\0';
    ok = quality > 0 && textAt(data, 4, 36) == chosen.value(QStringLiteral("numeric_oper")).toString() &&
         ((technology == 2 && tech == '3') || (technology == 0 && tech == '2'));
  }
  // Type 0 selects tag 0 and type 2 selects tag 1; other types leave the selector alone.
  if (ok && boolOf(dict, QStringLiteral("Internet"), QStringLiteral("NetWork_getSeletedNetType_IfSeleteNetOk"))) {
    if (technology == 0)
      selectTag(m_NetworkFindModeSeletion, 0);
    else if (technology == 2)
      selectTag(m_NetworkFindModeSeletion, 1);
  }
  const bool keepSheet = boolOf(dict, QStringLiteral("Setting"), QStringLiteral("NotExitNetSelSheet"));
  if (ok) {
    m_nCheckNetStatusTimes_ = 0;
    if (keepSheet) {
      // The kept sheet is hidden and the pending flag cleared only once the success alert is
      // answered, not when it was removed.
      alert(QStringLiteral("Success"), [this] {
        if (netSelectWindow)
          netSelectWindow->hide();
        hasRegisteringNetFlagValue_ = false;
        setDynamicControllersEnabledByKey(QStringLiteral("DrawerItems"), true);
      });
    } else {
      alert(QStringLiteral("Success"));
    }
    if (boolOf(dict, QStringLiteral("specialSoftVersion"), QStringLiteral("H3GTK522FromVov")))
      selectRow(m_MethodToSelectNet, 0);
    if (boolOf(dict, QStringLiteral("Internet"), QStringLiteral("backToAutoModeAfterSelNetSuccess")))
      backToAutoModeAfterSelNetSuccess();
    // The key is overwritten only if the dictionary already has it; the config is then written to
    // file.
    if (dict.contains(QStringLiteral("SearchRegistModel"))) {
      settingDict().insert(QStringLiteral("SearchRegistModel"), true);
      if (ConfigManager *config = ConfigManager::sharedConfigManager())
        config->writeToFile();
    }
  } else if (m_nCheckNetStatusTimes_ <= 4 && dict.value(QStringLiteral("NetSearchForIndiaIdea")).toBool()) {
    searchingNetworkUI(true);
    ++m_nCheckNetStatusTimes_;
    QTimer::singleShot(m_nCheckNetStatusTimes_ == 1 ? 20000 : 10000, this, [this] { checkStatusAfterManualSelect(); });
  } else {
    m_nCheckNetStatusTimes_ = 0;
    // The list comes back after the failure alert, with the drawer disabled again, and no
    // automatic selection is sent.
    if (boolOf(dict, QStringLiteral("Setting"), QStringLiteral("BackToNetSelectList"))) {
      alert(QStringLiteral("Failed"), [this] {
        if (netSelectWindow)
          ComingWindow::of(netSelectWindow)->ask();
        setDynamicControllersEnabledByKey(QStringLiteral("DrawerItems"), false);
      });
    } else {
      if (keepSheet) {
        alert(QStringLiteral("Failed"));
        hasRegisteringNetFlagValue_ = false;
        selectNetRow(-1);
        if (netListModel_)
          netListModel_->reload();
      } else {
        // The failed row is passed on once the alert is answered, which may register the current
        // network instead.
        alert(QStringLiteral("Failed"), [this, row] { registerCurrentNetworkAfterFailure(row); });
      }
      searchingNetworkUI(true);
      // Both remaining failure paths fall back to automatic selection.
      sendAutoNetSelectToBack();
      if (boolOf(dict, QStringLiteral("Setting"), QStringLiteral("backToAutoModeAfterSelNetFail"))) {
        selectRow(m_MethodToSelectNet, 0);
        enable(m_NetworkFindModeSeletion, true);
      }
    }
  }
  // Every handled answer ends by posting manualRegisterNetResult.
  posted();
}

// Only successful answers count. Outside a manual choice the selector is synced to
// networkFindModeTag().
void SettingController::dealWithMsgOfSetSearchNetMode(const Notification &n) {
  UIMsg msg;
  if (!QELMsgCenter::getMsgPackage(&msg, n) || msg.result != 0)
    return;
  if (!m_ManualSelectFlag) {
    if (boolOf(settingDict(), QStringLiteral("Internet"), QStringLiteral("backToAutoModeAfterSelNetSuccess")))
      selectRow(m_MethodToSelectNet, 0);
    selectTag(m_NetworkFindModeSeletion, networkFindModeTag());
  }
  ConnectionNeighbour *dial = Neighbourhood::connection();
  // A missing connection object counts as status 0, that is, not connected.
  const int status = dial ? dial->connectStatus() : 0;
  if (!m_ManualSelectFlag && status == 0) {
    searchingNetworkUI(false);
    ruvozUISetMatrixEnable(false);
  }
}
