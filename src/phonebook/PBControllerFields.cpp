// PBController: the contact dialog's fields: cutting while typing, the content, length and
// uniqueness checks, and the group-name check.
#include "ConfigService.h"
#include "PBAlphaId.h"
#include "PBController.h"
#include "QELAlertPanel.h"
#include "RegexMatch.h"
#include "WordGlobe.h"

namespace {
const QString kPhoneBook = QStringLiteral("PhoneBook");
const QString kEdgeBlank = QStringLiteral("(^\\s)|(\\s$)");
// An optional leading plus, then digits, "*" and "#" (the characters a number can be dialled
// with; "|" inside a bracket is a character, not an alternative).
const QString kNumberPattern = QStringLiteral("^[\\+]?[0-9\\*#]*$");

int configuredLength(const char *key) {
  return ConfigService::readInt(kPhoneBook, QLatin1String(key));
}
} // namespace

// ---- cutting while typing ----

QString PBController::limitTextFieldLength(const QString &key, const QString &text) const {
  // The store chosen in the dialog decides which set of maximum lengths applies. kSaveInSIM uses
  // the SIM lengths, kSaveInME uses the ME lengths, and any other store, the PC among them, uses
  // the PC lengths.
  const int store = dialogStore_;
  auto pick = [store](int pc, int sim, int me) { return store == kSaveInSIM ? sim : store == kSaveInME ? me : pc; };
  if (key == PBKey::kUserName) {
    const int configured = configuredLength("PhoneBook_UserNameLen");
    // For the name, a non-zero configured length is the cutting limit itself and replaces the
    // store's maximum. For example, a configured 20 cuts at 20 even when the SIM allows 14.
    const int limit = configured != 0 ? configured : pick(pcNameMaxLen_, simNameMaxLen_, meNameMaxLen_);
    // A limit of zero or less leaves the name uncut. This is the case for a SIM or ME store whose
    // lengths are still zero, as initSimVariables and initMeVariables set them before a read.
    return limit > 0 ? PBAlphaId::reSetNameStrWithInputName(text, limit) : text;
  }
  // For the numbers and the e-mail, `configured` only decides whether to cut at all, and `limit`
  // is the store's maximum.
  int configured = 0, limit = 0;
  if (key == PBKey::kMobilePhone) {
    configured = configuredLength("PhoneBook_UserMobilePhoneLen");
    limit = pick(pcNumberMaxLen_, simNumberMaxLen_, meNumberMaxLen_);
  } else if (key == PBKey::kHomePhone) {
    configured = configuredLength("PhoneBook_UserHomePhoneLen");
    // The home and office numbers have their own SIM and ME maximums but share the PC number
    // maximum with the mobile number.
    limit = pick(pcNumberMaxLen_, simNumber2MaxLen_, meNumber2MaxLen_);
  } else if (key == PBKey::kOfficePhone) {
    configured = configuredLength("PhoneBook_UserOfficePhoneLen");
    limit = pick(pcNumberMaxLen_, simNumber3MaxLen_, meNumber3MaxLen_);
  } else if (key == PBKey::kEmail) {
    configured = configuredLength("PhoneBook_UserEmailLen");
    limit = pick(pcEmailMaxLen_, simMailMaxLen_, meMailMaxLen_);
  } else {
    // Keys other than the name, the three numbers and the e-mail are returned as typed.
    return text;
  }
  // A configured length is a minimum checked at OK, so the field is not cut then.
  if (configured != 0)
    return text;
  // The number or e-mail is cut to the store's maximum by deleteExtraContent.
  return deleteExtraContent(text, limit);
}

// ---- content checks ----

bool PBController::checkTextFieldContent(const PBContactRecord &fields, QString *failedField) {
  // Each failure stores the key of the field that failed for the caller, if a pointer was given,
  // and alerts the message. Only the first failing check in the order below is reported.
  auto fail = [&](const QString &key, const char *message) {
    if (failedField)
      *failedField = key;
    popupAlertOk(QLatin1String(message));
    return false;
  };
  const QString name = fields.value(PBKey::kUserName).toString();
  if (name.isEmpty())
    return fail(PBKey::kUserName, "The name should not be null!");
  // The name is refused when it starts or ends with whitespace. For example, " Ann" and "Ann "
  // both fail, while "A nn" passes.
  if (RegexMatch::isMatchedByRegex(name, kEdgeBlank))
    return fail(PBKey::kUserName, "The item contains invalid charactor(s)!");
  const QString mobile = fields.value(PBKey::kMobilePhone).toString();
  if (mobile.isEmpty())
    return fail(PBKey::kMobilePhone, "The mobilephone should not be null!");
  // The mobile number is already known to be non-empty here. The home and office numbers may be
  // empty, but any number given must match kNumberPattern, so "+12*3#" passes and "12-34" fails.
  for (const QString &key : {PBKey::kMobilePhone, PBKey::kHomePhone, PBKey::kOfficePhone}) {
    const QString number = fields.value(key).toString();
    if (!number.isEmpty() && !RegexMatch::isMatchedByRegex(number, kNumberPattern))
      return fail(key, "The item contains invalid charactor(s)!");
  }
  const QString email = fields.value(PBKey::kEmail).toString();
  if (!email.isEmpty() && !RegexMatch::isMatchedByRegex(email, QStringLiteral("@")))
    return fail(PBKey::kEmail, "Mail address should contain '@'!");
  return true;
}

// Content is checked first, then name uniqueness, then name-and-number uniqueness. Each check
// alerts on its own failure, so the user sees at most one alert.
bool PBController::validTextFieldContent(const PBContactRecord &fields, QString *failedField) {
  if (!checkTextFieldContent(fields, failedField))
    return false;
  if (m_contactNameUniqueCheckingEnabled && !newContactNameIsUnique(fields.value(PBKey::kUserName).toString())) {
    popupAlertOk(QStringLiteral("The name is already exist !"));
    return false;
  }
  // The name-and-number check runs only when one of its two rules is switched on: unique across
  // the store, or no same record within one group.
  if (!isContactNameAndNumberUnique_ && !notAllowSameRecordInOneGroup_)
    return true;
  if (newContactNameAndNumberIsUnique(fields.value(PBKey::kUserName).toString(),
                                      fields.value(PBKey::kMobilePhone).toString()))
    return true;
  popupAlertOk(QStringLiteral("You have saved same Name/MobilePhone before!"));
  return false;
}

// The configured lengths act as minimums here, which is why limitTextFieldLength does not cut a
// field that has one. An empty field is not checked, and a minimum of zero never fails because no
// size is below zero.
bool PBController::checkTextFieldLength(const PBContactRecord &fields) {
  const std::tuple<QString, const char *, const char *> checks[] = {
      {PBKey::kMobilePhone, "PhoneBook_UserMobilePhoneLen", "MobilePhone Number is less than %d"},
      {PBKey::kHomePhone, "PhoneBook_UserHomePhoneLen", "HomePhone Number is less than %d !"},
      {PBKey::kOfficePhone, "PhoneBook_UserOfficePhoneLen", "OfficePhone Number is less than %d"},
      {PBKey::kEmail, "PhoneBook_UserEmailLen", "eMail length is less than %d"}};
  for (const auto &[key, config, message] : checks) {
    const QString value = fields.value(key).toString();
    const int minimum = configuredLength(config);
    if (!value.isEmpty() && value.size() < minimum) {
      // The message is translated while it still contains "%d", and the number is put in
      // afterwards. For example, a minimum of 5 with "1234" alerts "MobilePhone Number is less
      // than 5".
      QString text = Map_Name_Item_of_IndexString(QLatin1String(message));
      text.replace(QLatin1String("%d"), QString::number(minimum));
      NSRunAlertPanelExt(Map_Name_Item_of_IndexString(QStringLiteral("Warning!")), text,
                         Map_Name_Item_of_IndexString(QStringLiteral("OK")));
      return false;
    }
  }
  return true;
}

bool PBController::checkGroupName(const QString &name, int row) {
  if (name.isEmpty()) {
    popupAlertOk(QStringLiteral("The item should not be null!"));
    return false;
  }
  // The limit counts UTF-8 bytes rather than characters, so a character that takes three bytes
  // uses three of pcNameMaxLen_.
  if (name.toUtf8().size() > pcNameMaxLen_) {
    popupAlertOk(QStringLiteral("The groupname is too long!"));
    return false;
  }
  if (RegexMatch::isMatchedByRegex(name, kEdgeBlank)) {
    popupAlertOk(QStringLiteral("The item contains invalid charactor(s)!"));
    return false;
  }
  // `row` is passed on so that checktNewGroupItem can tell a clash from the group being renamed in
  // that row.
  if (!checktNewGroupItem(name, row)) {
    popupAlertOk(QStringLiteral("The groupname has existed!"));
    return false;
  }
  return true;
}

// ---- uniqueness ----

PBContactRecord PBController::getContactByName(const QString &name, const PBContactList &list) {
  // The first record with exactly this name wins. An empty record means no match, and every caller
  // tests for that with isEmpty.
  for (const QVariant &v : list) {
    const PBContactRecord r = v.toMap();
    if (r.value(PBKey::kUserName).toString() == name)
      return r;
  }
  return {};
}

PBContactRecord PBController::getContactByName(const QString &name, const QString &number, const PBContactList &list) {
  for (const QVariant &v : list) {
    const PBContactRecord r = v.toMap();
    if (r.value(PBKey::kUserName).toString() == name && r.value(PBKey::kMobilePhone).toString() == number)
      return r;
  }
  return {};
}

// A store other than PC, SIM or ME has no list to clash with, so the name counts as unique.
bool PBController::newContactNameIsUnique(const QString &name) const {
  switch (dialogStore_) {
  case kSaveInPC:
    return !contactNameExistInPC(name);
  case kSaveInSIM:
    return !contactNameExistInSIM(name);
  case kSaveInME:
    return !contactNameExistInME(name);
  default:
    return true;
  }
}

bool PBController::contactNameExistInPC(const QString &name) const {
  for (const QVariant &g : pcGroups()) {
    PBContactList group = g.toList();
    // The first entry of each group list is not a contact, so it is dropped before the search.
    if (!group.isEmpty())
      group.removeFirst();
    const PBContactRecord r = getContactByName(name, group);
    if (!r.isEmpty())
      return !(phonebookOperate_ == kPBOperationEdit && r == m_PcContact);
  }
  return false;
}

bool PBController::contactNameExistInSIM(const QString &name) const {
  const PBContactRecord r = getContactByName(name, m_SimPhoneList);
  return !r.isEmpty() && !(phonebookOperate_ == kPBOperationEdit && r == m_SimContact);
}

bool PBController::contactNameExistInME(const QString &name) const {
  const PBContactRecord r = getContactByName(name, m_MePhoneList);
  return !r.isEmpty() && !(phonebookOperate_ == kPBOperationEdit && r == m_MeContact);
}

bool PBController::newContactNameAndNumberIsUnique(const QString &name, const QString &number) const {
  // A record without a name or without a mobile number cannot duplicate another one, so it passes.
  if (name.isEmpty() || number.isEmpty())
    return true;
  switch (dialogStore_) {
  case kSaveInPC:
    return !contactNameExistInPC(name, number);
  case kSaveInSIM:
    return !contactNameExistInSIM(name, number);
  case kSaveInME:
    return !contactNameExistInME(name, number);
  default:
    return true;
  }
}

bool PBController::contactNameExistInPC(const QString &name, const QString &number) const {
  for (int g = 0; g < pcGroups().size(); ++g) {
    PBContactList group = pcGroups().at(g).toList();
    if (!group.isEmpty())
      group.removeFirst();
    // Each PC group's match is judged together with that group's position and the group the dialog
    // saves into.
    if (sameContactExistInPC(getContactByName(name, number, group), g, dialogGroupIndex()))
      return true;
  }
  return false;
}

bool PBController::contactNameExistInSIM(const QString &name, const QString &number) const {
  return sameContactExistInSIM(getContactByName(name, number, m_SimPhoneList));
}

bool PBController::contactNameExistInME(const QString &name, const QString &number) const {
  return sameContactExistInME(getContactByName(name, number, m_MePhoneList));
}

// An empty record is no clash, nor is the record being edited. Operations other than add, copy and
// edit treat any match as a clash, and so does the store-wide rule. Otherwise a match clashes only
// in the destination group, or in any group when the one-group rule is off. For example, with the
// one-group rule on, a match in group 2 while saving into group 0 is allowed.
bool PBController::sameContactExistInPC(const PBContactRecord &record, int groupIndex, int destGroupIndex) const {
  if (record.isEmpty())
    return false;
  if (phonebookOperate_ == kPBOperationEdit && record == m_PcContact)
    return false;
  if (phonebookOperate_ != kPBOperationAdd && phonebookOperate_ != kPBOperationCopy &&
      phonebookOperate_ != kPBOperationEdit)
    return true;
  if (isContactNameAndNumberUnique_)
    return true;
  return groupIndex == destGroupIndex || !notAllowSameRecordInOneGroup_;
}

bool PBController::sameContactExistInSIM(const PBContactRecord &record) const {
  return !record.isEmpty() && !(phonebookOperate_ == kPBOperationEdit && record == m_SimContact);
}

bool PBController::sameContactExistInME(const PBContactRecord &record) const {
  return !record.isEmpty() && !(phonebookOperate_ == kPBOperationEdit && record == m_MeContact);
}

int PBController::dialogGroupIndex() const {
  // A negative dialog group falls back to the group currently shown.
  return dialogGroup_ >= 0 ? dialogGroup_ : m_CurGroupIndex;
}
