/*
 * Unit tests of the WLAN page controller through WLANPageFixture, with no device behind it. read()
 * feeds an encoded record as if the device had answered a read, the test drives the controls or
 * calls the apply slots, and each outgoing request lands in sent with its major, minor and data,
 * which the record types decode again for comparison. alerts() lists the messages the page raised
 * and script() sets the answers to its questions, so a check can show that validation stops an
 * apply before anything is sent. deliver() and failSet() answer a set request, driving the success
 * and failure paths.
 */
#include "WLANPageFixture.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace WLANChecks;

namespace {
// SSID "Home" and a broadcast field of 1 are fixed; mode, channel and rate vary by test. For
// example, (0, 0, 0) shows as 802.11B/G, Auto, Auto.
WLANBasicRecord basicRecord(quint32 mode, quint32 channel, quint32 rate) {
  return WLANBasicRecord{mode, QStringLiteral("Home"), channel, 1, rate};
}
} // namespace

// Every control stays disabled until the first basic read arrives.
TEST_F(WLANPageFixture, PageStartsDisabledAndComesAliveWithTheBasicRead) {
  EXPECT_FALSE(c->SSIDName->isEnabled());
  EXPECT_FALSE(c->WLANBasicApply->isEnabled());
  EXPECT_FALSE(c->IPAddress->isEnabled());
  read(WLANMsg::kReadBasic, basicRecord(0, 0, 0).encode());
  EXPECT_TRUE(c->SSIDName->isEnabled());
  EXPECT_EQ(c->SSIDName->text(), QStringLiteral("Home"));
  EXPECT_EQ(c->channel->currentText(), QStringLiteral("Auto"));
  EXPECT_EQ(c->WLANRate->currentText(), QStringLiteral("Auto"));
  EXPECT_EQ(c->WLANMode->currentText(), QStringLiteral("802.11B/G"));
  EXPECT_EQ(c->brocastEnable->checkedId(), 1);
  EXPECT_FALSE(c->WLANBasicApply->isEnabled()) << "a read leaves Apply as it was";

  // Channel and rate codes other than 0 show as their numbers: 6 shows as "6" and 5 as "5".
  read(WLANMsg::kReadBasic, basicRecord(1, 6, 5).encode());
  EXPECT_EQ(c->WLANRate->currentText(), QStringLiteral("5"));
  EXPECT_EQ(c->channel->currentText(), QStringLiteral("6"));
  // A mode outside the table shows as an empty entry.
  read(WLANMsg::kReadBasic, basicRecord(3, 6, 5).encode());
  EXPECT_EQ(c->WLANMode->currentText(), QString());
  // A short read is not shown.
  read(WLANMsg::kReadBasic, QByteArray(10, '\0'));
  EXPECT_EQ(c->SSIDName->text(), QStringLiteral("Home"));

  // Removing the device both disables the fields and clears their text.
  c->deviceRemoved({});
  EXPECT_FALSE(c->SSIDName->isEnabled());
  EXPECT_TRUE(c->SSIDName->text().isEmpty());
}

TEST_F(WLANPageFixture, BasicApplySendsTheShownValuesAndKeepsHeldCodesForTypedTexts) {
  read(WLANMsg::kReadBasic, basicRecord(0, 6, 11).encode());
  // Choosing 802.11G refills the rate list with nine entries and sets it back to Auto; the change
  // alone enables Apply.
  choose(c->WLANMode, QStringLiteral("802.11G"));
  EXPECT_EQ(c->WLANRate->currentText(), QStringLiteral("Auto"));
  EXPECT_EQ(c->WLANRate->count(), 9);
  EXPECT_TRUE(c->WLANBasicApply->isEnabled());
  choose(c->WLANRate, QStringLiteral("54"));
  // The channel sent is the held code 6, since "99" matches no entry in the list.
  c->channel->setEditText(QStringLiteral("99")); // typed, in no table
  c->SSIDName->setText(QStringLiteral("Guest"));
  // Button 0 turns broadcast off, which goes out as 0 in the record's fourth field.
  c->brocastEnable->button(0)->click();
  c->applyBasic();
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].major, WLANMsg::kSetMajor);
  EXPECT_EQ(sent[0].minor, WLANMsg::kSetBasic);
  // 802.11G goes out as mode 2, rate 54 as 54 and channel 6 as held.
  EXPECT_EQ(*WLANBasicRecord::decode(sent[0].data), (WLANBasicRecord{2, QStringLiteral("Guest"), 6, 0, 54}));
  // Apply stays off after the send until an answer comes back.
  EXPECT_FALSE(c->WLANBasicApply->isEnabled());

  // The 5.5 rate travels as 5.
  choose(c->WLANMode, QStringLiteral("802.11B"));
  // 5.5 appears in the rate list once 802.11B is chosen.
  choose(c->WLANRate, QStringLiteral("5.5"));
  c->applyBasic();
  EXPECT_EQ(WLANBasicRecord::decode(sent.last().data)->aprate, 5u);

  // A failed apply alerts and gives Apply and Cancel back; a successful one changes nothing.
  failSet(WLANMsg::kSetBasic);
  EXPECT_EQ(alerts(), QStringList{QStringLiteral("Setting Failed!")});
  EXPECT_TRUE(c->WLANBasicApply->isEnabled());
  // Cancel after the refused apply leaves the name that was sent, "Guest", and then disables
  // itself.
  c->cancelBasic();
  EXPECT_EQ(c->SSIDName->text(), QStringLiteral("Guest"));
  EXPECT_FALSE(c->WLANBasicCancel->isEnabled());
  // An empty answer to set-basic counts as success and leaves Apply off.
  deliver(WLANMsg::kSetMajor, WLANMsg::kSetBasic, {});
  EXPECT_FALSE(c->WLANBasicApply->isEnabled());
}

// With the question answered 0, nothing is sent and restore stays enabled; answered 1, one restore
// request goes out with the fixture's payload and the button is disabled.
TEST_F(WLANPageFixture, FactoryResetAsksFirst) {
  read(WLANMsg::kReadBasic, basicRecord(0, 0, 0).encode());
  script({0});
  c->restoreBasic();
  EXPECT_TRUE(sent.isEmpty());
  EXPECT_TRUE(c->wifiRestore->isEnabled());
  script({1});
  c->restoreBasic();
  ASSERT_EQ(sentMinors(), QList<int>{WLANMsg::kRestoreFactory});
  EXPECT_EQ(sent[0].data, restoreFactoryPayload());
  EXPECT_FALSE(c->wifiRestore->isEnabled());
}

// Auth and encryption drive each other: SHARE forces WEP and shows the WEP keys, NONE forces OPEN
// and hides them, and WPA2-PSK offers three encryption modes with AES/TKIP chosen.
TEST_F(WLANPageFixture, SecurityModesDriveTheEncryptionAndTheKeyControls) {
  read(WLANMsg::kReadSecurity, WLANSecurityRecord{0, 3}.encode());
  read(WLANMsg::kReadWEP, WEPKeyRecord().encode());
  EXPECT_TRUE(c->WEPKey[0]->isHidden());
  choose(c->authenticationType, QStringLiteral("SHARE"));
  EXPECT_EQ(c->encryptionMode->currentText(), QStringLiteral("WEP"));
  EXPECT_FALSE(c->WEPKey[0]->isHidden());
  choose(c->encryptionMode, QStringLiteral("NONE"));
  EXPECT_EQ(c->authenticationType->currentText(), QStringLiteral("OPEN"));
  EXPECT_TRUE(c->WEPKey[0]->isHidden());
  choose(c->authenticationType, QStringLiteral("WPA2-PSK"));
  EXPECT_EQ(c->encryptionMode->currentText(), QStringLiteral("AES/TKIP"));
  EXPECT_EQ(c->encryptionMode->count(), 3);
  EXPECT_TRUE(c->WPAPreShredKey->isEnabled());
}

// Every WEP key is checked before sending: key 1 at 7 ASCII characters fails although key 0 is a
// valid 5.
TEST_F(WLANPageFixture, SecurityApplyChecksThenSendsTwoRecordsInOrder) {
  read(WLANMsg::kReadSecurity, WLANSecurityRecord{0, 3}.encode());
  read(WLANMsg::kReadWEP, WEPKeyRecord().encode());
  choose(c->authenticationType, QStringLiteral("SHARE"));
  choose(c->WEPKeyModel[1], QStringLiteral("ASCII"));
  c->WEPKey[1]->setText(QStringLiteral("abcdefg")); // 7 characters
  choose(c->WEPKeyIndex, QStringLiteral("1"));
  c->WEPKey[0]->setText(QStringLiteral("abcde"));
  choose(c->WEPKeyModel[0], QStringLiteral("ASCII"));
  c->WEPKey[0]->setText(QStringLiteral("abcde"));
  c->applySecurity();
  // Exactly one alert and an empty sent list: the check stops the apply before either record goes
  // out.
  EXPECT_EQ(alerts(), QStringList{QStringLiteral("ASCII WEP Key should be 5 or 13 characters!")});
  EXPECT_TRUE(sent.isEmpty());

  c->WEPKey[1]->setText(QStringLiteral("abcdefghijklm"));
  c->applySecurity();
  // The security record always goes first, then the key record that matches the mode.
  ASSERT_EQ(sentMinors(), (QList<int>{WLANMsg::kSetSecurity, WLANMsg::kSetWEP}));
  // SHARE goes out as auth mode 1; the encryption code 3 from the read is kept.
  EXPECT_EQ(*WLANSecurityRecord::decode(sent[0].data), (WLANSecurityRecord{1, 3}));
  const WEPKeyRecord wep = *WEPKeyRecord::decode(sent[1].data);
  EXPECT_EQ(wep.shmode, 1u);
  // Index "1" chosen in the list goes out as 1, and key 1's ASCII model as keyModel 1.
  EXPECT_EQ(wep.wepkeyindex, 1u);
  EXPECT_EQ(wep.key[1], QStringLiteral("abcdefghijklm"));
  EXPECT_EQ(wep.keyModel[1], 1u);

  sent.clear();
  choose(c->authenticationType, QStringLiteral("WPA-PSK"));
  // Seven characters is one short of the 8 minimum.
  c->WPAPreShredKey->setText(QStringLiteral("1234567"));
  c->applySecurity();
  EXPECT_EQ(alerts().last(),
            QStringLiteral("The WPAPreShred Key should be 8 - 63 ASCII characters or 64 HEX characters!"));
  EXPECT_TRUE(sent.isEmpty());
  // Sixty-four 'a' characters are all hex digits, so this is the 64-hex form and is accepted.
  c->WPAPreShredKey->setText(QString(64, QLatin1Char('a')));
  choose(c->encryptionMode, QStringLiteral("AES"));
  c->MAXNum->setEditText(QStringLiteral("9")); // typed, in no table: the held limit stays
  c->applySecurity();
  ASSERT_EQ(sentMinors(), (QList<int>{WLANMsg::kSetSecurity, WLANMsg::kSetWPA}));
  EXPECT_EQ(*WLANSecurityRecord::decode(sent[0].data), (WLANSecurityRecord{2, 3}));
  EXPECT_EQ(*WPAKeyRecord::decode(sent[1].data), (WPAKeyRecord{1, 2, QString(64, QLatin1Char('a'))}));

  // A typed mode in no table keeps the held one: no -1 goes out.
  sent.clear();
  c->authenticationType->setEditText(QStringLiteral("WPA3"));
  c->applySecurity();
  EXPECT_EQ(WLANSecurityRecord::decode(sent[0].data)->aumode, 2u);
}

// The key field takes 64 characters with no alert; a 65th is dropped without a word.
TEST_F(WLANPageFixture, TypingRunsTheFilters) {
  read(WLANMsg::kReadWPA, WPAKeyRecord{0, 0, QStringLiteral("secret12")}.encode());
  c->WPAPreShredKey->clear();
  QTest::keyClicks(c->WPAPreShredKey, QString(64, QLatin1Char('a')));
  EXPECT_TRUE(alerts().isEmpty());
  QTest::keyClicks(c->WPAPreShredKey, QStringLiteral("b"));
  EXPECT_EQ(c->WPAPreShredKey->text(), QString(64, QLatin1Char('a')));

  read(WLANMsg::kReadDHCP, DHCPRecord{"192.168.1.1", "255.255.255.0", 1, 24, "192.168.1.2", "192.168.1.9"}.encode());
  c->DHCPLeaseTime->clear();
  // 70000 is over the limit: the field is set to 65535 and an alert explains why.
  QTest::keyClicks(c->DHCPLeaseTime, QStringLiteral("70000"));
  EXPECT_EQ(c->DHCPLeaseTime->text(), QStringLiteral("65535"));
  EXPECT_EQ(alerts().last(), QStringLiteral("DHCP Lease Time should be 1 - 65535 hours!"));
  // A non-digit is dropped, while the earlier edit still leaves Apply enabled.
  QTest::keyClicks(c->DHCPLeaseTime, QStringLiteral("x"));
  EXPECT_EQ(c->DHCPLeaseTime->text(), QStringLiteral("65535"));
  EXPECT_TRUE(c->DHCPApply->isEnabled());
}

TEST_F(WLANPageFixture, RouterApplyChecks) {
  read(WLANMsg::kReadDHCP, DHCPRecord{"192.168.0.1", "255.255.255.0", 1, 24, "192.168.0.2", "192.168.0.100"}.encode());
  EXPECT_EQ(c->DHCPStartIP->text(), QStringLiteral("192.168.0.2"));
  struct Case {
    const char *address, *mask, *start, *end;
    const char *alert; // null: accepted
  };
  const Case cases[] = {
      {"192.168.0.50", "255.255.255.0", "192.168.0.2", "192.168.0.100",
       "IP Address, Start IP and End IP should not be in the same IP range!"},
      {"192.168.0.1", "255.255.255.0", "192.168.0.2", "192.168.0.100", nullptr},
      // The pool outside the router's own network (10.0.0.x with a pool of 192.168.0.x).
      {"10.0.0.50", "255.255.255.0", "192.168.0.2", "192.168.0.100", "WLAN_PoolOutsideSubnet"},
      {"10.0.0.1", "255.255.255.0", "10.0.0.2", "192.168.0.100", "WLAN_PoolOutsideSubnet"},
      {"10.0.0.1", "255.0.0.0", "10.0.1.2", "10.0.1.100", nullptr},
      {"10.0.0.1", "255.255.255.0", "10.0.0.2", "10.0.0.100", nullptr},
      {"192.168.0.1", "255.255.255.0", "192.168.0.200", "10.0.0.100", "Please ensure Start IP and End IP correct!"},
      {"0.0.0.0", "255.255.255.0", "192.168.0.2", "192.168.0.100", "The IP address is invalid!"},
      {"192.168.0.1", "255.0.255.0", "192.168.0.2", "192.168.0.100", "The Subnet Mask is invalid!"},
      {"192.168.0.1", "255.255.255.0", "192.168.0.0", "192.168.0.100", "The DHCP Start IP address is invalid!"},
      {"192.168.0.1", "255.255.255.0", "192.168.0.2", "255.255.255.255", "The DHCP End IP address is invalid!"},
  };
  for (const Case &k : cases) {
    sent.clear();
    // Reset before each case so alerts() holds only that case's alert.
    script();
    c->IPAddress->setText(k.address);
    c->subnetMask->setText(k.mask);
    c->DHCPStartIP->setText(k.start);
    c->DHCPEndIP->setText(k.end);
    c->DHCPLeaseTime->setText("48");
    c->applyDHCP();
    if (k.alert) {
      EXPECT_EQ(alerts(), QStringList{QString::fromLatin1(k.alert)}) << k.address << " " << k.start;
      EXPECT_TRUE(sent.isEmpty());
    } else {
      EXPECT_TRUE(alerts().isEmpty()) << k.address;
      ASSERT_EQ(sent.size(), 1);
      EXPECT_EQ(*DHCPRecord::decode(sent[0].data), (DHCPRecord{k.address, k.mask, 1, 48, k.start, k.end}));
    }
  }
  // DHCP off: only the address, the mask and the switch travel.
  sent.clear();
  // Button 0 switches DHCP off, which also disables the pool fields.
  c->DHCPServerEnable->button(0)->click();
  EXPECT_FALSE(c->DHCPStartIP->isEnabled());
  c->applyDHCP();
  ASSERT_EQ(sent.size(), 1);
  // Every byte from offset 32 on is zero.
  EXPECT_EQ(sent[0].data.mid(32), QByteArray(40, '\0'));
}

// The tab settings list three tabs and no Router, so the page is built without that tab.
class WLANPageWithoutRouterTab : public WLANPageFixture {
  QVariantMap wlanTab() const override { return {{"WLANBasic", true}, {"WLANSecurity", true}, {"Firewall", true}}; }
};

TEST_F(WLANPageWithoutRouterTab, RouterTabIsRemovedAndItsReadsChangeNothingVisible) {
  ASSERT_EQ(c->WLANTab->count(), 3);
  for (int i = 0; i < c->WLANTab->count(); ++i)
    EXPECT_NE(c->WLANTab->widget(i)->objectName(), QStringLiteral("Router"));
  EXPECT_EQ(c->WLANTab->tabText(0), QStringLiteral("WLAN Basic"));
  // With the router controls off, a DHCP read still updates the held dhcp values.
  c->set_Router_States(false);
  read(WLANMsg::kReadDHCP, DHCPRecord{"192.168.0.1", "255.255.255.0", 0, 0, {}, {}}.encode());
  EXPECT_EQ(c->dhcp.ip_address, QStringLiteral("192.168.0.1"));
}

// The boxes offer their lists only: typing into one changes no value (Apply would have dropped
// the text without a word), a click on its text opens the list as the arrow does, and a choice
// from the list is what Apply sends.
TEST_F(WLANPageFixture, ComboBoxesTakeChoicesNotTypedText) {
  read(WLANMsg::kReadBasic, basicRecord(1, 6, 5).encode());
  window->show();
  const QList<QComboBox *> boxes = window->findChildren<QComboBox *>();
  // The test needs at least eight boxes, so it cannot pass on a page with almost none.
  ASSERT_GE(boxes.size(), 8);
  for (QComboBox *box : boxes) {
    SCOPED_TRACE(box->objectName().toStdString());
    const QString shown = box->currentText();
    // Enabled by hand so the keys reach every box, including ones no read has enabled yet.
    box->setEnabled(true);
    // Editable boxes get the keys in their line edit; the others get them on the box itself.
    QTest::keyClicks(box->lineEdit() ? static_cast<QWidget *>(box->lineEdit()) : box, QStringLiteral("99x"));
    EXPECT_EQ(box->currentText(), shown);
  }
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  ASSERT_TRUE(c->channel->isVisible());
  // A click on the text, not the arrow, must open the list.
  QTest::mouseClick(c->channel->lineEdit(), Qt::LeftButton);
  EXPECT_TRUE(c->channel->view()->isVisible()) << "the list opens from the text";
  c->channel->hidePopup();
  // Each list opens at the row of the value the device reported, not at its first row.
  read(WLANMsg::kReadBasic, basicRecord(0, 6, 11).encode());
  for (QComboBox *box : {c->channel.data(), c->WLANRate.data()}) {
    SCOPED_TRACE(box->objectName().toStdString());
    const QString shown = box->currentText();
    // Needs a value off row 0; otherwise a popup that opens at its first row would pass anyway.
    ASSERT_NE(box->findText(shown), 0) << "a value other than the first row";
    box->setEnabled(true);
    box->showPopup();
    ASSERT_TRUE(box->view()->isVisible());
    EXPECT_EQ(box->view()->currentIndex().data().toString(), shown);
    box->hidePopup();
    EXPECT_EQ(box->currentText(), shown);
  }

  choose(c->channel, QStringLiteral("11"));
  c->applyBasic();
  ASSERT_EQ(sent.size(), 1);
  // The channel chosen from the list is the value that travels.
  EXPECT_EQ(WLANBasicRecord::decode(sent[0].data)->apchannel, 11u);
}

// A save on the router page moves no field: the note that says it was taken, and goes again, has
// its line kept while hidden (a click aimed at the SSID no longer lands on the channel).
TEST_F(WLANPageFixture, TheFieldsStayWhereTheyAreThroughASave) {
  // A fixed size keeps the positions comparable before and after the save.
  window->resize(800, 547);
  window->show();
  read(WLANMsg::kReadBasic, basicRecord(0, 6, 11).encode());
  // Lets the layout settle before the first positions are read.
  QCoreApplication::processEvents();
  // Each field's top-left corner, in window coordinates.
  const auto places = [this] {
    QList<QPoint> out;
    for (QWidget *field : std::initializer_list<QWidget *>{c->SSIDName, c->channel, c->WLANMode, c->WLANBasicApply})
      out << field->mapTo(window.get(), QPoint(0, 0));
    return out;
  };
  const QList<QPoint> before = places();
  c->SSIDName->setText(QStringLiteral("Guest"));
  c->applyBasic();
  // An empty answer to set-basic is a success and shows the note.
  deliver(WLANMsg::kSetMajor, WLANMsg::kSetBasic, {});
  ASSERT_EQ(c->statusNoteKey(), QStringLiteral("Settings successful!"));
  QCoreApplication::processEvents();
  EXPECT_TRUE(c->statusNote->isVisible());
  EXPECT_EQ(places(), before) << "the note took room of its own";
}

// An apply with an empty network name says the name is empty, and sends nothing.
TEST_F(WLANPageFixture, AnEmptySsidIsSaidToBeEmpty) {
  read(WLANMsg::kReadBasic, basicRecord(0, 6, 11).encode());
  // An empty name and a name of spaces only are both refused with the same key, and nothing is
  // sent.
  for (const char *name : {"", "   "}) {
    sent.clear();
    script();
    c->SSIDName->setText(QLatin1String(name));
    c->applyBasic();
    EXPECT_EQ(alerts(), QStringList{QStringLiteral("WLAN_SSIDEmpty")}) << "\"" << name << "\"";
    EXPECT_TRUE(sent.isEmpty());
  }
}
