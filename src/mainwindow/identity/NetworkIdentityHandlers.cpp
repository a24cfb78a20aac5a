/*
 * Turns the modem's PLMN and SIM-file reports into network identity: operator and provider names,
 * the serving MCC/MNC, roaming status and ICCID. dealWithMsgOfCheckPLMN decodes a fixed-layout
 * payload into a PlmnReport, hands the roaming and APN checks to the sink, stores the results in
 * the InitService and then chooses the names to show, steered at each step by configuration
 * switches. The SPN report supplies the provider name and display condition used in that choice.
 * The last numeric report is kept so domainGained can draw the names again, and deviceRemoved
 * clears all of it.
 */
#include "NetworkIdentityHandlers.h"

#include "IdentitySettings.h"
#include "InitService.h"
#include "Platform.h"
#include "SimFiles.h"
#include "SimHexCursor.h"
#include "UIMsg.h"

#include <QtEndian>

namespace {
const QString kInit = QStringLiteral("Init");
const QString kMain = QStringLiteral("Main");
const QString kLongFormatSwitch = QStringLiteral("displayLongFormatSPNWhenRoamOn");

QString fieldString(const UIMsg &msg, int offset, int width) {
  // The width is clipped to the payload, so a field near its end is read only up to kPayloadSize.
  return QString::fromUtf8(SimHexCursor::fieldText(msg, offset, std::min(width, PlmnReport::kPayloadSize - offset)));
}

int32_t int32At(const UIMsg &msg, int offset, int width) {
  // Bytes past the width or past the data stay zero: a one-byte field holding 0x01 reads as 1.
  uint8_t bytes[4] = {0, 0, 0, 0};
  for (int i = 0; i < width && i < 4; ++i)
    if (offset + i < msg.dataLength)
      bytes[i] = msg.data[size_t(offset + i)];
  return qFromLittleEndian<int32_t>(bytes);
}
} // namespace

PlmnReport PlmnReport::fromMsg(const UIMsg &msg) {
  PlmnReport r;
  r.operatorName = fieldString(msg, kOperatorNameOffset, kOperatorNameWidth);
  r.nationalRoamingName = fieldString(msg, kNationalRoamingNameOffset, kNationalRoamingNameWidth);
  r.servingMcc = fieldString(msg, kServingMccOffset, kCodeFieldWidth);
  r.servingMnc = fieldString(msg, kServingMncOffset, kCodeFieldWidth);
  r.roamIndication = fieldString(msg, kRoamOffset, kCodeFieldWidth);
  r.homeMcc = fieldString(msg, kHomeMccOffset, kCodeFieldWidth);
  r.homeMnc = fieldString(msg, kHomeMncOffset, kCodeFieldWidth);
  r.pnnOplFlag = int32At(msg, kPnnOplFlagOffset, 4);
  r.numericFlag = int32At(msg, kNumericFlagOffset, 1);
  // The PS-domain mark is read from the message tail, not from the payload.
  r.psDomainMark = msg.tail[2] == '1';
  return r;
}

int NetworkIdentitySink::getNetworkRoamStatusWithQdonResult(const QString &roamIndication) {
  // ROAM_ON gives 0, ROAM_OFF gives 1, and any other text gives 2, which the PLMN handler treats
  // as no usable network.
  if (roamIndication == QLatin1String("ROAM_ON"))
    return 0;
  if (roamIndication == QLatin1String("ROAM_OFF"))
    return 1;
  return 2;
}

NetworkIdentityHandlers::NetworkIdentityHandlers(NetworkIdentitySink &sink, InitService *service, WordLookup word)
    : sink_(sink), service_(service), word_(std::move(word)) {}

InitService &NetworkIdentityHandlers::service() const {
  // An injected service wins; without one the shared service is used.
  return service_ ? *service_ : *InitService::sharedInitService();
}

QString NetworkIdentityHandlers::word(const QString &name) const {
  // Empty names, and every name when no lookup was given, come back unchanged.
  if (name.isEmpty() || !word_)
    return name;
  return word_(name);
}

bool NetworkIdentityHandlers::switchOn(const QString &module, const QString &key) {
  return IdentitySettings::switchOn(module, key);
}

bool NetworkIdentityHandlers::isNetWorkChangedWithPreMCCMNC(const QString &previous) const {
  // Only a non-empty code that differs counts: losing the network is not a change.
  return !mccmnc_.isEmpty() && mccmnc_ != previous;
}

void NetworkIdentityHandlers::dealWithMsgOfCheckPLMN(const UIMsg &msg) {
  const PlmnReport r = PlmnReport::fromMsg(msg);
  // A non-numeric report only sets names; roaming, codes and the kept report change only for
  // numeric ones.
  const bool numeric = r.isNumeric();
  InitService &s = service();
  if (!numeric && switchOn({}, kLongFormatSwitch))
    s.setLongFormatLocalSpn(r.operatorName);

  // The previous code is kept both to detect a change and to restore it when the change is held
  // back.
  const QString previous = mccmnc_;
  int roam = 2;
  if (numeric) {
    roam = sink_.getNetworkRoamStatusWithQdonResult(r.roamIndication);
    sink_.showRoamAlertWindow(roam);
    sink_.matchApnAccordMCCAndMNC(r.homeMcc, r.homeMnc);
    sink_.checkLocalMCCAndNetMCC(r.homeMcc, r.servingMcc);
    // The home network keeps as many MNC digits as the network gives it.
    s.setHomeMncLength(int(r.homeMnc.size()));

    // Without a roaming state or a serving MCC the current code is emptied, and none of the checks
    // below that need it run.
    if (roam == 2 || r.servingMcc.isEmpty()) {
      mccmnc_ = QStringLiteral("");
    } else {
      sink_.showDiagMccAndMnc(r.servingMcc, r.servingMnc);
      mccmnc_ = SimFiles::composeMccmnc(r.servingMcc, r.servingMnc);
      sink_.checkAPNMatchWithMCCMNC(mccmnc_);
      if (sink_.isSupportUpdate()) {
        sink_.dealWithMCCMNC(mccmnc_);
        // The update message is sent once, after which the sink's flag stops it.
        if (!sink_.isSendUpdateMessageWhenMCCMNC() && switchOn({}, QStringLiteral("newUpdate"))) {
          sink_.dealWithDeviceReady();
          sink_.setIsSendUpdateMessageWhenMCCMNC(true);
        }
      }
    }
    if (roam != 2 && r.psDomainMark)
      sink_.informOtherModulePSDomain(2);
  }

  // The local name is stored for every report, numeric or not.
  s.setLocalSpn(r.operatorName);
  if (numeric) {
    lastReport_ = r;
    s.setCurrentRmccRmnc(mccmnc_);
    s.setNetworkRoamStatus(roam);
  }

  const bool changed = isNetWorkChangedWithPreMCCMNC(previous);
  // Example: a previous "26201" and a new "26202" count as changed; with the switch on and the
  // sink's flag set, the handler stops here.
  if (switchOn(kMain, QStringLiteral("filterTheFirstQdonQpasWhenNetWorkChanged")) && changed &&
      sink_.firstTimeDealWithQdonWhenNetWorkChanged()) {
    // The first report of a new network is not trusted yet: the old one stays current.
    mccmnc_ = previous;
    sink_.dealWithFirstQdonWhenNetWorkChangedWithPreMccMnc(previous);
    return;
  }

  // Icera devices report roaming through a reply of their own.
  if (numeric && Platform::sharedPlatform()->platform() != Platform::kPlatformIcera)
    sink_.setRoamInfoWithNetworkRoamStatus(sink_.closeRoamAtDomesticRoaming(roam, r.homeMcc, r.servingMcc));

  // One of two name strategies is used; the switch chooses the protocol-driven one.
  if (switchOn(kInit, QStringLiteral("Init_ShowSpnByNewMethod")))
    showSpn();
  else
    postSetProviderAndDomainStatusForGeneral(r);

  if (changed && numeric) {
    // Sets the sink's flag that lets the filter above hold back a later network change.
    sink_.setFirstTimeDealWithQdonWhenNetWorkChanged(true);
    sink_.doWhenNetWorkChanged();
  }
}

void NetworkIdentityHandlers::dealWithMsgOfCheckSPDI(const UIMsg &msg) {
  // SIM files arrive as fixed-width text at the payload's start.
  service().doParseEF_SPDI(SimHexCursor::fieldText(msg, 0, kSimFileTextWidth));
}

void NetworkIdentityHandlers::dealWithMsgOfCheckSPN(const UIMsg &msg) {
  InitService &s = service();
  s.doParseEF_SPN(SimHexCursor::fieldText(msg, 0, kSimFileTextWidth));
  // The provider name and its display condition are cached for the name choice below.
  m_SPN = s.homeSpn();
  m_DisplayCondForSpn = s.the1and2FiledFromSPN();
}

void NetworkIdentityHandlers::dealWithMsgOfCheckICCID(const UIMsg &msg) {
  InitService &s = service();
  s.doParseEF_ICCID(SimHexCursor::fieldText(msg, 0, kSimFileTextWidth));
  // The ICCID is taken from the service after parsing, then handed to the APN and diagnostics
  // steps.
  iccid_ = s.iccidStr();
  sink_.getIccidNumAfterMatchApnAccordImsi();
  sink_.showDiagIccid(iccid_);
}

void NetworkIdentityHandlers::showSpn() {
  QspnShowBase &strategy = service().getSpnDisplayProtocol();
  sink_.setLocalSPN(word(strategy.getLocalSpn()), true);
  sink_.setBelonetoSPN(word(strategy.getHomeSpn()));
}

void NetworkIdentityHandlers::postSetProviderAndDomainStatusForGeneral(const PlmnReport &r) {
  // With the search-and-register switch on or a network mode of 0, names are left untouched.
  if (switchOn({}, QStringLiteral("SearchRegistModel")) || service().networkMode() == 0)
    return;
  // With the long-format switch on, the local name set from the report is not refreshed here.
  const bool refresh = !switchOn({}, kLongFormatSwitch);
  // Both names are cleared first, so each early return below leaves them blank or set by that
  // branch.
  sink_.setLocalSPN(QStringLiteral(""), refresh);
  sink_.setBelonetoSPN(QStringLiteral(""));
  if (switchOn({}, QStringLiteral("DisplayOnlyPLMN"))) {
    sink_.setLocalSPN(word(r.operatorName), true);
    return;
  }
  // "Not Found" or a null code keeps the names blank.
  if (r.operatorName == QLatin1String("Not Found") || mccmnc_.isNull())
    return;

  QString shown = r.operatorName;
  // Home and serving MCC equal while roaming means national roaming, which shows the national
  // roaming name instead.
  if (switchOn(kInit, QStringLiteral("DisplayBelongToSPNWhenNationalRoam")) && r.homeMcc == r.servingMcc &&
      r.roamIndication == QLatin1String("ROAM_ON"))
    shown = r.nationalRoamingName;
  // The sink may take over the display, which ends the choice here.
  if (sink_.progressSPNDomainForZavidev(shown))
    return;
  if (switchOn(kInit, QStringLiteral("ShowFixedLocalSPN"))) {
    sink_.setLocalSPN(word(QStringLiteral("fixed local SPN")), true);
    return;
  }
  if (switchOn(kInit, QStringLiteral("ShowSPNForPOSLAT"))) {
    // The card's provider name is shown only when the PNN/OPL flag is 1 and the name is known.
    sink_.setLocalSPN(word(r.pnnOplFlag == 1 && !m_SPN.isEmpty() ? m_SPN : shown), true);
    return;
  }
  progressSPNDomainForGeneral(shown);
}

void NetworkIdentityHandlers::progressSPNDomainForGeneral(const QString &name) {
  if (name.isEmpty())
    return;
  const bool refresh = !switchOn({}, kLongFormatSwitch);
  const QString spn = m_SPN;
  const int cond = m_DisplayCondForSpn;
  const bool onlyBelongTo = switchOn(kInit, QStringLiteral("OnlyShowBelonetoSPN"));

  // On a home or friendly network the card's name always shows and the network's only for
  // condition 1 or 3 or the switch; elsewhere the network's always shows and the card's only for
  // condition 0 or 1. Condition 2 at home shows the card's name alone.
  if (service().isHomeOrFriendly(mccmnc_)) {
    sink_.setBelonetoSPN(spn);
    if (cond == 1 || cond == 3 || switchOn(kMain, QStringLiteral("AlwaysShowLocalSPN")))
      sink_.setLocalSPN(word(name), refresh);
  } else {
    sink_.setLocalSPN(word(name), refresh);
    if (cond == 0 || cond == 1)
      sink_.setBelonetoSPN(spn);
  }

  // A card without a provider name (not merely one not read yet) shows the network's name.
  if (!spn.isNull() && spn.isEmpty()) {
    // The network's name is shown even where the condition above left it out.
    sink_.setLocalSPN(word(name), refresh);
    sink_.setBelonetoSPN(QStringLiteral(""));
    if (onlyBelongTo)
      sink_.setBelonetoSPN(name);
  } else if (!spn.isEmpty() && onlyBelongTo) {
    // The switch forces the card's name whenever one is known.
    sink_.setBelonetoSPN(spn);
  }
}

void NetworkIdentityHandlers::domainGained() {
  // Before any numeric report there is nothing to draw.
  if (!lastReport_)
    return;
  if (switchOn(kInit, QStringLiteral("Init_ShowSpnByNewMethod")))
    showSpn();
  else
    postSetProviderAndDomainStatusForGeneral(*lastReport_);
}

void NetworkIdentityHandlers::deviceRemoved() {
  // Every piece of identity is cleared so the next device starts from nothing, and the service is
  // told last.
  lastReport_.reset();
  mccmnc_ = QStringLiteral("");
  iccid_ = QStringLiteral("");
  m_SPN = QString();
  m_DisplayCondForSpn = 0;
  service().deviceRemoved();
}
