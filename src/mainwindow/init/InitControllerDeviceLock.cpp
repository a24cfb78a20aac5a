// The device lock code of InitController: the lock state the device reports when it starts, the
// sheet that asks for the code (for the start-up and for every guarded page), and the answer.
#include "ComingWindow.h"
#include "DeviceCodes.h"
#include "HandlerWarning.h"
#include "InitController.h"
#include "MainController.h"
#include "Neighbourhood.h"
#include "NotificationTables.h"
#include "QELAlertPanel.h"
#include "SettingsNeighbour.h"
#include "UnlockDeviceSheet.h"
#include "WordGlobe.h"

#include <QDebug>
#include <QtEndian>

namespace {
using WordGlobe::word;
} // namespace

bool InitController::isValidDeviceUnlockCode(const QString &code) {
  return DeviceCodes::isValidDeviceUnlockCode(code);
}

UnlockDeviceSheet *InitController::unlockDeviceSheet() {
  if (!wndUnlockDevice_) {
    wndUnlockDevice_ = new UnlockDeviceSheet(wndMain);
    connect(wndUnlockDevice_->ok, &QPushButton::clicked, this, [this] { unlockDeviceOK(wndUnlockDevice_->ok); });
    connect(wndUnlockDevice_->cancel, &QPushButton::clicked, this,
            [this] { unlockDeviceCancel(wndUnlockDevice_->cancel); });
    // Escape or the window's close button count as Cancel, but not the sheet's own ending.
    connect(wndUnlockDevice_, &QDialog::rejected, this, [this] {
      if (!wndUnlockDevice_->property("closing").toBool())
        unlockDeviceCancel(wndUnlockDevice_->cancel);
    });
    wordUnlockDeviceSheet();
  }
  return wndUnlockDevice_;
}

void InitController::wordUnlockDeviceSheet() {
  if (!wndUnlockDevice_)
    return;
  wndUnlockDevice_->setWindowTitle(word(QStringLiteral("Unlock Device")));
  wndUnlockDevice_->prompt->setText(word(QStringLiteral("Please input the unlock device code:")));
  wndUnlockDevice_->codeLabel->setText(word(QStringLiteral("Unlock Code:")));
  wndUnlockDevice_->ok->setText(word(QStringLiteral("OK")));
  wndUnlockDevice_->cancel->setText(word(QStringLiteral("Cancel")));
}

void InitController::endUnlockDeviceSheet() {
  if (wndUnlockDevice_)
    wndUnlockDevice_->end();
}

void InitController::dealWithMsgOfCheckDeviceLockStatus(const Notification &n) {
  UIMsg msg;
  if (!readPackage(n, &msg) || msg.result != 0)
    return;
  const quint32 status = msg.dataLength >= 4 ? qFromLittleEndian<quint32>(msg.data.data()) : 0;
  qInfo().noquote() << "InitController: the modem's device lock is" << (status == 1 ? "on" : "off");
  if (status == 1) {
    if (auto *settings = Neighbourhood::settings())
      settings->setDeviceUnlockCodeState(true);
    // A code already asked for (a guarded page's, or the start's) stays that question: the
    // status asks for the same code, and its answer still opens the page that asked.
    if (wndUnlockDevice_ && (wndUnlockDevice_->isVisible() || ComingWindow::of(wndUnlockDevice_)->isWaiting()))
      return;
    // No feature asked: the outcome of the start-up code moves no page and starts no connect.
    deviceLockFunctionModule_ = kDeviceLockAskedAtStartUp;
    openUnlockDeviceWindow(wndMain);
  } else {
    firstUnlockedDevice_ = true;
    if (auto *settings = Neighbourhood::settings())
      settings->setDeviceUnlockCodeState(false);
  }
}

void InitController::deviceUnlockAccepted(QObject *sender) {
  // Only for the post: the pages open on it at once. A page the user asks for after it (a click
  // handed on late by a busy machine included) is guarded as always.
  const bool before = unlockJustAccepted_;
  unlockJustAccepted_ = true;
  NotificationCenter::defaultCenter().postNotificationName(QLatin1String(kDeviceUnlockSuccess), sender);
  unlockJustAccepted_ = before;
}

void InitController::openUnlockDeviceWindow(QWidget *window) {
  if (unlockJustAccepted_)
    return;
  UnlockDeviceSheet *sheet = unlockDeviceSheet();
  QWidget *host = window ? window : wndMain.data();
  if (host && sheet->parentWidget() != host) {
    // The sheet follows the window it is asked on (the main window may be switched).
    const bool visible = sheet->isVisible();
    if (visible)
      endUnlockDeviceSheet();
    sheet->setParent(host, sheet->windowFlags());
  }
  // Back after a warning the user answered, the sheet takes the keyboard; one that comes by
  // itself (the lock reported as the modem is plugged) waits for the user to come to it.
  sheet->openBlank();
}

void InitController::unlockDeviceOK(QObject *) {
  UnlockDeviceSheet *sheet = unlockDeviceSheet();
  const QString code = sheet->code->text();
  if (!isValidDeviceUnlockCode(code)) {
    // The sheet stays for another try, emptied, and has the keyboard again once the warning is
    // answered.
    sheet->askAgain();
    const QPointer<UnlockDeviceSheet> guard(sheet);
    warnFromHandler(QStringLiteral("The unlock device code must be 4 digitals"), [guard] {
      if (!guard || !guard->isVisible())
        return;
      guard->openBlank();
    });
    return;
  }
  if (qelMsgCenter)
    qelMsgCenter->sendMessageModuleID(firstUnlockedDevice_ ? kModuleSetting : kModuleInit, 5, 28, 1, 0,
                                      code.toLatin1());
  endUnlockDeviceSheet();
}

void InitController::dealWithMsgOfCheckDeviceUnLockResult(const Notification &n) {
  UIMsg msg;
  if (!readPackage(n, &msg))
    return;
  if (msg.result == 0) {
    firstUnlockedDevice_ = true;
    // The feature that asked (a guarded page, when the code is asked before the device was
    // unlocked once) goes on as it does for an answer under the settings module.
    deviceUnlockAccepted(this);
  } else if (msg.result == UIMsg::kResultFailure) {
    QPointer<InitController> self(this);
    warnFromHandler(QStringLiteral("Invalid password!"), [self] {
      if (self)
        self->openUnlockDeviceWindow(self->wndMain);
    });
  }
}

void InitController::unlockDeviceCancel(QObject *) {
  endUnlockDeviceSheet();
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("DeviceUnlockFailed"), this);
  if (!g_MainController || g_MainController->getNetCardStatus() != 12)
    setModemStatus(false);
}

void InitController::deviceLockDeviceRemoved() {
  firstUnlockedDevice_ = false;
  // A code asked for a device that has gone can only be declined, quietly.
  endUnlockDeviceSheet();
}
