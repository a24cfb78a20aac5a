// Toolbar and menu actions that open the browser, enciphered operator links, help files and the
// bundled player, send the operator's fixed short messages, and bring the USSD pop-up forward.
#include "Blowfish.h"
#include "Bundle.h"
#include "ConfigManager.h"
#include "ConfigService.h"
#include "InitService.h"
#include "MainController.h"
#include "MessagesNeighbour.h"
#include "Neighbourhood.h"
#include "WordGlobe.h"

#include <QDebug>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {
using WordGlobe::word;

// Reads the sender's "urlLabel" property. A null sender or a missing property gives an empty
// string, and on that both enciphering actions return without opening anything.
QString urlLabelOf(QObject *sender) {
  return sender ? sender->property("urlLabel").toString() : QString();
}

// Fills the "%s" places of a worded pattern in order; the values are never read as formats.
QString fillPlaces(const QString &pattern, const QStringList &values) {
  // Copies the pattern up to each "%s" and puts the next value there. Only the pattern is
  // searched, so a "%s" inside a value stays as text. Example: "a=%s&b=%s" with {"X","Y"} gives
  // "a=X", then "a=X&b=Y", then the empty tail. Values beyond the places are dropped, and places
  // beyond the values stay as "%s".
  QString out;
  int from = 0;
  for (const QString &value : values) {
    const int at = pattern.indexOf(QLatin1String("%s"), from);
    if (at < 0)
      break;
    out += pattern.mid(from, at - from) + value;
    from = at + 2;
  }
  return out + pattern.mid(from);
}

// Empty when there is no shared init service, which the caller treats like an unknown IMSI.
QString currentImsi() {
  InitService *service = InitService::sharedInitService();
  return service ? service->imsi() : QString();
}
} // namespace

void MainController::tbiMainHomewebAction(QObject *) {
  // Starts the web browser (with an empty page: the browser's own home is its business).
  openSafari(QStringLiteral("about:blank"));
}

void MainController::tbiMainUSSDPopUPAction(QObject *) {
  if (!ussdBalancewnd_)
    return;
  ussdBalancewnd_->show();
  ussdBalancewnd_->raise();
  ussdBalancewnd_->activateWindow();
}

void MainController::closeUSSDPopUPAction(QObject *) {
  if (ussdBalancewnd_)
    ussdBalancewnd_->hide();
}

void MainController::tbimainURLEncipherAction(QObject *sender) {
  const QString label = urlLabelOf(sender);
  const QString imsi = currentImsi();
  if (label.isEmpty() || imsi.isEmpty())
    return;
  const QByteArray digits = (imsi + QLatin1Char('0')).toLatin1();
  // The buffer is zero-filled, so a cipher routine that writes nothing leaves an empty string,
  // which the first-byte test below catches.
  char cipher[kEncryptServicesOutputSize] = {};
  // An IMSI that is not 15 digits cannot be enciphered: nothing is opened rather than a link
  // that carries a wrong parameter.
  if (EncryptServicesMain(digits.constData(), cipher, sizeof cipher) != 0 || cipher[0] == '\0')
    return;
  // The link is the worded text of the label followed directly by the cipher text.
  openSafari(word(label) + QString::fromLatin1(cipher));
}

void MainController::tbimainURLEncipherActionExt(QObject *sender) {
  const QString label = urlLabelOf(sender);
  InitService *service = InitService::sharedInitService();
  if (label.isEmpty() || !service)
    return;
  // The IMEI comes from the runtime objects and the IMSI from the init service. Both go through
  // the same encoding, and if either gives no cipher text the action stops.
  const QString imei = runtimeObjectForKey(kRTIMEI).toString();
  const QByteArray imeiCipher = service->encodeAndReturnCipherText(imei);
  const QByteArray imsiCipher = service->encodeAndReturnCipherText(service->imsi());
  if (imeiCipher.isEmpty() || imsiCipher.isEmpty())
    return;
  // The IMEI's cipher fills the first "%s" of the worded label and the IMSI's cipher fills the
  // second.
  openSafari(fillPlaces(word(label), {QString::fromLatin1(imeiCipher), QString::fromLatin1(imsiCipher)}));
}

void MainController::tbiMainSendSMS(QObject *) {
  // The number and text come from the "SpecialSMS" map under "SMS"; if either is missing, nothing
  // is sent.
  const QVariantMap special = ConfigService::readValue(QStringLiteral("SMS"), QStringLiteral("SpecialSMS")).toMap();
  const QString number = special.value(QStringLiteral("TO_NUMBER")).toString();
  const QString text = special.value(QStringLiteral("SMS_CONTENT")).toString();
  if (number.isEmpty() || text.isEmpty())
    return;
  auto *sms = Neighbourhood::messages();
  if (!sms) {
    qWarning() << "MainController: no message controller to send the usage request";
    return;
  }
  sms->sendMessageto(number, text);
  // Marks the usage request as sent, right after it is handed to the message controller.
  sms->setBAlreadySendedCheckUsageSMS(true);
}

void MainController::tbiMainZUDEHelpClick(QObject *) {
  const QString path = word(QStringLiteral("STRING_HELP_FILE_PATH_LABLES"));
  // Only an existing regular file is opened, as a file URL of its absolute path; otherwise the
  // click does nothing.
  if (QFileInfo(path).isFile())
    openSafari(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString());
}

void MainController::tbiMainQELPlayerAction(QObject *) {
  const QString player = Bundle::mainBundle().pathForResource(QStringLiteral("TV Player"));
  // The player is started detached, so it runs as its own process. Whether it started is only
  // logged, and the user is not told.
  const bool started = !player.isEmpty() && QFileInfo(player).isExecutable() && QProcess::startDetached(player, {});
  qInfo() << "MainController: TV Player" << (started ? "started" : "could not be started") << player;
}

void MainController::tbiMainSendVolStatusCheckSMS(QObject *) {
  auto *sms = Neighbourhood::messages();
  if (!sms)
    return;
  const QVariantMap recharge = sms->processListOfRecharge();
  const QString number = recharge.value(QStringLiteral("PurchargeBySMS_ServerNumber")).toString();
  const QString text = recharge.value(QStringLiteral("PurchargeBySMS_VolStatusRequire")).toString();
  if (number.isEmpty() || text.isEmpty())
    return;
  // Both flags are set before sending, so this send runs in the background without the info
  // window.
  sms->setUnshowInfoWndWhenSendSmsByFlag(true);
  sms->setSendingSmsSMSInBackGroud(true);
  sms->sendSmsTo(number, text, false, true, false);
}
