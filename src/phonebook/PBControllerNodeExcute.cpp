// PBController: the store tree kept in step with the PC groups and the SIM, the call button's
// number menu, messages to a whole group, and numbers saved from the SMS page.
#include "ConfigService.h"
#include "MessagesNeighbour.h"
#include "Neighbourhood.h"
#include "NotificationTables.h"
#include "PBController.h"
#include "PBGroupNames.h"
#include "PBSource.h"

void PBController::initialNodeOfPc() {
  if (!source_)
    return;
  QStringList names;
  // The names follow the PC group order, each passed through PBGroupNames::shown, and
  // rebuildGroupNodes gets the whole list at once; with no source_ nothing is built.
  for (int g = 0; g < sumOfGroupInPC(); ++g)
    names << PBGroupNames::shown(getPCUserByIndex(g, -1).value(PBKey::kGroupName).toString());
  source_->rebuildGroupNodes(names);
}

// This and the next three methods hand tree changes to source_ and do nothing when there is no
// source.
void PBController::addGroupNodeWithGroupName(const QString &name) {
  if (source_)
    source_->addGroupNodeWithGroupName(name);
}

void PBController::deleteSeletedGroupNode() {
  if (source_)
    source_->deleteSeletedGroupNode();
}

void PBController::createNodeOfSimWhenSimCardvalid() {
  if (source_)
    source_->createNodeOfSim();
}

void PBController::deleteNodeOfSimWhenSimCardInvalid() {
  if (source_)
    source_->deleteNodeOfSim();
}

// Builds the Call button's number menu from the contact chosen in the store shown; any store other
// than PC or SIM leaves the record empty, so the menu ends up empty.
void PBController::setCallButtonPopMenu() {
  if (!controls_.call)
    return;
  // Cleared first so that the numbers of a contact chosen earlier do not linger in the menu.
  controls_.callMenu.clear();
  PBContactRecord record;
  // A SIM contact contributes only its mobile number, so at most the "Mobile Number:" item appears
  // for the SIM.
  if (lastSelectSavePos_ == kSaveInPC)
    record = m_PcContact;
  else if (lastSelectSavePos_ == kSaveInSIM)
    record = PBContactRecord{{PBKey::kMobilePhone, m_SimContact.value(PBKey::kMobilePhone)}};
  const std::pair<QString, const char *> items[] = {{PBKey::kMobilePhone, "Mobile Number:"},
                                                    {PBKey::kOfficePhone, "Office Number:"},
                                                    {PBKey::kHomePhone, "Home Number:"}};
  // Items come in the order mobile, office, home, and empty numbers are skipped; for example
  // mobile "123" with an empty office number gives the single item "Mobile Number:123".
  for (const auto &[key, title] : items) {
    const QString number = record.value(key).toString();
    if (!number.isEmpty())
      controls_.callMenu << QLatin1String(title) + number;
  }
  controlsChanged();
}

void PBController::clickMenuItemToCall(const QString &title) {
  // The number is everything after the first colon, so "Office Number:456" yields "456"; a title
  // without a colon is ignored.
  const qsizetype colon = title.indexOf(QLatin1Char(':'));
  if (colon < 0)
    return;
  const QString number = title.mid(colon + 1);
  const QString special = ConfigService::readValue(QStringLiteral("Call"),
                                                   QStringLiteral("Call_SpecialPhoneNumberNeedDisplayInTheInputBox"))
                              .toString();
  // A configured special number is posted under "SpecialPhoneNumber" with no sender and the Call
  // tab is brought forward, instead of the usual call notice.
  if (!special.isEmpty() && special == number) {
    notificationCenter->postNotificationName(QStringLiteral("SpecialPhoneNumber"), nullptr,
                                             {{QLatin1String(kCallWithPhoneNumber), number}});
    notifyChangeTabViewItem(QStringLiteral("Call"));
    return;
  }
  notificationCenter->postNotificationName(QLatin1String(kCallWithPhoneNumber), this,
                                           {{QLatin1String(kCallWithPhoneNumber), number}});
}

// The first element of each group list is its header, skipped by mid(1); the contacts of all
// groups are joined in group order.
PBContactList PBController::getContactsFromPC() const {
  PBContactList all;
  for (const QVariant &g : pcGroups())
    all.append(g.toList().mid(1));
  return all;
}

QStringList PBController::getPhoneNumbersInOneGroup() const {
  PBContactList list;
  // Without a source the selection is treated as a group node, so the current group is used.
  const PBSource::NodeKind kind = source_ ? source_->kindOf(source_->selectedNode()) : PBSource::kGroupNode;
  if (kind == PBSource::kSimNode)
    list = m_SimPhoneList;
  else if (kind == PBSource::kPcNode)
    list = getContactsFromPC();
  else
    list = currentGroup().mid(1);
  QStringList numbers;
  for (const QVariant &v : list) {
    // Only mobile numbers are gathered, so contacts without one add nothing and the list can be
    // shorter than the group.
    const QString number = v.toMap().value(PBKey::kMobilePhone).toString();
    if (!number.isEmpty())
      numbers << number;
  }
  return numbers;
}

void PBController::sendSMSToOneGroup() {
  const QStringList numbers = getPhoneNumbersInOneGroup();
  if (auto *sms = Neighbourhood::messages())
    sms->toNewMsgWinWithPhoneNumbers(numbers, QStringLiteral("PhoneBook"));
  // The SMS tab is brought forward even when no messages neighbour exists.
  notifyChangeTabViewItem(QStringLiteral("SMS"));
}

void PBController::clickSavePhoneNumber(int savePos) {
  // Any other savePos leaves the shown store as it is, but the Phonebook tab still comes forward.
  if (savePos == kSaveInPC || savePos == kSaveInSIM) {
    page().showStore(savePos);
    selectSavePos(savePos);
  }
  notifyChangeTabViewItem(QStringLiteral("Phonebook"));
  savePhoneNumberFromSMS_ = true;
  if (newUser())
    page().openContactDialog(true);
}
