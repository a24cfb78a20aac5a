// The router page against the simulated modem: reads, applies, refusals and the rule lists,
// end to end over the bus.
#include "../mainwindow/MainWindowFixture.h"
#include "CocoaExt.h"
#include "NoWaitingAlertInHandlers.h"
#include "TestSupport.h"
#include "WLANController.h"
#include "WordGlobe.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using testsupport::waitUntil;

class RouterBackendFixture : public MainWindowFixture {
protected:
  NoWaitingAlertInHandlers noWaitingAlerts;
  WLANController *wlan = nullptr;

  bool start(const QString &scenario = QStringLiteral("router")) {
    if (!launch(scenario))
      return false;
    for (QObject *c : parts.controllers)
      if (auto *w = qobject_cast<WLANController *>(c))
        wlan = w;
    return wlan != nullptr;
  }

  QVariantMap routerState() const {
    const QVariantList reply = backend->control(QStringLiteral("RouterState"));
    QVariant state;
    if (reply.isEmpty() || !Plist::fromData(reply.first().toString().toUtf8(), &state))
      return {};
    return state.toMap();
  }
  QVariantMap section(const char *name) const { return routerState().value(QLatin1String(name)).toMap(); }
  QVariantList filterRules() const { return section("IPFilter").value(QStringLiteral("Rules")).toList(); }
  QStringList alerts() const {
    QStringList out;
    for (const ModalQuestion &q : answers->asked())
      out << q.message;
    return out;
  }
  // The four tabs as the router filled them, one under the other, for a look at the page.
  void renderTabs(const QString &path) {
    wlan->WLANView->resize(640, 380);
    QList<QImage> shots;
    for (int i = 0; i < wlan->WLANTab->count(); ++i) {
      wlan->WLANTab->setCurrentIndex(i);
      shots << wlan->WLANView->grab().toImage();
    }
    QImage sheet(640, 380 * int(shots.size()), QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int i = 0; i < shots.size(); ++i)
      painter.drawImage(0, 380 * i, shots.at(i));
    painter.end();
    sheet.save(path);
    wlan->WLANTab->setCurrentIndex(0);
  }
  static void choose(QComboBox *combo, const QString &text) {
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
};

TEST_F(RouterBackendFixture, ReadsFillThePageAndABasicApplyReachesTheRouter) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(waitUntil([&] { return wlan->SSIDName->text() == QLatin1String("QEL-Router"); }));
  ASSERT_TRUE(waitUntil([&] { return wlan->IPAddress->text() == QLatin1String("192.168.1.1"); }));
  EXPECT_EQ(wlan->channel->currentText(), QStringLiteral("6"));
  EXPECT_EQ(wlan->WLANRate->currentText(), QStringLiteral("Auto"));
  EXPECT_EQ(wlan->authenticationType->currentText(), QStringLiteral("WPA2-PSK"));
  EXPECT_EQ(wlan->WPAPreShredKey->text(), QStringLiteral("connect-me-2"));
  // The pass phrase is hidden until asked for, and hidden again when the device goes.
  EXPECT_EQ(wlan->WPAPreShredKey->echoMode(), QLineEdit::Password);
  wlan->showPassPhrase->click();
  EXPECT_EQ(wlan->WPAPreShredKey->echoMode(), QLineEdit::Normal);
  wlan->showPassPhrase->click();
  EXPECT_EQ(wlan->WPAPreShredKey->echoMode(), QLineEdit::Password);
  EXPECT_EQ(wlan->WEPKey[0]->echoMode(), QLineEdit::Password);
  // The router answered: nothing left to explain.
  EXPECT_TRUE(wlan->statusNoteKey().isEmpty());
  EXPECT_TRUE(wlan->statusNote->isHidden());
  EXPECT_EQ(wlan->DHCPLeaseTime->text(), QStringLiteral("24"));
  EXPECT_TRUE(wlan->IPFilterEnable->isChecked());
  EXPECT_TRUE(wlan->virtualServerAdvanced->isEnabled());
  renderTabs(testsupport::buildBundlePath() + QStringLiteral("/../wlan-page.png"));

  wlan->SSIDName->setText(QStringLiteral("Renamed"));
  choose(wlan->channel, QStringLiteral("11"));
  wlan->applyBasic();
  ASSERT_TRUE(waitUntil([&] { return section("Basic").value("SSID").toString() == QLatin1String("Renamed"); }));
  EXPECT_EQ(section("Basic").value("Channel").toInt(), 11);
  // A taken apply says so on the page, without a window to dismiss.
  ASSERT_TRUE(waitUntil([&] { return wlan->statusNoteKey() == QLatin1String("Settings successful!"); }));
  EXPECT_FALSE(wlan->statusNote->isHidden());
  EXPECT_FALSE(wlan->statusNote->text().isEmpty());
  EXPECT_TRUE(alerts().isEmpty());

  // A refused apply alerts and gives the section back.
  backend->control(QStringLiteral("RouterFailNext"), {1});
  wlan->SSIDName->setText(QStringLiteral("Refused"));
  wlan->applyBasic();
  EXPECT_FALSE(wlan->WLANBasicApply->isEnabled());
  ASSERT_TRUE(waitUntil([&] { return wlan->WLANBasicApply->isEnabled(); }));
  EXPECT_EQ(alerts(), QStringList{QStringLiteral("Setting Failed!")});
  EXPECT_EQ(section("Basic").value("SSID").toString(), QStringLiteral("Renamed"));

  // The security apply sends its two records; the router keeps both.
  choose(wlan->authenticationType, QStringLiteral("WPA-PSK"));
  wlan->WPAPreShredKey->setText(QStringLiteral("another-pass"));
  wlan->applySecurity();
  ASSERT_TRUE(
      waitUntil([&] { return section("WPA").value("PassPhrase").toString() == QLatin1String("another-pass"); }));
  EXPECT_EQ(section("Security").value("Mode").toInt(), 2);

  // The router's own address and pool.
  wlan->IPAddress->setText(QStringLiteral("192.168.1.254"));
  wlan->applyDHCP();
  ASSERT_TRUE(
      waitUntil([&] { return section("DHCP").value("IPAddress").toString() == QLatin1String("192.168.1.254"); }));
}

TEST_F(RouterBackendFixture, RuleListAddChangeDeleteAndUnrequestedReads) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(waitUntil([&] { return wlan->IPFilterAdvanced->isEnabled(); }));
  wlan->advancedIPFilter();
  ASSERT_TRUE(waitUntil([&] { return wlan->IPFilterList->rowCount() == 1; }));
  EXPECT_EQ(wlan->IPFilterList->item(0, 0)->text(), QStringLiteral("block-telnet"));

  wlan->IFNEW();
  wlan->IF_Name->setText(QStringLiteral("no-ftp"));
  choose(wlan->IF_Protocol, QStringLiteral("TCP"));
  choose(wlan->IF_Action, QStringLiteral("Drop"));
  wlan->IF_DestPortStart->setText(QStringLiteral("21"));
  wlan->IF_DestPortEnd->setText(QStringLiteral("21"));
  wlan->IFListSave();
  ASSERT_TRUE(waitUntil([&] { return wlan->IPFilterList->rowCount() == 2; }));
  EXPECT_EQ(wlan->IPFilterList->item(1, 4)->text(), QStringLiteral("-")) << "no destination address";
  ASSERT_EQ(filterRules().size(), 2);
  EXPECT_EQ(filterRules().at(1).toMap().value("DestIP").toString(), QStringLiteral("0.0.0.0"));
  wlan->IPFilterWindow->grab().save(testsupport::buildBundlePath() + QStringLiteral("/../wlan-rules.png"));

  // The router sends its lists on its own while the sheet is open: still one row per rule.
  backend->control(QStringLiteral("RouterPushReads"));
  backend->control(QStringLiteral("RouterPushReads"));
  ASSERT_TRUE(settle());
  EXPECT_EQ(wlan->IPFilterList->rowCount(), 2);

  wlan->IPFilterList->selectRow(1);
  wlan->IFEDIT();
  wlan->IF_Name->setText(QStringLiteral("no-ftp-2"));
  wlan->IFListSave();
  ASSERT_TRUE(waitUntil([&] {
    return wlan->IPFilterList->rowCount() == 2 && wlan->IPFilterList->item(1, 0)->text() == QLatin1String("no-ftp-2");
  }));

  wlan->IPFilterList->selectRow(0);
  wlan->IFDELETE();
  ASSERT_TRUE(waitUntil([&] { return wlan->IPFilterList->rowCount() == 1; }));
  EXPECT_EQ(wlan->IPFilterList->item(0, 0)->text(), QStringLiteral("no-ftp-2"));
  EXPECT_EQ(filterRules().size(), 1);

  // A refused change runs the editor's cancel.
  backend->control(QStringLiteral("RouterFailNext"), {1});
  wlan->IPFilterList->selectRow(0);
  wlan->IFDELETE();
  ASSERT_TRUE(waitUntil([&] { return !alerts().isEmpty(); }));
  EXPECT_EQ(alerts().last(), QStringLiteral("Setting Failed!"));
  EXPECT_EQ(filterRules().size(), 1);
  wlan->IFListClose();
}

TEST_F(RouterBackendFixture, RefusedPolicyChangePutsThePageBack) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(waitUntil([&] { return wlan->IPFilterPolicy->currentText() == QLatin1String("Accept"); }));
  backend->control(QStringLiteral("RouterFailNext"), {1});
  choose(wlan->IPFilterPolicy, QStringLiteral("Drop"));
  ASSERT_TRUE(waitUntil([&] { return !alerts().isEmpty(); }));
  EXPECT_EQ(wlan->IPFilterPolicy->currentText(), QStringLiteral("Accept"));
  EXPECT_TRUE(wlan->IPFilterEnable->isChecked());
  EXPECT_EQ(section("IPFilter").value("Policy").toInt(), 0);
  choose(wlan->IPFilterPolicy, QStringLiteral("Drop"));
  ASSERT_TRUE(waitUntil([&] { return section("IPFilter").value("Policy").toInt() == 1; }));
}

TEST_F(RouterBackendFixture, WithoutARouterNothingIsShownAndEveryApplyFails) {
  ASSERT_TRUE(start(QStringLiteral("sim-ready")));
  EXPECT_TRUE(backend->control(QStringLiteral("RouterState")).value(0).toString().isEmpty());
  EXPECT_FALSE(backend->control(QStringLiteral("RouterPushReads")).value(0).toBool());
  ASSERT_TRUE(settle());
  EXPECT_FALSE(wlan->SSIDName->isEnabled());
  // Every control is disabled, and the page says why.
  EXPECT_EQ(wlan->statusNoteKey(), QStringLiteral("WLAN_RouterUnavailable"));
  EXPECT_FALSE(wlan->statusNote->isHidden());
  EXPECT_EQ(wlan->statusNote->text(), Map_Name_Item_of_IndexString(QStringLiteral("WLAN_RouterUnavailable")));
  // The reason is worded by the shipped list, not shown as its key.
  const QString before = WordGlobe::currentTokenListPath();
  ASSERT_TRUE(
      Word_Globe_Init(testsupport::sourcePath(QStringLiteral("resources/English.lproj/LanguageTokenList.txt"))));
  wlan->deviceRemoved({});
  EXPECT_TRUE(wlan->statusNote->text().startsWith(QStringLiteral("No router answers")))
      << wlan->statusNote->text().toStdString();
  if (!before.isEmpty())
    Word_Globe_Init(before);
  else
    WordGlobe::reset();
  wlan->SSIDName->setText(QStringLiteral("Named")); // an empty name is refused before anything is sent
  wlan->applyBasic();
  ASSERT_TRUE(waitUntil([&] { return !alerts().isEmpty(); }));
  EXPECT_EQ(alerts(), QStringList{QStringLiteral("Setting Failed!")});
}

// A list opened and closed again with Esc, or the shown value picked again, changes nothing:
// Apply and Cancel are enabled only by a value that changed, and Cancel puts it back.
TEST_F(RouterBackendFixture, AComboOpenedAndClosedWithEscapeLeavesApplyAndCancelAsTheyWere) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(waitUntil([&] { return wlan->SSIDName->text() == QLatin1String("QEL-Router"); }));
  ASSERT_TRUE(waitUntil([&] { return wlan->authenticationType->currentText() == QLatin1String("WPA2-PSK"); }));
  parts.window->show();
  parts.tabs->setCurrentIndex(NSTabViewExt::tabViewItemOfIdentifier(parts.tabs, QStringLiteral("WLAN")));
  struct Case {
    QComboBox *box;
    int tab;
    QPushButton *apply;
    QPushButton *cancel;
  };
  const QList<Case> cases = {
      {wlan->channel, 0, wlan->WLANBasicApply, wlan->WLANBasicCancel},
      {wlan->WLANMode, 0, wlan->WLANBasicApply, wlan->WLANBasicCancel},
      {wlan->WLANRate, 0, wlan->WLANBasicApply, wlan->WLANBasicCancel},
      {wlan->authenticationType, 1, wlan->WLANSecurityApply, wlan->WLANSecurityCancel},
      {wlan->encryptionMode, 1, wlan->WLANSecurityApply, wlan->WLANSecurityCancel},
      {wlan->MAXNum, 1, wlan->WLANSecurityApply, wlan->WLANSecurityCancel},
  };
  // Opens the list with a click on the box's arrow, as the user does.
  const auto open = [](QComboBox *box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
    return waitUntil([box] { return box->view()->isVisible(); });
  };
  for (const Case &c : cases) {
    const std::string name = c.box->objectName().toStdString();
    wlan->WLANTab->setCurrentIndex(c.tab);
    ASSERT_TRUE(waitUntil([&] { return c.box->isEnabled() && c.box->isVisible(); }))
        << name << " enabled " << c.box->isEnabled() << " visible " << c.box->isVisible();
    const QString shown = c.box->currentText();
    ASSERT_TRUE(open(c.box)) << name;
    QTest::keyClick(c.box->view(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !c.box->view()->isVisible(); })) << name;
    EXPECT_EQ(c.box->currentText(), shown) << name;
    EXPECT_FALSE(c.apply->isEnabled()) << name << ": nothing changed";
    EXPECT_FALSE(c.cancel->isEnabled()) << name;
    // The shown value picked again from the list is no change either.
    ASSERT_TRUE(open(c.box)) << name;
    const int again = c.box->findText(shown);
    if (again >= 0) {
      c.box->view()->setCurrentIndex(c.box->model()->index(again, 0));
      QTest::keyClick(c.box->view(), Qt::Key_Return);
    } else {
      QTest::keyClick(c.box->view(), Qt::Key_Escape);
    }
    ASSERT_TRUE(waitUntil([&] { return !c.box->view()->isVisible(); })) << name;
    EXPECT_EQ(c.box->currentText(), shown) << name;
    EXPECT_FALSE(c.apply->isEnabled()) << name << ": the same value again";
  }
  // Another channel chosen with the keys is a change; Cancel puts the router's value back.
  wlan->WLANTab->setCurrentIndex(0);
  ASSERT_TRUE(open(wlan->channel));
  const int other = wlan->channel->findText(QStringLiteral("11"));
  ASSERT_GE(other, 0);
  wlan->channel->view()->setCurrentIndex(wlan->channel->model()->index(other, 0));
  QTest::keyClick(wlan->channel->view(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return wlan->WLANBasicApply->isEnabled(); }));
  EXPECT_EQ(wlan->channel->currentText(), QStringLiteral("11"));
  EXPECT_TRUE(wlan->WLANBasicCancel->isEnabled());
  QTest::mouseClick(wlan->WLANBasicCancel, Qt::LeftButton);
  EXPECT_EQ(wlan->channel->currentText(), QStringLiteral("6"));
  EXPECT_FALSE(wlan->WLANBasicApply->isEnabled());
  EXPECT_EQ(section("Basic").value("Channel").toInt(), 6) << "nothing reached the router";
  EXPECT_TRUE(alerts().isEmpty());
}

// A Security Apply goes out as two requests (the mode and its key). One refused: one notice, no
// "successful" beside it, naming the part the router took and the part it refused; both refused:
// one "Setting Failed!"; both taken: the page's success note alone.
TEST_F(RouterBackendFixture, ASecurityApplyIsToldOnceForBothItsParts) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(waitUntil([&] { return wlan->authenticationType->currentText() == QLatin1String("WPA2-PSK"); }));
  const QString before = WordGlobe::currentTokenListPath();
  ASSERT_TRUE(
      Word_Globe_Init(testsupport::sourcePath(QStringLiteral("resources/English.lproj/LanguageTokenList.txt"))));
  const auto w = [](const char *key) { return Map_Name_Item_of_IndexString(QLatin1String(key)); };
  struct Case {
    const char *what;
    int refused; // the next requests the router refuses
    QStringList told;
    const char *note;
  };
  const QList<Case> cases{
      {"the mode refused, the key taken",
       1,
       {w("WLAN_ApplyPartRefused").arg(w("WLAN_PartWPAKey"), w("WLAN_PartSecurityMode"))},
       ""},
      {"both refused", 2, {w("Setting Failed!")}, ""},
      {"both taken", 0, {}, "Settings successful!"},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    answers.reset(); // the old one goes first: its going uninstalls whichever is installed
    answers = std::make_unique<ScriptedAnswers>();
    backend->control(QStringLiteral("RouterFailNext"), {c.refused});
    wlan->WPAPreShredKey->setText(QStringLiteral("pass-phrase-%1").arg(++n));
    wlan->applySecurity();
    ASSERT_TRUE(waitUntil([&] {
      return c.told.isEmpty() ? wlan->statusNoteKey() == QLatin1String(c.note) : !answers->asked().isEmpty();
    }));
    // Both answers are in once the router holds the key sent (or refused it), then one more turn.
    ASSERT_TRUE(settle());
    ASSERT_TRUE(quiet());
    EXPECT_EQ(alerts(), c.told);
    EXPECT_EQ(wlan->statusNoteKey(), QLatin1String(c.note));
  }
  if (!before.isEmpty())
    Word_Globe_Init(before);
  else
    WordGlobe::reset();
}
