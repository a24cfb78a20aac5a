/*
 * Fills the send-state callbacks of the SMS controller. The sending-user-info flag goes to the
 * main controller, the report flag to the init controller, and the contact picker to a new
 * selection window. Gone controllers read as false and ignore sets.
 */
#include "SmsSendNeighbours.h"

#include "InitController.h"
#include "MainController.h"
#include "SMSController.h"
#include "SelectWindowControl.h"

#include <QPointer>

void wireSmsSendNeighbours(SMSController *sms, MainController *main, InitController *init) {
  if (!sms)
    return;
  SmsSendState &send = sms->sendState();
  const QPointer<MainController> m(main);
  const QPointer<InitController> i(init);
  send.isSendingUserInfo = [m] { return m && m->isSendingUserInfo(); };
  send.setIsSendingUserInfo = [m](bool on) {
    if (m)
      m->setIsSendingUserInfo(on);
  };
  send.reportSendFlag = [i] { return i && i->reportSendFlag(); };
  send.setReportSendFlag = [i](bool on) {
    if (i)
      i->setReportSendFlag(on);
  };
  send.showContactPicker = [](QWidget *window, bool simplified) {
    // Only the full picker takes the size of the window it opens from; the simplified picker gets
    // a fixed 285 by 448.
    if (window && !simplified)
      SelectWindowControl::setSelectWindowSize(window->size());
    auto *picker = new SelectWindowControl;
    picker->allowsContactTableMultiSelection(true);
    if (simplified)
      picker->simpliedSelectWnd(QSize(285, 448));
    picker->showWindow(window);
  };
}
