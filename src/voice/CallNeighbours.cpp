/*
 * Gives the call pages default neighbour functions that reach the settings, device status and
 * messages controllers through Neighbourhood, answering false, zero or nothing when a controller
 * is absent. shared() makes one instance on first use, already reset. LockedTab reads it when its
 * tab is entered and again when the unlock sheet answers.
 */
#include "CallNeighbours.h"

#include "MainWindowNeighbour.h"
#include "MessagesNeighbour.h"
#include "Neighbourhood.h"
#include "PhonebookNeighbour.h"
#include "QELUIController.h"
#include "SettingsNeighbour.h"

namespace {
// Keeps the last module set, so getDeviceLockFunctionModule still answers while no device status
// controller exists.
int g_deviceLockModule = 0;
}

CallNeighbours &CallNeighbours::shared() {
  // The instance is reset before it is stored, so none of its functions is ever empty, even on the
  // first call.
  static CallNeighbours neighbours = [] {
    CallNeighbours n;
    n.reset();
    return n;
  }();
  return neighbours;
}

void CallNeighbours::reset() {
  getDeviceUnlockCodeState = [] {
    return Neighbourhood::settings() && Neighbourhood::settings()->getDeviceUnlockCodeState();
  };
  // The device status controller owns the unlock sheet and the asking module's number.
  openUnlockDeviceWindow = [](QWidget *window) {
    if (auto *device = Neighbourhood::deviceStatus())
      device->openUnlockDeviceWindow(window);
  };
  setDeviceLockFunctionModule = [](int module) {
    g_deviceLockModule = module;
    if (auto *device = Neighbourhood::deviceStatus())
      device->setDeviceLockFunctionModule(module);
  };
  getDeviceLockFunctionModule = [] {
    DeviceStatusNeighbour *device = Neighbourhood::deviceStatus();
    return device ? device->getDeviceLockFunctionModule() : g_deviceLockModule;
  };
  replyMessage = [](const QString &recipients) {
    auto *sms = Neighbourhood::messages();
    if (!sms)
      return;
    sms->sendMessageToNumber(recipients);
    // The reply sheet empties the name line; the recipients' filter fills it again.
    sms->controlTextDidChange();
  };
  hasPosition = [](int position) {
    auto *sms = Neighbourhood::messages();
    return sms && sms->hasPosition(position);
  };
}

QString phonebookNameOf(const QString &number) {
  PhonebookNeighbour *phonebook = Neighbourhood::phonebook();
  const QString name = phonebook ? phonebook->searchNameAtPhoneBook(number) : QString();
  return name.isEmpty() ? number : name;
}

void LockedTab::entering(QELUIController &controller) const {
  CallNeighbours &neighbours = CallNeighbours::shared();
  // The unlock sheet opens only when both the tab's setting and the device unlock code are on.
  if (controller.settingDict().value(setting).toBool() && neighbours.getDeviceUnlockCodeState()) {
    neighbours.openUnlockDeviceWindow(controller.wndMain);
    neighbours.setDeviceLockFunctionModule(module);
  }
}

// Acts only when this tab's module asked; a refused unlock sends the user to the Internet tab.
void LockedTab::answered(QELUIController &controller, bool unlocked) const {
  if (CallNeighbours::shared().getDeviceLockFunctionModule() == module)
    controller.notifyChangeTabViewItem(unlocked ? tab : QStringLiteral("Internet"));
}
