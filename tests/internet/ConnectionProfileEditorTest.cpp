#include "ButtonMatrix.h"
#include "ProfileFixture.h"
#include "ProfileWindows.h"
#include "QELAlertPanel.h"
#include "ThreeWayQuestion.h"
#include "ViewPlacement.h"
#include "WordGlobe.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

// The controller with its windows, driven by script: every sheet is a modal question that the
// test answers, filling the fields while it is "open".
class ConnectionProfileEditor : public ProfileFixture {
protected:
  QMainWindow window;

  QVariantList initialProfiles() const override {
    return {profile("Internet", "internet"), profile("Home", "home.apn"), profile("New1", ""), profile("New3", "")};
  }
  void wake() {
    ProfileWindows::build(dial.get(), &window);
    dial->awakeFromNib();
  }
  void selectRow(int row) { dial->m_configListView->selectRow(row); }
  static void choose(ButtonMatrix *group, int row, int column = 0) { group->cellAtRow(row, column)->setChecked(true); }
};

TEST_F(ConnectionProfileEditor, NewNamesFillTheFirstGap) {
  wake();
  EXPECT_EQ(dial->createNewProvider(), QStringLiteral("New2"));
  ScriptedAnswers ok; // the new profile's editor: OK
  dial->AddAPNInfo();
  EXPECT_EQ(dial->createNewProvider(), QStringLiteral("New4"));
}

// The browse view and the edit sheet show every field of a profile in its own control. The flags
// are set both ways and told apart, so no control can show another one's key unnoticed.
TEST_F(ConnectionProfileEditor, BothWindowsShowEveryFieldInItsControl) {
  wake();
  for (const int on : {0, 1}) {
    const int off = 1 - on;
    const QVariantMap shown = profile("Office", "office.apn",
                                      {{"telNumber", "*99***1#"},
                                       {"accountName", "me"},
                                       {"password", "pw"},
                                       {"preDns", "10.0.0.1"},
                                       {"altDns", "10.0.0.2"},
                                       {"pdpAddress", "10.0.0.3"},
                                       {"saveUsernameFlag", on},
                                       {"askUsernameFlag", off},
                                       {"apnFlag", on},
                                       {"dnsFlag", off},
                                       {"pdpFlag", on},
                                       {"pppFlag", off},
                                       {"pdpType", on ? 2 : 3}});
    for (ProfileForm *form : {&dial->browseForm_, &dial->editForm_}) {
      SCOPED_TRACE(form == &dial->browseForm_ ? "browse view" : "edit sheet");
      SCOPED_TRACE(on);
      dial->setFormValue(*form, shown);
      EXPECT_EQ(form->provider->text(), QStringLiteral("Office"));
      EXPECT_EQ(form->telNumber->text(), QStringLiteral("*99***1#"));
      EXPECT_EQ(form->username->text(), QStringLiteral("me"));
      EXPECT_EQ(form->password->text(), QStringLiteral("pw"));
      EXPECT_EQ(form->apn->text(), QStringLiteral("office.apn"));
      EXPECT_EQ(form->preferredDns->text(), QStringLiteral("10.0.0.1"));
      EXPECT_EQ(form->alternateDns->text(), QStringLiteral("10.0.0.2"));
      EXPECT_EQ(form->pdpAddress->text(), QStringLiteral("10.0.0.3"));
      EXPECT_EQ(form->saveUserInfo->isChecked(), on == 1);
      EXPECT_EQ(form->askUsername->isChecked(), off == 1);
      EXPECT_EQ(form->obtainApn->selectedIndex(), on);
      EXPECT_EQ(form->obtainDns->selectedIndex(), off);
      EXPECT_EQ(form->obtainPdp->selectedIndex(), on);
      EXPECT_EQ(form->authMode->selectedIndex(), off);
      EXPECT_EQ(DialController::getPDPType(form->pdpType), on ? 2 : 3);
    }
  }
}

TEST_F(ConnectionProfileEditor, ValidationTable) {
  wake();
  struct Case {
    const char *name;
    QString provider, apn, preDns, pdpAddress;
    int apnMode;
    QString warning; // empty: accepted
  };
  const Case cases[] = {
      {"own unchanged name", "Home", "home.apn", "", "", 1, ""},
      {"leading blank", " Home", "x", "", "", 1, "Invalid Profile!"},
      {"trailing blank", "Home ", "x", "", "", 1, "Invalid Profile!"},
      {"empty name", "", "x", "", "", 1, "Invalid Profile!"},
      {"another profile's name", "Internet", "x", "", "", 1, "Name already exists, please rename!"},
      {"hyphen first", "Office", "-apn", "", "", 1, "Invalid APN!"},
      {"hyphen last", "Office", "apn-", "", "", 1, "Invalid APN!"},
      {"hyphen inside", "Office", "my-apn", "", "", 1, ""},
      {"empty APN given by hand", "Office", "", "", "", 1, "Invalid APN!"},
      {"empty APN chosen by the network", "Office", "", "", "", 0, ""},
      {"DNS 0.0.0.0", "Office", "a", "0.0.0.0", "", 1, "Invalid Preferred DNS!"},
      {"address 0.0.0.0", "Office", "a", "", "0.0.0.0", 1, "Invalid PDP Address!"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    selectRow(1);
    dial->setEditWinValue(dial->dialConfigArray.at(1).toMap());
    choose(dial->editForm_.obtainApn, c.apnMode);
    dial->selectObtainAPNType();
    dial->editForm_.provider->setText(c.provider);
    dial->editForm_.apn->setText(c.apn);
    choose(dial->editForm_.obtainDns, 1);
    dial->selectObtainDNSType();
    dial->editForm_.preferredDns->setText(c.preDns);
    choose(dial->editForm_.obtainPdp, 1);
    dial->selectObtainPDPType();
    dial->editForm_.pdpAddress->setText(c.pdpAddress);
    ScriptedAnswers answers;
    EXPECT_EQ(dial->checkDialConfigIsValid(), c.warning.isEmpty());
    if (c.warning.isEmpty()) {
      EXPECT_TRUE(answers.asked().isEmpty());
    } else {
      ASSERT_EQ(answers.asked().size(), 1);
      EXPECT_EQ(answers.asked().first().message, c.warning);
    }
  }
}

TEST_F(ConnectionProfileEditor, EditSheetSavesOnlyValidInput) {
  wake();
  selectRow(1);
  int round = 0;
  // First OK with a bad APN: a warning, and the sheet asks again; the second OK is good.
  ScriptedAnswers answers([&](const ModalQuestion &q) {
    if (q.kind == QLatin1String("profileEditWin")) {
      dial->editForm_.provider->setText(QStringLiteral("Office"));
      choose(dial->editForm_.obtainApn, 1);
      dial->editForm_.apn->setText(round++ == 0 ? QStringLiteral("bad-") : QStringLiteral("office.apn"));
      dial->editForm_.saveUserInfo->setChecked(true);
      dial->saveAPNPassword();
      dial->editForm_.username->setText(QStringLiteral("me"));
      dial->editForm_.password->setText(QStringLiteral("pw"));
    }
    return 1;
  });
  dial->editDialConfigSettings();
  EXPECT_EQ(round, 2);
  const QVariantMap saved = fileProfiles().at(1).toMap();
  EXPECT_EQ(saved.value("provider").toString(), QStringLiteral("Office"));
  EXPECT_EQ(saved.value("apnName").toString(), QStringLiteral("office.apn"));
  EXPECT_EQ(saved.value("apnFlag").toInt(), 1);
  EXPECT_EQ(saved.value("accountName").toString(), QStringLiteral("me"));
  EXPECT_EQ(saved.value("saveUsernameFlag").toInt(), 1);
  EXPECT_EQ(dial->tableViewObjectValueForRow(1), QStringLiteral("Office"));

  // Cancel keeps the file as it was.
  ScriptedAnswers cancel([&](const ModalQuestion &) {
    dial->editForm_.provider->setText(QStringLiteral("Changed"));
    return 0;
  });
  dial->editDialConfigSettings();
  EXPECT_EQ(fileProfiles().at(1).toMap().value("provider").toString(), QStringLiteral("Office"));
}

TEST_F(ConnectionProfileEditor, ButtonsFollowTheRow) {
  set({}, QStringLiteral("DefaultProfileNum"), 2);
  set(QStringLiteral("Internet"), QStringLiteral("ArrayForEditableProvider"), QVariantList{"Home", "New3"});
  wake();
  struct Case {
    int row;
    bool edit, del, browse;
  };
  const Case cases[] = {
      {-1, false, false, false}, // nothing selected
      {0, false, false, true},   // a preset
      {1, true, false, true},    // an editable preset
      {3, true, true, true},     // a user profile, listed or not
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.row);
    dial->setEidtStatusAtRow(c.row);
    EXPECT_EQ(dial->m_editProfileBtn->isEnabled(), c.edit);
    EXPECT_EQ(dial->m_DelAPNInfoBtn->isEnabled(), c.del);
    EXPECT_EQ(dial->m_browseProfileBtn->isEnabled(), c.browse);
  }
  EXPECT_FALSE(dial->checkProviderIsEditable(3)) << "a user profile is never an editable preset";

  // An editable preset: only the account may change.
  selectRow(1);
  dial->setEditWinValue(dial->dialConfigArray.at(1).toMap());
  EXPECT_FALSE(dial->editForm_.provider->isEnabled());
  EXPECT_FALSE(dial->editForm_.apn->isEnabled());
  EXPECT_TRUE(dial->editForm_.username->isEnabled());

  set({}, QStringLiteral("AddDefaultEdit"), true);
  dial->setEidtStatusAtRow(0);
  EXPECT_TRUE(dial->m_editProfileBtn->isEnabled());
  EXPECT_FALSE(dial->m_DelAPNInfoBtn->isEnabled());

  set(QStringLiteral("Internet"), QStringLiteral("ZezAPNEditable"), true);
  set({}, QStringLiteral("AddDefaultEdit"), false);
  dial->setEidtStatusAtRow(1);
  EXPECT_TRUE(dial->m_editProfileBtn->isEnabled());
  EXPECT_FALSE(dial->m_DelAPNInfoBtn->isEnabled());
}

TEST_F(ConnectionProfileEditor, ObtainModesEmptyAndDisableTheirFields) {
  wake();
  dial->editForm_.apn->setText(QStringLiteral("x"));
  choose(dial->editForm_.obtainApn, 0);
  dial->selectObtainAPNType();
  EXPECT_FALSE(dial->editForm_.apn->isEnabled());
  EXPECT_TRUE(dial->editForm_.apn->text().isEmpty());
  dial->editForm_.saveUserInfo->setChecked(false);
  dial->saveAPNPassword();
  EXPECT_FALSE(dial->editForm_.password->isEnabled());
  EXPECT_EQ(dial->editForm_.password->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dial->m_Password->echoMode(), QLineEdit::Password);
}

TEST_F(ConnectionProfileEditor, InputFiltersCutPastedText) {
  wake();
  struct Case {
    QLineEdit *field;
    QString typed, kept;
  };
  set(QStringLiteral("Internet"), QStringLiteral("Internet_setPasswordLenOfAPN"), 8);
  const Case cases[] = {
      {dial->editForm_.telNumber, "12 34-56", "123456"},
      {dial->editForm_.apn, "my apn_1", "myapn1"},
      {dial->editForm_.username, "a user", "auser"},
      {dial->editForm_.password, "0123456789", "01234567"},
      {dial->winPasswordText_, "p w!", "pw!"},
      {dial->tfPreferDNSIPv6_, "fe80::1 x", "fe80::1"},
      {dial->editForm_.provider, "any name", "any name"},
  };
  for (const Case &c : cases) {
    c.field->setText(c.typed);
    dial->controlTextDidChange(c.field);
    EXPECT_EQ(c.field->text(), c.kept);
  }
}

TEST_F(ConnectionProfileEditor, PdpTypeGroups) {
  wake();
  ButtonMatrix four;
  four.renewRows(2, 2);
  ButtonMatrix three;
  three.renewRows(1, 3);
  ButtonMatrix odd;
  odd.renewRows(3, 1);
  struct Cell {
    int row, column, type;
  };
  for (const Cell &c : {Cell{0, 0, 0}, Cell{0, 1, 1}, Cell{1, 1, 2}, Cell{1, 0, 3}}) {
    choose(&four, c.row, c.column);
    EXPECT_EQ(DialController::getPDPType(&four), c.type);
    choose(&four, 0, 0);
    DialController::displayPDPAt(&four, c.type);
    EXPECT_EQ(DialController::getPDPType(&four), c.type);
  }
  DialController::displayPDPAt(&three, 1); // shown in the first column
  EXPECT_EQ(DialController::getPDPType(&three), 0);
  DialController::displayPDPAt(&three, 3);
  EXPECT_EQ(DialController::getPDPType(&three), 3);
  DialController::displayPDPAt(&three, 7); // nothing selected anew
  EXPECT_EQ(DialController::getPDPType(&three), 3);
  EXPECT_EQ(DialController::getPDPType(&odd), 0);
  DialController::displayPDPAt(nullptr, 2);

  // Type 3 with a single PDP: IPv4 on, IPv6 off.
  choose(dial->editForm_.pdpType, 1, 0);
  dial->checkSinglePdp_->setChecked(true);
  dial->setPdpTypeStatus();
  EXPECT_TRUE(dial->editForm_.apn->isEnabled());
  EXPECT_FALSE(dial->tfApnIPv6_->isEnabled());
  dial->checkSinglePdp_->setChecked(false);
  dial->setUseSinglePdpForIPv6();
  EXPECT_TRUE(dial->tfApnIPv6_->isEnabled());
  choose(dial->editForm_.pdpType, 1, 1); // type 2
  dial->setPdpTypeStatus();
  EXPECT_FALSE(dial->editForm_.username->isEnabled());
  EXPECT_TRUE(dial->tfUsernameForIPv6_->isEnabled());
  EXPECT_EQ(DialController::specialPdpTypeProcess(-3), 0);
}

TEST_F(ConnectionProfileEditor, DualPdpLocksTheSecondCell) {
  set(QStringLiteral("Internet"), QStringLiteral("SupportIPv6"), true);
  set(QStringLiteral("Internet"), QStringLiteral("DualPDPSettings"), true);
  wake();
  EXPECT_TRUE(dial->isSupportDoblePdpSettings());
  EXPECT_FALSE(dial->editForm_.pdpType->cellAtRow(0, 1)->isEnabled());
  EXPECT_FALSE(dial->browseForm_.pdpType->isEnabled());
  // The IPv6 keys join the profile in double-PDP mode.
  const QVariantMap safe = dial->createSafeDialConfig({});
  EXPECT_TRUE(safe.contains("IPv6ApnName"));
  EXPECT_TRUE(safe.contains("SinglePdp"));
}

TEST_F(ConnectionProfileEditor, ManagementSheetAddsAndClosesOnTheLastProfile) {
  ScriptedAnswers answers([&](const ModalQuestion &q) {
    if (q.kind == QLatin1String("dialConfigWindow")) {
      dial->m_AddAPNInfoBtn->click();
      EXPECT_EQ(dial->m_configListView->rowCount(), 5);
      set({}, QStringLiteral("ProfileID"), 42);
    }
    return 1;
  });
  wake();
  // Item 0 of the combo box opens the sheet.
  dial->comboBoxSelectionDidChange(0);
  ASSERT_FALSE(answers.asked().isEmpty());
  EXPECT_EQ(answers.asked().first().kind, QStringLiteral("dialConfigWindow"));
  EXPECT_EQ(setting(QStringLiteral("ProfileID")).toInt(), 4);
  EXPECT_EQ(dial->m_DialConfigList->currentIndex(), 5);
  EXPECT_EQ(dial->m_DialConfigList->count(), 6);
  EXPECT_EQ(names(fileProfiles()).last(), QStringLiteral("New2"));
}

// Details opens the browse view below the list. However tall its fields (here with the IPv6
// settings and a large font, as a user who needs one has set), the sheet stays within the screen
// and the view scrolls; closing the view gives the sheet back the height it had.
TEST_F(ConnectionProfileEditor, DetailsKeepTheSheetWithinTheScreen) {
  set(QStringLiteral("Internet"), QStringLiteral("SupportIPv6"), true);
  set(QStringLiteral("Internet"), QStringLiteral("DualPDPSettings"), true);
  const QFont normal = QApplication::font();
  QFont large = normal;
  large.setPointSizeF(normal.pointSizeF() * 1.75);
  QApplication::setFont(large);
  const auto restore = qScopeGuard([&] { QApplication::setFont(normal); });
  wake();
  QDialog *sheet = dial->m_dialConfigWindow;
  ASSERT_NE(sheet->screen(), nullptr);
  const QRect screen = sheet->screen()->availableGeometry();
  // Shown low on the screen, as the window manager may have put it.
  sheet->show();
  sheet->adjustSize();
  sheet->move(screen.left(), screen.center().y());
  selectRow(1);
  const int closed = sheet->height();
  ASSERT_GT(closed + dial->viewDialBrowse_->sizeHint().height(), screen.height()) << "the screen holds the whole view";
  ASSERT_TRUE(dial->m_browseProfileBtn->isEnabled());
  dial->m_browseProfileBtn->click(); // Details
  EXPECT_TRUE(dial->viewDialBrowse_->isVisibleTo(sheet));
  EXPECT_EQ(dial->browseForm_.apn->text(), QStringLiteral("home.apn")) << "the view shows the selected profile";
  EXPECT_TRUE(screen.contains(sheet->frameGeometry())) << "moved up, inside the screen";
  EXPECT_GT(sheet->height(), closed);
  EXPECT_GE(sheet->width(), dial->viewDialBrowse_->minimumSizeHint().width()) << "no field is cut at the right";
  dial->m_browseProfileBtn->click();
  EXPECT_FALSE(dial->viewDialBrowse_->isVisibleTo(sheet));
  EXPECT_EQ(sheet->height(), closed);
  sheet->hide();
}

TEST_F(ConnectionProfileEditor, WordingOfTheAuthenticationGroups) {
  set(QStringLiteral("Internet"), QStringLiteral("HavePPPAuthNone"), true);
  wake();
  EXPECT_EQ(dial->editForm_.authMode->numberOfRows(), 3);
  EXPECT_EQ(dial->browseForm_.authMode->cellAtRow(0, 0)->text(), QStringLiteral("NONE"));
}

TEST_F(ConnectionProfileEditor, DeletingBeforeTheCurrentKeepsIt) {
  set({}, QStringLiteral("ProfileID"), 2); // "New1"
  wake();
  ScriptedAnswers answers({1});
  selectRow(1);
  dial->m_DelAPNInfoBtn->setEnabled(true);
  dial->m_DelAPNInfoBtn->click();
  EXPECT_EQ(names(fileProfiles()), (QStringList{"Internet", "New1", "New3"}));
  EXPECT_EQ(setting(QStringLiteral("ProfileID")).toInt(), 1);
  EXPECT_EQ(dial->m_DialConfigList->currentText(), QStringLiteral("New1"));
  EXPECT_EQ(dial->m_TelephoneNumber->text(), QStringLiteral("*99#"));
}

TEST_F(ConnectionProfileEditor, OperatorLayoutsPlaceControlsInSkinPoints) {
  wake();
  dial->setWCDMAConfigHidden(true);
  EXPECT_TRUE(dial->editForm_.apn->isHidden());
  EXPECT_TRUE(dial->browseForm_.captions.apn->isHidden());
  EXPECT_FALSE(dial->eTopDivideLine->isHidden());
  EXPECT_EQ(CocoaFrame::frame(dial->editForm_.captions.authMode), QRectF(20, 150, 230, 17));
  // The browse view follows the same layout; with the fields shown it has a place of its own.
  EXPECT_TRUE(dial->browseForm_.preferredDns->isHidden());
  EXPECT_EQ(CocoaFrame::frame(dial->browseForm_.captions.authMode), QRectF(20, 150, 230, 17));
  EXPECT_EQ(CocoaFrame::frame(dial->browseForm_.authMode).left(), 20);
  dial->setWCDMAConfigHidden(false);
  EXPECT_FALSE(dial->editForm_.apn->isHidden());
  EXPECT_EQ(CocoaFrame::frame(dial->editForm_.captions.authMode), QRectF(301, 89, 169, 17));
  EXPECT_EQ(CocoaFrame::frame(dial->editForm_.authMode).left(), 302); // a radio group keeps the size its cells need
  EXPECT_FALSE(dial->browseForm_.preferredDns->isHidden());
  EXPECT_EQ(CocoaFrame::frame(dial->browseForm_.captions.authMode), QRectF(294, 50, 169, 17));
  EXPECT_EQ(CocoaFrame::frame(dial->browseForm_.authMode).left(), 295);

  // The Internet page's layouts place the profile's controls: the operator's layout only shows
  // the chosen profile's note, or hides it, and leaves the controls where the layouts put them.
  set(QStringLiteral("Internet"), QStringLiteral("ChangePosForProfile"), true);
  const QPoint before = dial->m_DialConfigList->pos();
  dial->dialConfigListSelectItemAtIndex(2);
  dial->changeControlsPosForProfile();
  EXPECT_FALSE(dial->APNNotsForZIZ_->isHidden());
  EXPECT_EQ(dial->APNNotsForZIZ_->text(), Map_Name_Item_of_IndexString(QStringLiteral("Detail Service HyperActive")));
  EXPECT_EQ(dial->m_DialConfigList->pos(), before);
  dial->dialConfigListSelectItemAtIndex(4);
  dial->changeControlsPosForProfile();
  EXPECT_TRUE(dial->APNNotsForZIZ_->isHidden());
  EXPECT_EQ(dial->m_DialConfigList->pos(), before);
}

// Esc or the edit sheet's close button over typed changes asks whether to save them, as the quit
// does; the Cancel button, or Esc with nothing typed, lets the sheet go without a question.
TEST_F(ConnectionProfileEditor, EscOverTypedChangesAsksBeforeTheyGo) {
  struct Case {
    const char *what;
    QList<int> answers; // the sheet's, then the question's, in turn
    bool typed;
    int questions;
    const char *saved; // the profile's name in the file afterwards
  };
  const int esc = ModalQuestions::kEscapeKey;
  const Case cases[] = {
      {"Esc, Save", {esc, 1}, true, 1, "Office"},
      {"Esc, Discard", {esc, 0}, true, 1, "Home"},
      {"Esc, Cancel, then OK", {esc, ThreeWayQuestion::kThirdAnswer, 1}, true, 1, "Office"},
      {"Esc, Esc on the question, then Esc, Discard", {esc, esc, esc, 0}, true, 2, "Home"},
      {"Esc with nothing typed", {esc}, false, 0, "Home"},
      {"the Cancel button", {0}, true, 0, "Home"},
  };
  wake();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Plist::writeFile(DialConfigFile::path(), initialProfiles());
    dial->loadDialConfig();
    dial->reloadTable();
    selectRow(1);
    int next = 0, questions = 0;
    QString questionText;
    ScriptedAnswers answers([&](const ModalQuestion &q) {
      if (q.kind == QLatin1String("profileEditWin") && c.typed && next == 0)
        dial->editForm_.provider->setText(QStringLiteral("Office"));
      if (q.kind != QLatin1String("profileEditWin")) {
        ++questions;
        questionText = q.message;
      }
      return c.answers.value(next++, 0);
    });
    dial->editDialConfigSettings();
    EXPECT_EQ(next, c.answers.size());
    EXPECT_EQ(questions, c.questions);
    if (c.questions > 0) {
      EXPECT_TRUE(questionText.contains(QStringLiteral("Office"))) << questionText.toStdString();
    }
    EXPECT_EQ(fileProfiles().at(1).toMap().value("provider").toString(), QLatin1String(c.saved));
  }
}

// The real sheet: Esc pressed in it after typing brings the question up (here answered Discard),
// and nothing is saved.
TEST_F(ConnectionProfileEditor, TheSheetsEscKeyAsksOverTypedChanges) {
  wake();
  window.show();
  selectRow(1);
  QStringList seen;
  auto *poll = new QTimer(qApp);
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [&] {
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || (!seen.isEmpty() && seen.last() == modal->objectName() + modal->windowTitle()))
      return;
    if (modal == dial->m_profileEditWin) {
      seen << modal->objectName() + modal->windowTitle();
      dial->editForm_.provider->setText(QStringLiteral("Typed"));
      // Pressed in the field the user typed in: the key reaches the sheet from there.
      QTest::keyClick(dial->editForm_.provider, Qt::Key_Escape);
    } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
      seen << modal->objectName() + modal->windowTitle();
      for (QAbstractButton *b : box->buttons())
        if (b->text() == Map_Name_Item_of_IndexString(QStringLiteral("Discard")))
          b->click();
    }
  });
  poll->start();
  const auto stop = qScopeGuard([poll] { delete poll; });
  dial->editDialConfigSettings();
  ASSERT_EQ(seen.size(), 2) << seen.join(u'|').toStdString();
  EXPECT_EQ(fileProfiles().at(1).toMap().value("provider").toString(), QStringLiteral("Home"));
}

// "New" opens the editor on a profile still to be made: OK keeps it, Cancel or Esc leaves the
// list (and the file) as it was, with no half-made profile in it.
TEST_F(ConnectionProfileEditor, ANewProfileIsKeptOnlyByItsEditorsOK) {
  wake();
  struct Case {
    const char *what;
    int answer;
    QStringList names;
  };
  const Case cases[] = {{"Cancel", 0, {"Internet", "Home", "New1", "New3"}},
                        {"Esc", ModalQuestions::kEscapeKey, {"Internet", "Home", "New1", "New3"}},
                        {"OK", 1, {"Internet", "Home", "New1", "New3", "Mine"}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    selectRow(1);
    QStringList editing;
    ScriptedAnswers answers([&](const ModalQuestion &q) {
      if (q.kind == QLatin1String("profileEditWin")) {
        editing << dial->editForm_.provider->text();
        dial->editForm_.provider->setText(QStringLiteral("Mine"));
        dial->editForm_.apn->setText(QStringLiteral("mine.apn"));
      }
      // Esc over what was typed: the question that follows is answered Discard.
      return q.kind == QLatin1String("profileEditWin") ? c.answer : 0;
    });
    dial->AddAPNInfo();
    EXPECT_EQ(editing, QStringList{QStringLiteral("New2")}) << "the editor opens on the new profile";
    EXPECT_EQ(names(dial->dialConfigArray), c.names);
    EXPECT_EQ(names(fileProfiles()), c.names);
    EXPECT_EQ(dial->m_configListView->rowCount(), c.names.size());
  }
}

// On a low screen (or with a large font) the edit sheet asks for more height than the screen has:
// it opens within the screen, its fields scrolling, with room for its title bar above it; it
// opened at the screen's corner with the title bar above the screen.
TEST_F(ConnectionProfileEditor, TheEditSheetOpensWithinTheScreenWithItsTitleBar) {
  set(QStringLiteral("Internet"), QStringLiteral("SupportIPv6"), true);
  set(QStringLiteral("Internet"), QStringLiteral("DualPDPSettings"), true);
  const QFont normal = QApplication::font();
  QFont large = normal;
  large.setPointSizeF(normal.pointSizeF() * 2.5);
  QApplication::setFont(large);
  const auto restore = qScopeGuard([&] { QApplication::setFont(normal); });
  wake();
  window.show();
  QDialog *sheet = dial->m_profileEditWin;
  ASSERT_NE(sheet->screen(), nullptr);
  const QRect room = sheet->screen()->availableGeometry();
  selectRow(1);
  QRect placed;
  int wanted = 0;
  ScriptedAnswers answers([&](const ModalQuestion &q) {
    if (q.kind == QLatin1String("profileEditWin")) {
      placed = sheet->geometry();
      wanted = sheet->sizeHint().height();
    }
    return 0;
  });
  dial->editDialConfigSettings();
  ASSERT_GT(wanted, room.height()) << "the screen holds the whole sheet";
  EXPECT_TRUE(room.contains(placed)) << placed.top() << " " << placed.height();
  // The window system puts its frame round the sheet where it is moved to: the sheet leaves room
  // for a title bar (here, offscreen, none is drawn).
  EXPECT_LE(placed.height() + 24, room.height()) << "no room for the title bar above the sheet";
  EXPECT_GE(placed.width(), sheet->minimumSizeHint().width());
}
