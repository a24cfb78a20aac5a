// The profile editor of DialController: the management sheet with its table and browse view,
// the edit sheet, filling and checking the fields of one profile, and which controls may change.
#include "ButtonMatrix.h"
#include "ConfigService.h"
#include "DialController.h"
#include "DialControllerFields.h"
#include "DialControllerSupport.h"
#include "ModalQuestions.h"
#include "QELAlertPanel.h"
#include "QELFormatter.h"
#include "ThreeWayQuestion.h"
#include "WindowManners.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>

using namespace dialsupport;

namespace {
void selectRow(ButtonMatrix *group, int row) {
  if (!group)
    return;
  if (QAbstractButton *cell = group->cellAtRow(row, 0))
    cell->setChecked(true);
}

QString textOf(const QLineEdit *field) {
  return field ? field->text() : QString();
}

bool checked(const QCheckBox *box) {
  return box && box->isChecked();
}

void removeFormatter(QLineEdit *field) {
  if (!field)
    return;
  for (QELFormatterBinding *b : field->findChildren<QELFormatterBinding *>(Qt::FindDirectChildrenOnly))
    delete b;
}

void giveIPAddressFormatter(QLineEdit *field) {
  removeFormatter(field);
  setFormatter(field, std::shared_ptr<const QELFormatter>(IPAddressFormatter::defaultIPAddressFormatter()));
}

// What the edit sheet answers for Esc or its window's close button, told from its Cancel button
// (0): typed changes are not dropped by a key pressed in passing without a question.
constexpr int kEditSheetEscaped = 2;
class EditSheetEscape : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject *watched, QEvent *event) override {
    auto *sheet = qobject_cast<QDialog *>(watched);
    if (!sheet || !sheet->isVisible())
      return false;
    const bool esc = event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
                     static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier;
    // The window's close button (a close the window system asks for); the program's own closes
    // (a quit cancelling its sheets) stay what they are.
    const bool closeButton = event->type() == QEvent::Close && event->spontaneous();
    if (!esc && !closeButton)
      return false;
    sheet->done(kEditSheetEscaped);
    event->accept();
    return true;
  }
};
// The frame the window system puts round `window`. Before it has told (a window not shown yet, or
// just shown) Qt reports none: then the style's title bar and borders stand in for it, so that a
// window placed from its size never has its title bar above the screen.
QMargins frameOf(const QWidget *window) {
  const QRect outer = window->frameGeometry(), inner = window->geometry();
  const QMargins told(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                      outer.bottom() - inner.bottom());
  if (told.top() > 0 || (window->windowFlags() & Qt::FramelessWindowHint))
    return told;
  const int title = std::max(24, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window));
  return {4, title + 4, 4, 4};
}

// A sheet as large as it asks to be, within the screen its owner is on (its fields scroll
// beyond), centred over its owner and inside that screen, its frame included.
void fitOverOwner(QWidget *sheet, const QWidget *owner) {
  const QScreen *screen = owner ? owner->screen() : sheet->screen();
  if (!screen)
    return;
  const QRect room = screen->availableGeometry();
  const QMargins frame = frameOf(sheet);
  const QSize wanted = sheet->testAttribute(Qt::WA_Resized) ? sheet->size() : sheet->sizeHint();
  const QSize size =
      wanted.expandedTo(sheet->minimumSizeHint()).boundedTo(room.size().shrunkBy(frame)).expandedTo(QSize(1, 1));
  sheet->resize(size);
  QRect outer(QPoint(0, 0), size.grownBy(frame));
  const bool ownerShown = owner && owner->isVisible();
  outer.moveCenter(ownerShown ? owner->frameGeometry().center() : room.center());
  // A top-level window's move places its frame.
  sheet->move(WindowManners::keptInside(outer, room).topLeft());
}

void watchEscape(QDialog *sheet) {
  // Marked on the sheet: a class without its own meta-object cannot be looked for among children.
  if (!sheet || sheet->property("escapeWatched").toBool())
    return;
  sheet->setProperty("escapeWatched", true);
  sheet->installEventFilter(new EditSheetEscape(sheet));
}
} // namespace

QString DialController::createNewProvider() const {
  const QString format = word(QStringLiteral("New%d"));
  for (int n = 1;; ++n) {
    QString name = format;
    name.replace(QLatin1String("%d"), QString::number(n));
    bool used = false;
    for (const QVariant &entry : dialConfigArray)
      if (entry.toMap().value(QStringLiteral("provider")).toString() == name)
        used = true;
    if (!used || n > dialConfigArray.size() + 1)
      return name;
  }
}

QString DialController::createDialNumber() const {
  const QVariantMap &settings = const_cast<DialController *>(this)->settingDict();
  return switchOn(settings, kInternet, QStringLiteral("AddNewAPNWithDefaultTelNum")) ? QStringLiteral("*99#")
                                                                                     : QStringLiteral("");
}

QString DialController::getApnProviderNameWith(const QVariantMap &profile) const {
  const QVariant v = profile.value(QStringLiteral("provider"));
  if (v.typeId() != QMetaType::QString)
    return QStringLiteral("");
  const QVariantMap &settings = const_cast<DialController *>(this)->settingDict();
  if (switchOn(settings, QString(), QStringLiteral("NotChangeProviderWording")))
    return v.toString();
  return word(v.toString());
}

void DialController::setdialControls(QWidget *control, const QVariantMap &profile, const QString &key) {
  if (!control || key.isEmpty())
    return;
  if (auto *field = qobject_cast<QLineEdit *>(control)) {
    field->setText(getSafeDialStrParas(profile, key).toString());
  } else if (auto *group = qobject_cast<ButtonMatrix *>(control)) {
    selectRow(group, getSafeDialNumParas(profile, key).toInt());
  } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
    button->setChecked(getSafeDialNumParas(profile, key).toInt() != 0);
  }
}

void DialController::setFormValue(ProfileForm &form, const QVariantMap &profile) {
  if (form.provider)
    form.provider->setText(getApnProviderNameWith(profile));
  // Each control and the profile key it shows.
  const std::pair<QWidget *, const char *> controls[] = {{form.telNumber, "telNumber"},
                                                         {form.saveUserInfo, "saveUsernameFlag"},
                                                         {form.askUsername, "askUsernameFlag"},
                                                         {form.username, "accountName"},
                                                         {form.password, "password"},
                                                         {form.obtainApn, "apnFlag"},
                                                         {form.apn, "apnName"},
                                                         {form.obtainDns, "dnsFlag"},
                                                         {form.preferredDns, "preDns"},
                                                         {form.alternateDns, "altDns"},
                                                         {form.obtainPdp, "pdpFlag"},
                                                         {form.pdpAddress, "pdpAddress"},
                                                         {form.authMode, "pppFlag"}};
  for (const auto &[control, key] : controls)
    setdialControls(control, profile, QLatin1String(key));
  displayPDPAt(form.pdpType, getSafeDialNumParas(profile, QStringLiteral("pdpType")).toInt());
}

void DialController::setBrowseWinValue(const QVariantMap &profile) {
  setFormValue(browseForm_, profile);
  setdialControls(tfBrowseApnIPv6_, profile, QStringLiteral("IPv6ApnName"));
}

void DialController::setEditWinValue(const QVariantMap &profile) {
  setFormValue(editForm_, profile);
  setAPNEditWinControlsStatus();
  displyEditDialParamsForIPv6(profile);
}

void DialController::clearForm(ProfileForm &form) {
  for (QLineEdit *f : {form.provider.data(), form.telNumber.data(), form.username.data(), form.password.data(),
                       form.apn.data(), form.pdpAddress.data(), form.preferredDns.data(), form.alternateDns.data()})
    if (f)
      f->clear();
  for (ButtonMatrix *g : {form.obtainApn.data(), form.obtainPdp.data(), form.obtainDns.data(), form.authMode.data()})
    selectRow(g, 0);
}

void DialController::toggleBrowserView(QObject *) {
  if (!viewDialBrowse_)
    return;
  browseViewOpen_ = !browseViewOpen_;
  const int height = viewDialBrowse_->sizeHint().height();
  // Taken before showing the view lets the layout enforce the sheet's new minimum on it.
  const QSize size = m_dialConfigWindow ? m_dialConfigWindow->size() : QSize();
  const QSize frame = m_dialConfigWindow ? size.grownBy(frameOf(m_dialConfigWindow)) - size : QSize();
  viewDialBrowse_->setVisible(browseViewOpen_);
  if (!m_dialConfigWindow)
    return;
  // The sheet's size limits follow the view's shown or hidden state now, not at the next event.
  viewDialBrowse_->updateGeometry();
  if (QLayout *layout = m_dialConfigWindow->layout()) {
    layout->invalidate();
    layout->activate();
  }
  if (!browseViewOpen_) {
    m_dialConfigWindow->resize(size.width(), heightWithoutBrowse_ > 0 ? heightWithoutBrowse_ : size.height() - height);
    return;
  }
  heightWithoutBrowse_ = size.height();
  // As wide as the browse view's fields ask for, and never past the screen's edge: the view
  // scrolls instead, and the sheet moves up when the longer sheet would run off the bottom.
  QSize grown(std::max(size.width(), m_dialConfigWindow->sizeHint().width()), size.height() + height);
  const QScreen *screen = m_dialConfigWindow->screen();
  if (!screen) {
    m_dialConfigWindow->resize(grown);
    return;
  }
  const QRect room = screen->availableGeometry();
  grown = grown.boundedTo(room.size() - frame).expandedTo(size);
  // Placed from the size asked for: the window system may report the new size (and its frame)
  // only later.
  const QRect placed(m_dialConfigWindow->geometry().topLeft() -
                         QPoint(frameOf(m_dialConfigWindow).left(), frameOf(m_dialConfigWindow).top()),
                     grown + frame);
  m_dialConfigWindow->resize(grown);
  if (m_dialConfigWindow->isVisible())
    m_dialConfigWindow->move(WindowManners::keptInside(placed, room).topLeft());
}

int DialController::runProfileSheet(QDialog *sheet, const QString &kind) {
  if (!sheet)
    return 0;
  ModalQuestion question;
  question.kind = kind;
  question.title = sheet->windowTitle();
  question.defaultButton = word(QStringLiteral("OK"));
  question.alternateButton = word(QStringLiteral("Cancel"));
  return ModalQuestions::runDialog(sheet, question);
}

void DialController::popUpDialConfigWindow() {
  reloadTable();
  if (browseViewOpen_)
    toggleBrowserView();
  setDynamicControllersEnabledByKey(QStringLiteral("DrawerItems"), false);
  postTableSelectionChanged();
  runProfileSheet(m_dialConfigWindow, QStringLiteral("dialConfigWindow"));
  closeDialConfigSettings();
}

void DialController::closeDialConfigSettings(QObject *sender) {
  if (sender && m_dialConfigWindow && m_dialConfigWindow->isVisible()) {
    // The close button ends the sheet; the rest runs once it has ended.
    m_dialConfigWindow->done(QDialog::Accepted);
    return;
  }
  setDynamicControllersEnabledByKey(QStringLiteral("DrawerItems"), true);
  saveDialConfigFile();
  reloadComboBox();
  int current = readCurrentProfile();
  if (current >= dialConfigArray.size() && !dialConfigArray.isEmpty()) {
    current = int(dialConfigArray.size()) - 1;
    writeCurrentProfile(current);
  }
  dialConfigListSelectItemAtIndex(current + 1);
  // The current profile may have been edited, or deleted for another: the modem dials with what
  // the page shows, so what it holds is sent again when that differs.
  if (dialParamsSent_ > 0 && current >= 0 && current < dialConfigArray.size() &&
      dialParamsFor(current) != lastDialParams_)
    setCurrentProfile();
}

void DialController::editDialConfigSettings(QObject *) {
  const int row = selectedTableRow();
  if (row < 0 || row >= dialConfigArray.size())
    return;
  setEditWinValue(profileAt(row));
  if (browseViewOpen_)
    toggleBrowserView();
  forbiddenOperateIpv6Apn();
  editAccepted_ = false;
  editOpenedOn_ = editSheetValues();
  if (!m_profileEditWin)
    return;
  watchEscape(m_profileEditWin);
  // On a low screen the sheet opened larger than the screen, at its corner with its title bar
  // above it: it is kept within the screen, over the list it edits.
  fitOverOwner(m_profileEditWin, m_dialConfigWindow && m_dialConfigWindow->isVisible()
                                     ? static_cast<QWidget *>(m_dialConfigWindow)
                                     : WindowManners::mainWindow());
  ModalQuestion question;
  question.kind = QStringLiteral("profileEditWin");
  question.title = m_profileEditWin->windowTitle();
  question.defaultButton = word(QStringLiteral("OK"));
  question.alternateButton = word(QStringLiteral("Cancel"));
  question.escapeAnswer = kEditSheetEscaped;
  // Invalid input never closes the sheet: a scripted OK that fails the check asks again.
  for (int round = 0; round < 50 && !editAccepted_; ++round) {
    bool removed = false;
    const int answer = ModalQuestions::runDialog(m_profileEditWin, question, &removed);
    if (editAccepted_ || removed)
      break;
    if (answer == ModalQuestions::kDefaultAnswer) {
      editWindowOK();
      continue;
    }
    // The Cancel button lets go of what was typed; Esc and the close button ask first, as the
    // quit does.
    if (answer != kEditSheetEscaped || editSheetValues() == editOpenedOn_)
      break;
    const int keep = ThreeWayQuestion::ask(
        word(QStringLiteral("Confirm")),
        word(QStringLiteral(
                 "The changes to the profile \"%1\" have not been saved. Save them before closing the editor?"))
            .arg(textOf(editForm_.provider)),
        word(QStringLiteral("Save")), word(QStringLiteral("Discard")), word(QStringLiteral("Cancel")));
    if (keep == ModalQuestions::kDefaultAnswer)
      editWindowOK(); // what the check refuses is said, and the sheet comes back to be mended
    else if (keep == ModalQuestions::kAlternateAnswer)
      break;
    // Cancel: back to the sheet, with what was typed.
  }
}

void DialController::browseDialConfigSettings(QObject *) {
  toggleBrowserView();
}

void DialController::editWindowOK(QObject *) {
  if (!checkDialConfigIsValid())
    return;
  saveCurrentDialConfig();
  editAccepted_ = true;
  if (m_profileEditWin && m_profileEditWin->isVisible())
    m_profileEditWin->done(QDialog::Accepted);
}

QStringList DialController::editSheetValues() const {
  QStringList values;
  if (!m_profileEditWin)
    return values;
  for (const QLineEdit *field : m_profileEditWin->findChildren<QLineEdit *>())
    values << field->text();
  for (const QAbstractButton *button : m_profileEditWin->findChildren<QAbstractButton *>())
    if (button->isCheckable())
      values << QLatin1String(button->isChecked() ? "1" : "0");
  return values;
}

bool DialController::settleProfileEditBeforeQuit() {
  if (!m_profileEditWin || !m_profileEditWin->isVisible() || editSheetValues() == editOpenedOn_)
    return true;
  // As the message editor does: what was typed is saved, let go, or the quit given up; never
  // dropped by the quit's Cancel of every open sheet.
  const int answer = ThreeWayQuestion::ask(
      word(QStringLiteral("Confirm")),
      word(QStringLiteral("The changes to the profile \"%1\" have not been saved. Save them before quitting?"))
          .arg(textOf(editForm_.provider)),
      word(QStringLiteral("Save")), word(QStringLiteral("Discard")), word(QStringLiteral("Cancel")));
  if (answer == ThreeWayQuestion::kThirdAnswer)
    return false;
  if (answer != ModalQuestions::kDefaultAnswer)
    return true;
  // What the check refuses is said by it, and the sheet stays for the user to mend.
  editWindowOK();
  if (!editAccepted_)
    return false;
  // On disk before the quit goes on: the management sheet's own save comes only as it unwinds.
  saveDialConfigFile();
  return true;
}

void DialController::editWindowCancel(QObject *) {
  if (m_profileEditWin && m_profileEditWin->isVisible())
    m_profileEditWin->done(QDialog::Rejected);
}

void DialController::runWarningPanel(const QString &messageKey) {
  NSRunAlertPanelExt(word(QStringLiteral("Warning")), word(messageKey), word(QStringLiteral("OK")), QString());
}

bool DialController::checkProviderIsValid(const QString &name) {
  if (name.isEmpty() || name.startsWith(QLatin1Char(' ')) || name.endsWith(QLatin1Char(' '))) {
    runWarningPanel(QStringLiteral("Invalid Profile!"));
    return false;
  }
  const int selected = selectedTableRow();
  for (int i = 0; i < dialConfigArray.size(); ++i) {
    if (i == selected)
      continue;
    const QVariantMap p = profileAt(i);
    if (p.value(QStringLiteral("provider")).toString() == name || getApnProviderNameWith(p) == name) {
      runWarningPanel(QStringLiteral("Name already exists, please rename!"));
      return false;
    }
  }
  return true;
}

bool DialController::checkAPNIsValid(const QString &apn) {
  if (apn.startsWith(QLatin1Char('-')) || apn.endsWith(QLatin1Char('-')) ||
      (apn.isEmpty() && selectedRow(editForm_.obtainApn) == 1)) {
    runWarningPanel(QStringLiteral("Invalid APN!"));
    return false;
  }
  return true;
}

bool DialController::checkDialConfigIsValid() {
  if (!checkProviderIsValid(textOf(editForm_.provider)))
    return false;
  if (getPDPType(editForm_.pdpType) != 2 && !checkAPNIsValid(textOf(editForm_.apn)))
    return false;
  const struct {
    QLineEdit *field;
    const char *message;
  } addresses[] = {{editForm_.preferredDns, "Invalid Preferred DNS!"},
                   {editForm_.alternateDns, "Invalid Alternate DNS!"},
                   {editForm_.pdpAddress, "Invalid PDP Address!"}};
  for (const auto &a : addresses) {
    if (textOf(a.field) == QLatin1String("0.0.0.0")) {
      runWarningPanel(QLatin1String(a.message));
      return false;
    }
  }
  return true;
}

void DialController::saveCurrentDialConfig() {
  const int row = selectedTableRow();
  if (row < 0 || row >= dialConfigArray.size())
    return;
  QVariantMap profile = dialConfigArray.at(row).toMap();
  const QString oldName = profile.value(QStringLiteral("provider")).toString();
  const QString name = textOf(editForm_.provider);
  // A preset shown through its wording keeps its key unless the user renamed it.
  if (name != getApnProviderNameWith(profile) || oldName.isEmpty())
    profile.insert(QStringLiteral("provider"), name);
  profile.insert(QStringLiteral("telNumber"), textOf(editForm_.telNumber));
  profile.insert(QStringLiteral("accountName"), textOf(editForm_.username));
  profile.insert(QStringLiteral("password"), textOf(editForm_.password));
  profile.insert(QStringLiteral("apnName"), textOf(editForm_.apn));
  profile.insert(QStringLiteral("pdpAddress"), textOf(editForm_.pdpAddress));
  profile.insert(QStringLiteral("preDns"), textOf(editForm_.preferredDns));
  profile.insert(QStringLiteral("altDns"), textOf(editForm_.alternateDns));
  profile.insert(QStringLiteral("saveUsernameFlag"), checked(editForm_.saveUserInfo) ? 1 : 0);
  profile.insert(QStringLiteral("apnFlag"), selectedRow(editForm_.obtainApn));
  profile.insert(QStringLiteral("pdpFlag"), selectedRow(editForm_.obtainPdp));
  profile.insert(QStringLiteral("dnsFlag"), selectedRow(editForm_.obtainDns));
  profile.insert(QStringLiteral("pppFlag"), selectedRow(editForm_.authMode));
  profile.insert(QStringLiteral("pdpType"), getPDPType(editForm_.pdpType));
  if (editForm_.askUsername && !editForm_.askUsername->isHidden())
    profile.insert(QStringLiteral("askUsernameFlag"), checked(editForm_.askUsername) ? 1 : 0);
  dialConfigArray[row] = profile;
  saveDialConfigForIPv6();
  saveDialConfigFile();
  reloadTable();
  postTableSelectionChanged();
  reloadComboBox();
  // The profile on the Internet page may be the one just edited.
  if (row == m_IndexOfComboBoxSelectionNow - 1)
    displayAPNInfo();
}

// ---- obtain modes ----

void DialController::saveAPNPassword(QObject *) {
  const bool on = checked(editForm_.saveUserInfo);
  emptyAndEnable(editForm_.username, on);
  emptyAndEnable(editForm_.password, on);
}

void DialController::selectObtainAPNType(QObject *) {
  emptyAndEnable(editForm_.apn, selectedRow(editForm_.obtainApn) != 0);
  selectObtainAPNTypeIPv6(editForm_.obtainApn);
}

void DialController::selectObtainPDPType(QObject *) {
  if (!editForm_.pdpAddress)
    return;
  if (selectedRow(editForm_.obtainPdp) == 0) {
    removeFormatter(editForm_.pdpAddress);
    emptyAndEnable(editForm_.pdpAddress, false);
    return;
  }
  editForm_.pdpAddress->setEnabled(true);
  if (editForm_.pdpAddress->text().isEmpty())
    giveIPAddressFormatter(editForm_.pdpAddress);
}

void DialController::selectObtainDNSType(QObject *) {
  QLineEdit *fields[] = {editForm_.preferredDns, editForm_.alternateDns};
  if (selectedRow(editForm_.obtainDns) == 0) {
    for (QLineEdit *f : fields) {
      if (f)
        removeFormatter(f);
      emptyAndEnable(f, false);
    }
    return;
  }
  const bool bothEmpty = textOf(editForm_.preferredDns).isEmpty() && textOf(editForm_.alternateDns).isEmpty();
  for (QLineEdit *f : fields) {
    if (!f)
      continue;
    f->setEnabled(true);
    if (bothEmpty)
      giveIPAddressFormatter(f);
  }
}

// ---- which controls may change ----

void DialController::setEidtStatusAtRow(int row) {
  if (row < 0) {
    enable(m_editProfileBtn, false);
    enable(m_DelAPNInfoBtn, false);
    enable(m_browseProfileBtn, false);
  } else if (row < readDefaultProfileNum()) {
    if (!switchOn(settingDict(), QString(), QStringLiteral("AddDefaultEdit"))) {
      enable(m_editProfileBtn, false);
      enable(m_DelAPNInfoBtn, false);
      enable(m_browseProfileBtn, true);
      setUsernameAndPasswordEditable(row);
    } else {
      enable(m_editProfileBtn, true);
      enable(m_DelAPNInfoBtn, false);
    }
  } else {
    enable(m_editProfileBtn, true);
    enable(m_DelAPNInfoBtn, true);
  }
  if (row >= 0)
    enable(m_browseProfileBtn, true);
  setBtnStausForZUDE(row);
}

void DialController::setFormControlsStatus(ProfileForm &form, bool on) {
  for (QWidget *w :
       std::initializer_list<QWidget *>{form.provider, form.telNumber, form.saveUserInfo, form.username, form.password,
                                        form.obtainApn, form.apn, form.obtainPdp, form.pdpAddress, form.obtainDns,
                                        form.preferredDns, form.alternateDns, form.authMode, form.askUsername})
    enable(w, on);
}

void DialController::setAPNEditWinControlsStatus() {
  if (!checkProviderIsEditable(selectedTableRow())) {
    setFormControlsStatus(editForm_, true);
    saveAPNPassword();
    selectObtainAPNType();
    selectObtainPDPType();
    selectObtainDNSType();
    return;
  }
  setFormControlsStatus(editForm_, false);
  for (QWidget *w : std::initializer_list<QWidget *>{editForm_.username, editForm_.password, editForm_.saveUserInfo,
                                                     editForm_.askUsername})
    enable(w, true);
  setAPNEditWinControlsStatusWithConfig();
}

void DialController::setAPNEditWinControlsStatusWithConfig() {
  if (!switchOn(settingDict(), kInternet, QStringLiteral("apnNameAndAuthModemForConfigEnable")))
    return;
  setFormControlsStatus(editForm_, true);
  for (QWidget *w : std::initializer_list<QWidget *>{editForm_.provider, editForm_.telNumber, editForm_.saveUserInfo,
                                                     editForm_.username, editForm_.password})
    enable(w, false);
}

void DialController::forbiddenOperateIpv6Apn() {
  ConfigService *config = ConfigService::sharedConfigService();
  if (!config || !config->forbiddenIpv6ApnWhileChooseRas() || !editForm_.pdpType ||
      editForm_.pdpType->numberOfRows() != 1 || editForm_.pdpType->numberOfColumns() != 3)
    return;
  const bool dialUp = readConnectType() == kDialUp;
  for (int column : {1, 2})
    if (QAbstractButton *cell = editForm_.pdpType->cellAtRow(0, column))
      cell->setEnabled(!dialUp);
}
