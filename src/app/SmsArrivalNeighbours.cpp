/*
 * Connects the SMS and MMS controllers to their neighbours through function members instead of
 * direct calls. wireSmsArrivalNeighbours fills the arrival-state callbacks, so arriving and read
 * messages refresh the main controller's status view. buildMmsHost makes an MMS controller only
 * when a module named MMS exists, gives it its own tab page, and fills its dial and SMS callbacks.
 * Each callback guards its target with a QPointer, or checks the global phone book controller, and
 * does nothing or returns a neutral value once that target is gone.
 */
#include "SmsArrivalNeighbours.h"

#include "DialController.h"
#include "MMSController.h"
#include "MainController.h"
#include "PBController.h"
#include "SMSController.h"
#include "SelectWindowControl.h"

#include <QPointer>
#include <QTabWidget>

void wireSmsArrivalNeighbours(SMSController *sms, MainController *main) {
  // A null SMS controller gets nothing wired.
  if (!sms)
    return;
  SmsArrivalState &arrival = sms->arrivalState();
  // The callbacks may outlive the main controller; the QPointer turns them into no-ops after it is
  // destroyed.
  const QPointer<MainController> m(main);
  // The global is read on each call rather than at wiring, so a phone book controller made later
  // is still reached; with none, no number matches.
  arrival.hasPhoneNumber = [](const QString &number) {
    return g_PBController && g_PBController->hasPhoneNumber(number);
  };
  arrival.freshStatusViewWhenNormalSMSArrive = [m] {
    if (m)
      m->freshStatusViewWhenNormalSMSArrive();
  };
  arrival.freshStatusViewWhenFlowValueSMSArrive = [m] {
    if (m)
      m->freshStatusViewWhenFlowValueSMSArrive();
  };
  arrival.freshStatusViewWhenSMSReaded = [m] {
    if (m)
      m->freshStatusViewWhenSMSReaded();
  };
  arrival.menuCompleteModelClicked = [m] {
    if (m)
      m->menuCompleteModelClicked(nullptr);
  };
  // Loaded PC lists reuse the refresh that runs when the controllers are initialised.
  arrival.pcListsLoaded = [m] {
    if (m)
      m->freshStatusViewWhenInitialController();
  };
}

MMSController *buildMmsHost(QTabWidget *tabs, QObject *owner, QELUIManager *skin, DialController *dial,
                            SMSController *sms) {
  auto *mms = new MMSController(owner);
  mms->qelSkinManager = skin;
  // Without the module the controller is deleted before any tab exists, so the caller gets nullptr
  // and no empty MMS page appears.
  if (!mms->hasModuleWith(QStringLiteral("MMS"))) {
    delete mms;
    return nullptr;
  }
  auto *page = new QWidget(tabs);
  page->setObjectName(QStringLiteral("MMS"));
  page->setProperty("itemIdentifier", QStringLiteral("MMS"));
  tabs->addTab(page, QStringLiteral("MMS"));
  mms->hostView_ = page;
  const QPointer<DialController> d(dial);
  mms->dial.object = dial;
  // A dial controller that is gone reads as not connected.
  mms->dial.isConnected = [d] { return d && d->connectStatus() == DialController::kConnected; };
  mms->dial.dialOption = [d](QObject *sender) {
    if (d)
      d->DialOption(sender);
  };
  // A gone dial controller yields an empty APN.
  mms->dial.apn = [d] { return d ? d->getAPNString() : QString(); };
  mms->dial.addMMSConfig = [d] {
    if (d)
      d->addMMSConfig();
  };
  mms->dial.removeMMSConfig = [d] {
    if (d)
      d->removeMMSConfig();
  };
  mms->dial.setDialConfig = [d](int index) {
    if (d)
      d->setDialConfig(index);
  };
  const QPointer<SMSController> s(sms);
  mms->searchMultiPhoneNumber = [s](const QString &numbers) {
    // Without the SMS controller the numbers come back unchanged.
    return s ? s->searchMultiPhoneNumber(numbers) : numbers;
  };
  mms->replyMessageFromMMS = [s](const QString &number) {
    if (s)
      s->replyMessageFromMMS(number);
  };
  const QPointer<MMSController> host(mms);
  // The process-wide hook sends the numbers chosen in the picker to this controller's search
  // field; once the controller is destroyed, the numbers are dropped.
  SelectWindowControl::setMmsHost([host](const QStringList &numbers) {
    if (host)
      host->setTheSearchFieldText(numbers);
  });
  mms->showContactPicker = [](QObject *) {
    auto *picker = new SelectWindowControl;
    picker->allowsContactTableMultiSelection(true);
    picker->showWindow(nullptr);
  };
  return mms;
}
