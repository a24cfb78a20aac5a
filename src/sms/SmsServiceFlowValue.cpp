// SmsService: special numbers, data-usage messages with their monthly expiry, purchase messages.
#include "Bundle.h"
#include "ConfigManager.h"
#include "ConfigService.h"
#include "SmsClock.h"
#include "SmsRecord.h"
#include "SmsService.h"

#include <QGuiApplication>
#include <QIcon>

namespace {
// The four keys below name the fields of the stored data-usage record inside the configuration
// module kFlowModule; save, load and clear all use this same set.
const QString kFlowModule = QStringLiteral("FlowValueSmsInfo");
const QString kFlowType = QStringLiteral("FlowValueType");
const QString kFlowContent = QStringLiteral("FlowSmsContent");
const QString kFlowDate = QStringLiteral("FlowSmsDate");

// Returns the first configured entry whose `key` field equals `value`, or an empty map when there
// is no configuration, `value` is null, or no entry matches. Later duplicates are never reached.
QVariantMap specialNumberEntry(const QString &key, const QString &value) {
  ConfigService *config = ConfigService::sharedConfigService();
  if (!config || value.isNull())
    return {};
  for (const QVariant &entry : config->getArrayContainsSpeicalNumberAndSpeicalStringToReplace().toList()) {
    const QVariantMap dict = entry.toMap();
    if (dict.value(key).toString() == value)
      return dict;
  }
  return {};
}
} // namespace

QVariantMap SmsService::getDictionaryContainsSpeicalNumberAndSpeicalStringWithPhoneNumber(const QString &number) const {
  return specialNumberEntry(QStringLiteral("NumberToHidden"), number);
}

QVariantMap SmsService::getDictionaryContainsSpeicalNumberAndSpeicalString(const QString &text) const {
  return specialNumberEntry(QStringLiteral("NameToShow"), text);
}

bool SmsService::checkSmsIsSevetyFivePercentFlowValueSmsByPhoneNumber(const QString &number,
                                                                      const QString &text) const {
  // The message counts only when it comes from the configured number and `string` accepts the text
  // for both the band and the key. The first occurrence of the band must also come before the
  // first occurrence of the key. An empty configured number rejects every message.
  const QVariantMap &c = flowValueSMsJudgeContionDic_;
  const QString phone = c.value(QStringLiteral("FlowValueSMS_PhoneNumber")).toString();
  const QString band = c.value(QStringLiteral("FLowValueSMS_Bandbreite")).toString();
  const QString key = c.value(QStringLiteral("FlowValueSMS_SeventyFivePercentKey")).toString();
  if (phone.isEmpty() || number != phone || !string(text, band) || !string(text, key))
    return false;
  return text.indexOf(band) < text.indexOf(key);
}

bool SmsService::checkSmsIsOneHundredPercentFlowValueSmsByPhoneNumber(const QString &number,
                                                                      const QString &text) const {
  const QVariantMap &c = flowValueSMsJudgeContionDic_;
  const QString phone = c.value(QStringLiteral("FlowValueSMS_PhoneNumber")).toString();
  const QString band = c.value(QStringLiteral("FLowValueSMS_Bandbreite")).toString();
  const QString key1 = c.value(QStringLiteral("FlowValueSMS_OneHundredPercentKey1")).toString();
  const QString key2 = c.value(QStringLiteral("FlowValueSMS_OneHundredPercentKey2")).toString();
  // Either key is enough. When both are present, key1 decides the position that must come after
  // the band.
  if (phone.isEmpty() || number != phone || !string(text, band) || (!string(text, key1) && !string(text, key2)))
    return false;
  const qsizetype k = string(text, key1) ? text.indexOf(key1) : text.indexOf(key2);
  return k > text.indexOf(band);
}

// Levels are 1 when the hundred-percent test passes, otherwise 0 when the seventy-five test
// passes, and 2 for neither. The hundred test runs first, so a text that passes both is level 1.
int SmsService::checkFlowValueTypeBySmsPhoneNumber(const QString &number, const QString &text) const {
  if (checkSmsIsOneHundredPercentFlowValueSmsByPhoneNumber(number, text))
    return 1;
  if (checkSmsIsSevetyFivePercentFlowValueSmsByPhoneNumber(number, text))
    return 0;
  return 2;
}

bool SmsService::saveFlowValueInfoIntoFileWithSmsContent(const QString &text, const QDateTime &date, int type) {
  ConfigManager *config = ConfigManager::sharedConfigManager();
  // Level 2 is never stored, so a saved record always has level 0 or 1.
  if (type == 2 || !config)
    return false;
  // The module is reset to an empty map when it holds anything else, so the key setters below
  // always write into a map.
  if (config->getConfigurationByModule(kFlowModule).typeId() != QMetaType::QVariantMap)
    config->setConfigurationByModule(kFlowModule, QVariantMap());
  config->setConfigurationByModuleKeyAndValue(kFlowModule, kFlowType, type);
  config->setConfigurationByModuleKeyAndValue(kFlowModule, kFlowContent, text);
  // A message without a valid date is stamped with the current time, so the deadline derived from
  // it is always valid.
  config->setConfigurationByModuleKeyAndValue(kFlowModule, kFlowDate, date.isValid() ? date : SmsClock::now());
  return config->writeToFile();
}

int SmsService::getFlowValueInfoFromFile() {
  ConfigManager *config = ConfigManager::sharedConfigManager();
  if (!config)
    return 2;
  // The result is 2 unless all three keys are present. On success the record is also copied into
  // flowValueSmsInfo_, which makeFlowValueSmsOverDueTime reads.
  const QVariantMap module = config->getConfigurationByModule(kFlowModule).toMap();
  if (!module.contains(kFlowType) || !module.contains(kFlowContent) || !module.contains(kFlowDate))
    return 2;
  flowValueSmsInfo_.insert(kFlowType, module.value(kFlowType));
  flowValueSmsInfo_.insert(kFlowContent, module.value(kFlowContent));
  flowValueSmsInfo_.insert(kFlowDate, module.value(kFlowDate));
  return module.value(kFlowType).toInt();
}

void SmsService::clearFlowValueInfo() {
  // The in-memory copy is dropped even when no configuration manager exists.
  flowValueSmsInfo_.clear();
  ConfigManager *config = ConfigManager::sharedConfigManager();
  if (!config)
    return;
  for (const QString &key : {kFlowType, kFlowContent, kFlowDate})
    config->removeConfigurationByModuleAndKey(kFlowModule, key);
  config->writeToFile();
}

QVariantList SmsService::pcUnreadUsageMessages() const {
  const QString phone = flowValueSMsJudgeContionDic_.value(QStringLiteral("FlowValueSMS_PhoneNumber")).toString();
  QVariantList usage;
  if (phone.isEmpty())
    return usage;
  for (const QVariant &r : pcUnreadFrom(phone)) {
    const QVariantMap record = r.toMap();
    // For concatenated messages the summary is read from concatSmsInfo rather than smsInfo. Only
    // records whose summary has a "stat" entry and whose level is 0 or 1 are kept.
    const QVariantMap summary =
        record
            .value(record.value(QStringLiteral("concatSmsFlag")).toBool() ? QStringLiteral("concatSmsInfo")
                                                                          : QStringLiteral("smsInfo"))
            .toMap();
    const int level = checkFlowValueTypeBySmsPhoneNumber(SmsRecord::number(record), SmsRecord::text(record));
    if ((level == 0 || level == 1) && summary.contains(QStringLiteral("stat")))
      usage.append(r);
  }
  return usage;
}

QDateTime SmsService::deadlineForArrival(const QDateTime &arrival) {
  if (!arrival.isValid())
    return {};
  const QTimeZone zone = SmsClock::zone();
  const QDate day = arrival.toTimeZone(zone).date();
  // The deadline is 00:00 on the 22nd in SmsClock's zone. For example, an arrival on 5 March
  // expires on 22 March, while an arrival on 22 or 30 March expires on 22 April.
  QDate deadline(day.year(), day.month(), 22);
  if (day.day() >= 22)
    deadline = deadline.addMonths(1);
  return QDateTime(deadline, QTime(0, 0), zone);
}

QDateTime SmsService::makeFlowValueSmsOverDueTime() const {
  return deadlineForArrival(flowValueSmsInfo_.value(kFlowDate).toDateTime());
}

bool SmsService::checkIsOverdueByDate(const QDateTime &arrival) const {
  const QDateTime deadline = deadlineForArrival(arrival);
  return deadline.isValid() && SmsClock::now() >= deadline;
}

bool SmsService::isOverDueFlowValueSms() {
  // getFlowValueInfoFromFile must run first, because the deadline is computed from the record it
  // loads into flowValueSmsInfo_.
  if (getFlowValueInfoFromFile() == 2)
    return false;
  const QDateTime deadline = makeFlowValueSmsOverDueTime();
  if (!deadline.isValid() || SmsClock::now() < deadline)
    return false;
  // Once the deadline has passed, the record is removed from memory and the file, and the icon
  // name is reset. The window icon changes only when the image exists and a GUI application is
  // running.
  clearFlowValueInfo();
  applicationIconName_ = QStringLiteral("icon.icns.png");
  const QString image = Bundle::mainBundle().pathForResource(QStringLiteral("icon.icns"), QStringLiteral("png"));
  if (!image.isEmpty() && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
    QGuiApplication::setWindowIcon(QIcon(image));
  return true;
}

bool SmsService::checkIsValidFlowValueSmsBySMSContent(const QString &text, const QString &number,
                                                      const QDateTime &received) {
  const int type = checkFlowValueTypeBySmsPhoneNumber(number, text);
  if (type == 2)
    return false;
  if (checkIsOverdueByDate(received))
    return false;
  const int stored = getFlowValueInfoFromFile();
  // Only a higher level replaces the stored one. A 100% message after a stored 75% is saved, while
  // a repeat of the same level, or a 75% after a 100%, is ignored. The result is true even if the
  // write fails.
  if (stored != 2 && type <= stored)
    return false;
  saveFlowValueInfoIntoFileWithSmsContent(text, received, type);
  return true;
}

bool SmsService::checkSIMReceivedValidFlowValueSMS() {
  loadBoxInSIMList();
  bool any = false;
  // Every SIM message is checked, none is skipped after a hit, so several messages can raise the
  // stored level in turn.
  for (const QVariant &item : simInBoxList_) {
    const QVariantMap record = item.toMap();
    if (checkIsValidFlowValueSmsBySMSContent(SmsRecord::text(record), SmsRecord::number(record),
                                             SmsRecord::date(record).toDateTime()))
      any = true;
  }
  return any;
}

bool SmsService::checkSMSIsPurChaseSMSBySmsPhoneNumber(const QString &number, const QString &text) {
  const QString serverKey = QStringLiteral("PurchargeBySMS_ServerNumber");
  const QString server = processListOfRecharge_.value(serverKey).toString();
  if (server.isEmpty() || number != server)
    return false;
  // This is the default step when no configured text matches. Steps are tried in the map's key
  // order, and the first string value found in the text wins. The result is true whenever the
  // number matches, whether or not a step matched.
  processOfRechargeBySMS_ = QStringLiteral("PurchargeBySMS_ConfirmPurchaseResponse");
  purchaseSMSContent_ = text;
  for (auto it = processListOfRecharge_.cbegin(); it != processListOfRecharge_.cend(); ++it) {
    if (it.key() == serverKey || it.value().typeId() != QMetaType::QString)
      continue;
    const QString step = it.value().toString();
    if (!step.isEmpty() && text.contains(step)) {
      processOfRechargeBySMS_ = it.key();
      break;
    }
  }
  return true;
}

void SmsService::parseBroadBandListFromSMSContent(const QString &text) {
  if (text.isEmpty())
    return;
  QStringList items;
  qsizetype from = 0;
  for (;;) {
    const qsizetype start = text.indexOf(QStringLiteral("ON"), from);
    if (start < 0)
      break;
    // An item runs from "ON" up to the next '/', or up to " to" when there is no slash. For
    // example, "ON 2GB/ON 5GB to 123" yields "ON 2GB" and "ON 5GB".
    qsizetype end = text.indexOf(QLatin1Char('/'), start, Qt::CaseInsensitive);
    if (end < 0)
      end = text.indexOf(QStringLiteral(" to"), start);
    if (end < 0)
      break; // an item with no end: stop, keeping what was found
    items.append(text.mid(start, end - start));
    from = end + 1;
  }
  // A text with no complete item leaves the previous list unchanged.
  if (!items.isEmpty())
    broadBandList_ = items;
}

void SmsService::parseConfigInformationFromSMSContent(const QString &text) {
  if (text.isEmpty())
    return;
  const qsizetype send = text.indexOf(QStringLiteral("send"), 0, Qt::CaseInsensitive);
  if (send < 0)
    return;
  // The length of "send " is skipped after the first case-insensitive "send". The kept text ends
  // one character before "to <server>", which drops the space. For example, with server 1234,
  // "Please send ON 2GB to 1234" gives "ON 2GB".
  const QString rest = text.mid(send + qsizetype(QStringLiteral("send ").size()));
  const QString server = processListOfRecharge_.value(QStringLiteral("PurchargeBySMS_ServerNumber")).toString();
  const qsizetype to = rest.indexOf(QStringLiteral("to ") + server, 0, Qt::CaseInsensitive);
  if (to < 0)
    return;
  configSMSContent_ = rest.left(qMax<qsizetype>(to - 1, 0));
}
