// Device mode and identity replies: the device family, the network search and preference
// modes, versions, model, own number and serial number.
#include "ConfigService.h"
#include "ConnectionNeighbour.h"
#include "InitController.h"
#include "InitStatusView.h"
#include "Neighbourhood.h"
#include "Platform.h"
#include "SettingsNeighbour.h"
#include "WordGlobe.h"

#include <QMetaMethod>

namespace {
using WordGlobe::word;

// A NUL-terminated text in a field of `width` bytes at the start of the data; never reads past
// the field or the data the package carries.
QString textField(const UIMsg &msg, int width) {
  // The readable length is clamped to both the data the package carries and the field width. For
  // example, dataLength 10 with width 36 scans 10 bytes, dataLength 100 with width 32 scans 32,
  // and a negative length scans nothing.
  const int available = std::clamp(int(msg.dataLength), 0, width);
  const char *begin = reinterpret_cast<const char *>(msg.data.data());
  // The text stops at the first NUL inside that window; with no NUL, the whole window becomes the
  // text.
  const char *end = std::find(begin, begin + available, '\0');
  // Latin-1 maps each byte to exactly one character, so any byte content yields a string of the
  // same length.
  return QString::fromLatin1(begin, int(end - begin));
}

// Fills the first "%s" of a worded pattern; the value is never read as a format itself.
QString fillPattern(const QString &pattern, const QString &value) {
  const int at = pattern.indexOf(QLatin1String("%s"));
  // Only the first "%s" is replaced. For example, pattern "No. %s" with value "123" gives "No.
  // 123". A pattern without "%s" comes back unchanged and the value is dropped.
  return at < 0 ? pattern : pattern.left(at) + value + pattern.mid(at + 2);
}

} // namespace

// ---- neighbours ----

int InitController::getCurrentNetWorkPreferedMode() const {
  auto *settings = Neighbourhood::settings();
  // With no settings neighbour present, the mode reads as 0.
  return settings ? settings->getCurrentNetWorkPreferedMode() : 0;
}

// Each forwarder below does nothing when its neighbour is absent, so a reply that arrives before
// that page exists is silently lost.
void InitController::settingSetWCDMASelectNetworkVisible(bool visible) {
  if (auto *settings = Neighbourhood::settings())
    settings->setWCDMASelectNetworkVisible(visible);
}

void InitController::settingSetCDMASelectNetworkVisible(bool visible) {
  if (auto *settings = Neighbourhood::settings())
    settings->setCDMASelectNetworkVisible(visible);
}

void InitController::settingDealWithSearchmode(quint32 searchMode, quint32 selectedMode, quint32 prefMode) {
  if (auto *settings = Neighbourhood::settings())
    settings->dealWithMsgOfCheckSearchmode(searchMode, selectedMode, prefMode);
}

void InitController::settingDealWithSearchmodeForIcera(quint32 searchMode, quint32 selectedMode) {
  if (auto *settings = Neighbourhood::settings())
    settings->dealWithMsgOfCheckSearchmodeForIcera(searchMode, selectedMode);
}

void InitController::settingDealWithPreferenceMode(quint32 prefMode) {
  if (auto *settings = Neighbourhood::settings())
    settings->dealWithMsgOfCheckPreferenceMode(prefMode);
}

void InitController::settingSetCheckForUpdateRizoraEnable(bool enable) {
  if (auto *settings = Neighbourhood::settings())
    settings->setCheckForUpdateRizoraEnable(enable);
}

void InitController::settingSetRuvozModel(const QString &model) {
  if (auto *settings = Neighbourhood::settings())
    settings->setRuvozModel(model);
}

// This one goes to the connection neighbour, not the settings neighbour.
void InitController::dialSetWCDMAConfigHidden(bool hidden) {
  if (auto *dial = Neighbourhood::connection())
    dial->setWCDMAConfigHidden(hidden);
}

// ---- handlers ----

void InitController::dealWithMsgOfGetDeviceMode(const Notification &n) {
  UIMsg msg;
  quint32 mode = 0;
  if (!readPackage(n, &msg) || !msg.readWord(0, &mode))
    return;
  // The mode is stored before the branch, for any value the word holds.
  m_deviceMode = qint32(mode);
  // Modes 4 through 6 show the CDMA network selection and hide the WCDMA one; every other value
  // does the reverse.
  if (m_deviceMode >= 4 && m_deviceMode <= 6) {
    setEvdoViewsVisible(false);
    settingSetCDMASelectNetworkVisible(true);
    settingSetWCDMASelectNetworkVisible(false);
    dialSetWCDMAConfigHidden(false);
  } else {
    settingSetWCDMASelectNetworkVisible(true);
    settingSetCDMASelectNetworkVisible(false);
    // On this branch the WCDMA config is only ever hidden, and only when the switch asks; it is
    // not shown again here.
    if (ConfigService::readBool(QStringLiteral("Internet"), QStringLiteral("HideWCDMAPara")))
      dialSetWCDMAConfigHidden(true);
  }
}

void InitController::dealWithMsgOfCheckSearchMode(const Notification &n) {
  UIMsg msg;
  quint32 search = 0, selected = 0, pref = 0;
  // A nonzero result, or a package too short for the words at offsets 0 and 4, drops the reply.
  if (!readPackage(n, &msg) || msg.result != 0 || !msg.readWord(0, &search) || !msg.readWord(4, &selected))
    return;
  // On the Icera platform only the two words are passed, and offset 8 is never read.
  if (Platform::sharedPlatform()->platform() == Platform::kPlatformIcera) {
    settingDealWithSearchmodeForIcera(search, selected);
    return;
  }
  // On other platforms the third word is required; without it the whole reply is ignored.
  if (msg.readWord(8, &pref))
    settingDealWithSearchmode(search, selected, pref);
}

void InitController::dealWithMsgOfCheckPreferenceMode(const Notification &n) {
  UIMsg msg;
  quint32 pref = 0;
  if (readPackage(n, &msg) && msg.result == 0 && msg.readWord(0, &pref))
    settingDealWithPreferenceMode(pref);
}

void InitController::dealWithMsgOfCheckHWVERSION(const Notification &n) {
  UIMsg msg;
  if (!readPackage(n, &msg) || msg.result != 0)
    return;
  // Each identity reply reads its own field width: 128 bytes here, 36 for the serial, 68 for the
  // internal firmware and 32 for the model.
  m_HWVersion = textField(msg, 128);
  refillOpenDiagWindow();
}

void InitController::dealWithMsgOfCheckSerialNumber(const Notification &n) {
  UIMsg msg;
  if (!readPackage(n, &msg) || msg.result != 0)
    return;
  m_SerialNumber = textField(msg, 36);
  refillOpenDiagWindow();
}

void InitController::dealWithMsgOfCheckFWINTERNALVERSION(const Notification &n) {
  UIMsg msg;
  if (!readPackage(n, &msg) || msg.result != 0)
    return;
  m_InternalFWVersion = textField(msg, 68);
  // The updater hears of the version only where updates are supported, but the settings check is
  // enabled in every successful case.
  if (isSupportUpdate())
    updaterDealWithInternalFirmwareVersion(m_InternalFWVersion);
  settingSetCheckForUpdateRizoraEnable(true);
}

void InitController::dealWithMsgOfCheckModemModel(const Notification &n) {
  UIMsg msg;
  if (!readPackage(n, &msg) || msg.result != 0)
    return;
  // The model passes through the worded "%s" pattern, so a translation can wrap it in other text.
  m_Devicemodel = fillPattern(word(QStringLiteral("%s")), textField(msg, 32));
  refillOpenDiagWindow();
  if (isSupportUpdate())
    updaterDealWithDeviceType(m_Devicemodel);
  settingSetRuvozModel(m_Devicemodel);
}

void InitController::dealWithMsgOfCheckPhoneNumber(const Notification &n) {
  UIMsg msg;
  // Unlike the other handlers, a failing result does not stop here; the text is still read.
  if (!readPackage(n, &msg))
    return;
  const QString number = textField(msg, 44);
  // On failure the runtime number is emptied, but the number text read from the package is still
  // written to the content field below.
  if (msg.result != 0) {
    setRuntimeObject(QStringLiteral(""), kRTPhoneNumber);
  } else {
    setRuntimeObject(number, kRTPhoneNumber);
    setRuvozUITopFrontSizeFlag(true);
    if (ConfigService::readBool(QStringLiteral("UIConfig"), QStringLiteral("RuvozUI")))
      notificationCenter->postNotificationName(QStringLiteral("DisplayPhoneNumberForRuvoz"), nullptr);
  }
  // The content field takes the text whatever it is, empty included.
  if (tfdOwnNumContent_)
    tfdOwnNumContent_->setText(number);
  // The formatted label changes only for a non-empty number, so otherwise it keeps its previous
  // text.
  if (tfdOwnNumUI_ && !number.isEmpty())
    tfdOwnNumUI_->setText(fillPattern(word(QStringLiteral("Main_btnNumberForBrazil:%s")), number));
}
