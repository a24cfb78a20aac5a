/*
 * Builds the phonebook's contact form and commits it. One line edit is made per entry of kFields,
 * in that order, and kept as a key/edit pair in edits_; fields(), field(), the width pass and the
 * length limits all walk that list. With a controller, each edit is cut to its store's limit as
 * the user types, the PC store adds a group box, and OK goes through adduserok. Without one, the
 * limits are fixed once at construction and OK only runs fieldsAcceptable.
 */
#include "PBContactDialog.h"

#include "PBController.h"
#include "PBGroupNames.h"
#include "WordGlobe.h"

#include <QFormLayout>
#include <QPushButton>
#include <QStyle>

namespace {
// The fields: record key and the wording key of its label.
const char *const kFields[][2] = {{"username", "Name"},       {"mobilephone", "MobilePhone"},
                                  {"homephone", "HomePhone"}, {"officephone", "OfficePhone"},
                                  {"email", "EMail"},         {"remark", "Remark"}};
} // namespace

PBContactDialog::PBContactDialog(PBController *controller, const PBContactRecord &record, QWidget *parent)
    : Sheet(parent), controller_(controller) {
  // When the controller reports a "Call" module, the sheet opens without modality.
  if (controller_ && controller_->hasModuleWith(QStringLiteral("Call")))
    setWindowModality(Qt::NonModal);
  build(record);
}

PBContactDialog::PBContactDialog(const PBContactRecord &record, int nameMax, int numberMax, QWidget *parent)
    : Sheet(parent) {
  build(record);
  // Limits are applied after build, over the edits it made. The name takes nameMax, and every key
  // ending in "phone" (mobile, home, office) takes numberMax. A limit of zero or below leaves the
  // field unlimited, and e-mail is never limited here.
  for (const auto &[key, edit] : edits_) {
    if (key == PBKey::kUserName && nameMax > 0)
      edit->setMaxLength(nameMax);
    else if (key.endsWith(QLatin1String("phone")) && numberMax > 0)
      edit->setMaxLength(numberMax);
  }
}

void PBContactDialog::build(const PBContactRecord &record) {
  setObjectName(QStringLiteral("PBContactDialog"));
  // A window without a title of its own would carry the program's name, cut by the window
  // manager in a window this narrow: it says what it is for.
  const bool editing = controller_ && controller_->phonebookOperate() == kPBOperationEdit;
  setWindowTitle(Map_Name_Item_of_IndexString(editing ? QStringLiteral("PhoneBook_EditContactTitle")
                                                      : QStringLiteral("PhoneBook_NewContactTitle")));
  auto *form = new QFormLayout(this);
  // Without a controller the store counts as the PC, so no field is disabled; the remark and the
  // group box still need a controller.
  const int store = controller_ ? controller_->dialogStore() : kSaveInPC;
  const bool pc = store == kSaveInPC;
  const bool autoDetect =
      controller_ && controller_->getPhonebookSettingBoolValue(QStringLiteral("SimFieldAutoDetectionEnabled"));
  for (const auto &f : kFields) {
    const QString key = QLatin1String(f[0]);
    if (key == PBKey::kRemark &&
        !(controller_ && pc && controller_->getPhonebookSettingBoolValue(QStringLiteral("IsDisplayRemark"))))
      continue;
    auto *edit = new QLineEdit(record.value(key).toString(), this);
    edit->setObjectName(key);
    // A SIM or device-memory record has a name and a number, or the fields its store reports;
    // the memory card's files hold every field, as the PC does.
    if (!pc && store != kSaveInTCard && key != PBKey::kUserName && key != PBKey::kMobilePhone) {
      static const QHash<QString, int> bits = {
          {PBKey::kHomePhone, kFieldNumber2}, {PBKey::kOfficePhone, kFieldNumber3}, {PBKey::kEmail, kFieldEmail}};
      edit->setEnabled(autoDetect && controller_ && (controller_->contactFieldsFlag() & bits.value(key)));
      if (!edit->isEnabled())
        edit->clear();
    }
    form->addRow(Map_Name_Item_of_IndexString(QLatin1String(f[1])), edit);
    edits_.append({key, edit});
    if (controller_) {
      // textEdited fires only on the user's typing, not on setText, so writing back the cut text
      // does not re-enter this handler.
      connect(edit, &QLineEdit::textEdited, this, [this, edit, key](const QString &text) {
        const QString cut = controller_->limitTextFieldLength(key, text);
        if (cut != text)
          edit->setText(cut);
      });
    }
  }
  if (controller_ && pc) {
    group_ = new QComboBox(this);
    group_->setObjectName(QStringLiteral("usergroup"));
    // Each group's name comes from its header (row -1), shown as PBGroupNames words it.
    for (int g = 0; g < controller_->sumOfGroupInPC(); ++g)
      group_->addItem(PBGroupNames::shown(controller_->getPCUserByIndex(g, -1).value(PBKey::kGroupName).toString()));
    const int groupIndex = controller_->groupIndexWithName(record.value(PBKey::kGroupName).toString());
    // An edit whose group name is found keeps that group; a new contact, or a group name not found
    // (-1), takes the page's current group.
    group_->setCurrentIndex(controller_->phonebookOperate() == kPBOperationEdit && groupIndex >= 0
                                ? groupIndex
                                : controller_->currentGroupIndex());
    group_->setEnabled(controller_->phonebookOperate() != kPBOperationEdit);
    form->addRow(Map_Name_Item_of_IndexString(QStringLiteral("Group")), group_);
    // Connected after the first setCurrentIndex, so only the user's choice updates the
    // controller's dialog store.
    connect(group_, &QComboBox::currentIndexChanged, this,
            [this](int index) { controller_->setDialogStore(kSaveInPC, index); });
  }
  buttons_ = new QDialogButtonBox(this);
  buttons_->addButton(Map_Name_Item_of_IndexString(QStringLiteral("PhoneBook_PbUSerOKBtn")),
                      QDialogButtonBox::AcceptRole);
  buttons_->addButton(Map_Name_Item_of_IndexString(QStringLiteral("PhoneBook_PbUSerCancelBtn")),
                      QDialogButtonBox::RejectRole);
  form->addRow(buttons_);
  // Accepting goes through ok() rather than accept(), so a failed check leaves the dialog open.
  connect(buttons_, &QDialogButtonBox::accepted, this, [this] { ok(); });
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  if (!edits_.isEmpty())
    edits_.first().second->setFocus();
  openWideEnough();
}

void PBContactDialog::openWideEnough() {
  // Each field shows a whole international number or a common e-mail address, and the title
  // has its room beside the window manager's buttons (about four title-bar heights with the
  // icon).
  const QFontMetrics metrics(font());
  const int fieldWidth = metrics.horizontalAdvance(QStringLiteral("firstname.lastname@example.com"));
  for (const auto &[key, edit] : edits_)
    edit->setMinimumWidth(fieldWidth);
  // The title bar is the larger of the style's height and the font height plus 4. With a bar of
  // 24, the title needs its text width plus 120 pixels.
  const int titleBar = std::max(style()->pixelMetric(QStyle::PM_TitleBarHeight), metrics.height() + 4);
  const int titleWidth = metrics.horizontalAdvance(windowTitle()) + 5 * titleBar;
  const QSize wanted = sizeHint();
  // Only the width may grow past the size hint; the height stays the hint's.
  resize(std::max(wanted.width(), titleWidth), wanted.height());
}

QLineEdit *PBContactDialog::field(const QString &key) const {
  for (const auto &[k, edit] : edits_)
    if (k == key)
      return edit;
  return nullptr;
}

bool PBContactDialog::ok() {
  if (!controller_) {
    if (!fieldsAcceptable(fields()))
      return false;
    accept();
    return true;
  }
  QString failed;
  if (!controller_->adduserok(fields(), &failed)) {
    // adduserok names the failing field by key; a key with no edit here, or none at all, moves no
    // focus.
    if (QLineEdit *edit = field(failed))
      edit->setFocus();
    return false;
  }
  accept();
  return true;
}

// Only the shown fields are recorded, disabled ones as empty text; the group is not among them.
PBContactRecord PBContactDialog::fields() const {
  PBContactRecord f;
  for (const auto &[key, edit] : edits_)
    f.insert(key, edit->text());
  return f;
}

// Needs a non-blank name. Each number is trimmed and passed to checkAddFlag, where true means
// invalid: "12a" is refused, while an empty number passes. E-mail and the remark go unchecked.
bool PBContactDialog::fieldsAcceptable(const PBContactRecord &f) {
  if (f.value(QStringLiteral("username")).toString().trimmed().isEmpty())
    return false;
  for (const char *k : {"mobilephone", "homephone", "officephone"})
    if (PBController::checkAddFlag(f.value(QLatin1String(k)).toString().trimmed()))
      return false;
  return true;
}
