#pragma once
// A PC phonebook of two groups, "Friends" of many contacts shown and "Work" after it in the file,
// and the user's roads on the shown group: New, Edit, Delete of chosen rows.
#include "PBFixture.h"

#include <functional>

namespace pbtest {

class PcFriendsFixture : public PBFixture {
protected:
  // "Friends" of `count` contacts named by `nameOf` (each with every field the dialog writes,
  // perhaps empty), "Work" holding "Zed".
  void upFriends(int count, const std::function<QString(int)> &nameOf) {
    QVariantList people;
    for (int i = 1; i <= count; ++i)
      people << contact(nameOf(i), QStringLiteral("06%1").arg(i, 6, 10, QLatin1Char('0')),
                        {{PBKey::kOfficePhone, ""}, {PBKey::kHomePhone, ""}, {PBKey::kEmail, ""}});
    start({group(QStringLiteral("Friends"), people), group(QStringLiteral("Work"), {contact("Zed", "0401")})});
    pb->selectAtPCSide();
    pb->setCurrentgroup(pb->groupIndexWithName(QStringLiteral("Friends")));
  }
  int rowOf(const QString &n) const {
    for (int row = 0; row < pb->sumOfContactInCurrentGroup(); ++row)
      if (pb->getUserFromCurGroup(row).value(PBKey::kUserName).toString() == n)
        return row;
    return -1;
  }
  // New, the dialog's fields, OK.
  void addContact(const QString &n) {
    ASSERT_TRUE(pb->newUser());
    pb->setDialogStore(kSaveInPC, pb->currentGroupIndex());
    pb->contactIsAdded(contact(n, QStringLiteral("0170")));
  }
  // The row chosen, Edit, the dialog's field changed, OK.
  void editContact(const QString &who, const QString &key, const QString &value) {
    pb->contactSelectionChanged({rowOf(who)});
    ASSERT_TRUE(pb->editUser());
    PBContactRecord fields = pb->getUserFromCurGroup(rowOf(who));
    fields.insert(key, value);
    pb->contactIsEdited(fields);
  }
  // The rows chosen, Delete, Yes.
  void removeContacts(const QStringList &gone) {
    QList<int> rows;
    for (const QString &n : gone)
      rows << rowOf(n);
    pb->contactSelectionChanged(rows);
    pb->deleteUser();
  }
};

} // namespace pbtest
