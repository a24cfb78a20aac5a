/*
 * Builds the dial-profile part of the Internet page and the sheets that open from it, and stores
 * every control it makes in DialController's outlets. ProfileWindows::build makes the page's
 * profile box and hands it back for the caller to place. It then makes the profile-management
 * sheet with its read-only browse view, the edit sheet (a child of the management sheet), the
 * username and password sheet, and two OK/Cancel question sheets. makeForm fills a ProfileForm
 * twice, once for browsing and once for editing, and tells the two apart by the object-name
 * prefixes. The edit sheet needs m_dialConfigWindow as its parent, so it has to be built after the
 * management sheet.
 */
#include "ProfileWindows.h"

#include "ButtonMatrix.h"
#include "DialController.h"
#include "QELAlertPanel.h"
#include "Sheet.h"
#include "WordGlobe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Captions without an outlet of their own are worded once, when the windows are built.
using WordGlobe::word;

// Sets the object name and returns the same pointer, so that creating, naming and storing a widget
// fit in one expression.
template <typename T> T *named(T *w, const char *name) {
  w->setObjectName(QLatin1String(name));
  return w;
}

// Page-box fields and browse-view fields pass readOnly so they only show values; password fields
// hide what is typed.
QLineEdit *field(QWidget *parent, const char *name, bool password = false, bool readOnly = false) {
  auto *f = named(new QLineEdit(parent), name);
  if (password)
    f->setEchoMode(QLineEdit::Password);
  f->setReadOnly(readOnly);
  return f;
}

// Sets no text, only the right alignment that keeps a caption against its field in the next grid
// column.
QLabel *caption(QWidget *parent, const char *name) {
  auto *l = named(new QLabel(parent), name);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}

// A radio group of `rows` rows in one column, or of the given shape.
ButtonMatrix *radios(QWidget *parent, const char *name, int rows, int columns = 1, int cellWidth = 300) {
  // Makes exactly one radio cell checked from the start, then fixes the minimum size at the cells'
  // size so a layout cannot squeeze the rows.
  auto *m = named(new ButtonMatrix(parent), name);
  m->setMode(ButtonMatrix::RadioMode);
  m->setCellSize(QSize(cellWidth, 20));
  m->renewRows(rows, columns);
  // The first cell is checked only if the matrix returned one; with zero rows there is nothing to
  // check.
  if (QAbstractButton *first = m->cellAtRow(0, 0))
    first->setChecked(true);
  m->sizeToCells();
  m->setMinimumSize(m->size());
  return m;
}

// The edit sheet's fields scroll where the screen is too low for them all (the IPv6 settings
// below the IPv4 ones are taller than a 768-pixel screen): the sheet can shrink to the screen with
// OK and Cancel in reach, and opens at its full size where there is room.
class FieldsScroll : public QScrollArea {
public:
  using QScrollArea::QScrollArea;
  // The full size of the fields plus the frame and scroll bar, so that where there is room the
  // sheet opens with no scrolling.
  QSize sizeHint() const override {
    if (!widget())
      return QScrollArea::sizeHint();
    return widget()->sizeHint() + chrome();
  }
  // When there is no inner widget yet, the plain scroll area's hint applies.
  QSize minimumSizeHint() const override {
    if (!widget())
      return QScrollArea::minimumSizeHint();
    // As wide as the fields ask for (no sideways scrolling, nothing cut), as low as a few rows.
    const QSize fields = widget()->minimumSizeHint();
    // Takes the largest of the three widths so the fields are never cut at the side. The height is
    // capped at 160: fields with a minimum height of 500 ask for 160 plus chrome, and fields
    // needing 100 ask for 100.
    const int width = std::max({fields.width(), widget()->sizeHint().width(), widget()->minimumWidth()});
    return QSize(width, std::min(fields.height(), 160)) + chrome();
  }

protected:
  // The fields change their size after the sheet is built (the IPv6 box shows with the modem's
  // support): the sheet's layout is told, so that it never keeps the narrower size.
  bool eventFilter(QObject *watched, QEvent *event) override {
    // A LayoutRequest on the inner widget means its hints have changed. updateGeometry makes the
    // sheet's layout read this area's hints again.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
      updateGeometry();
    // Passing the event on keeps QScrollArea's own handling, which resizes the inner widget.
    return QScrollArea::eventFilter(watched, event);
  }

private:
  // Room taken by the frame and a vertical bar. With a 1-pixel frame and a 16-pixel bar this is 18
  // wide and 2 high. Both callers set NoFrame, so there it adds only the bar's width.
  QSize chrome() const {
    const int frame = 2 * frameWidth();
    return QSize(frame + verticalScrollBar()->sizeHint().width(), frame);
  }
};

// A sunken horizontal rule that divides sections of the sheets.
QFrame *line(QWidget *parent, const char *name) {
  auto *f = named(new QFrame(parent), name);
  f->setFrameShape(QFrame::HLine);
  f->setFrameShadow(QFrame::Sunken);
  return f;
}

// Builds one profile's controls into `f`: the browse view's ("Config_", "m_b") or the edit sheet's
// ("EditConfig_", "m_e").
void makeForm(ProfileForm &f, QWidget *parent, QVBoxLayout *into, bool browse) {
  // Two grid columns: captions in column 0, controls in column 1. r counts the rows, so the order
  // of the calls below is the on-screen order. For example, stem "Username" becomes control
  // "m_bUsername" in browse mode and "m_eUsername" in edit mode.
  auto *grid = new QGridLayout;
  int r = 0;
  const auto row = [&](QLabel *label, QWidget *w) {
    grid->addWidget(label, r, 0);
    grid->addWidget(w, r++, 1);
  };
  // Check boxes and radio groups go in column 1 only, which lines them up under the fields.
  const auto wide = [&](QWidget *w) { grid->addWidget(w, r++, 1); };
  const auto captionNamed = [&](const char *stem) {
    return caption(parent, QByteArray(browse ? "Config_" : "EditConfig_").append(stem).constData());
  };
  const auto control = [&](const char *stem) { return QByteArray(browse ? "m_b" : "m_e").append(stem); };
  const auto labelled = [&](QPointer<QLabel> &label, QPointer<QLineEdit> &edit, const char *captionStem,
                            const char *stem, bool secret = false) {
    label = captionNamed(captionStem);
    // In browse mode the field is made read-only, so the browse view cannot change a profile.
    edit = field(parent, control(stem).constData(), secret, browse);
    row(label, edit);
  };
  const auto modes = [&](const char *stem) {
    ButtonMatrix *m = radios(parent, control(stem).constData(), 2);
    wide(m);
    return m;
  };
  ProfileForm::Captions &c = f.captions;
  labelled(c.profile, f.provider, "Profile", "ProviderForConfig");
  labelled(c.telNumber, f.telNumber, "TelNumber", "TelephoneNumber");
  f.saveUserInfo = named(new QCheckBox(parent), control("IsSaveUserInfo").constData());
  wide(f.saveUserInfo);
  labelled(c.userName, f.username, "UserName", "Username");
  labelled(c.password, f.password, "Password", "Password", true);
  // These two names and the PDP-type group's name do not follow the prefix scheme; they are given
  // whole.
  f.askUsername = named(new QCheckBox(parent), browse ? "bAskUernameCheck_" : "eAskUernameCheck_");
  wide(f.askUsername);
  f.obtainApn = modes("IsAutoObtainAPN");
  labelled(c.apn, f.apn, "APN", "APN");
  f.obtainPdp = modes("IsAutoObtainPDP");
  labelled(c.address, f.pdpAddress, "Address", "PDPAddress");
  f.obtainDns = modes("IsAutoObtainDNS");
  labelled(c.preferredDns, f.preferredDns, "PreferredDNS", "PreferredDNS");
  labelled(c.alternateDns, f.alternateDns, "AlternateDNS", "AlternateDNS");
  c.authMode = captionNamed("AuthMode");
  f.authMode = radios(parent, control("AuthMode").constData(), 2, 1, 120);
  row(c.authMode, f.authMode);
  // The PDP-type group is two rows by two columns at 140 pixels a cell, so its four cells exist
  // for the loop below.
  f.pdpType = radios(parent, browse ? "bPDPTypeGroup_" : "ePDPTypeGroup_", 2, 2, 140);
  const char *types[] = {"IPv4", "PPP", "IPv4v6", "IPv6"}; // cells (0,0) (0,1) (1,0) (1,1)
  for (int i = 0; i < 4; ++i)
    f.pdpType->cellAtRow(i / 2, i % 2)->setText(QLatin1String(types[i]));
  wide(f.pdpType);
  // Column 1 takes the spare width; the captions stay at their own size.
  grid->setColumnStretch(1, 1);
  into->addLayout(grid);
  // The browse view only shows.
  if (browse)
    for (QWidget *w : std::initializer_list<QWidget *>{f.saveUserInfo, f.askUsername, f.obtainApn, f.obtainPdp,
                                                       f.obtainDns, f.authMode})
      w->setEnabled(false);
}

// The page's profile chooser: a list of profiles above read-only telephone, username and password
// fields for the chosen one, plus the automatic APN check box. The box is returned unplaced.
QWidget *buildPageBox(DialController *d, QWidget *window) {
  auto *box = named(new QWidget(window), "viewDialProfile");
  auto *grid = new QGridLayout(box);
  d->Net_DefaultConfiguration = caption(box, "Net_DefaultConfiguration");
  d->m_DialConfigList = named(new QComboBox(box), "m_DialConfigList");
  // Stops the profile list shrinking below 220 pixels when the page narrows.
  d->m_DialConfigList->setMinimumWidth(220);
  d->Net_TelNumber = caption(box, "Net_TelNumber");
  d->m_TelephoneNumber = field(box, "m_TelephoneNumber", false, true);
  d->Net_UserName = caption(box, "Net_UserName");
  d->m_Username = field(box, "m_Username", false, true);
  d->Net_Password = caption(box, "Net_Password");
  d->m_Password = field(box, "m_Password", true, true);
  d->btnEnableAutoAPNMatch_ = named(new QCheckBox(box), "btnEnableAutoAPNMatch_");
  grid->addWidget(d->Net_DefaultConfiguration, 0, 0);
  grid->addWidget(d->m_DialConfigList, 0, 1);
  grid->addWidget(d->Net_TelNumber, 1, 0);
  grid->addWidget(d->m_TelephoneNumber, 1, 1);
  grid->addWidget(d->Net_UserName, 2, 0);
  grid->addWidget(d->m_Username, 2, 1);
  grid->addWidget(d->Net_Password, 3, 0);
  grid->addWidget(d->m_Password, 3, 1);
  grid->addWidget(d->btnEnableAutoAPNMatch_, 4, 1);
  // The operator's note on the chosen profile (Internet/"ChangePosForProfile"); empty otherwise.
  d->APNNotsForZIZ_ = caption(box, "APNNotsForZIZ_");
  d->APNNotsForZIZ_->setWordWrap(true);
  d->APNNotsForZIZ_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter); // a note, not a caption
  // Hidden at build. Placed across both columns so a wrapped note can use the full width.
  d->APNNotsForZIZ_->hide();
  grid->addWidget(d->APNNotsForZIZ_, 5, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  return box;
}

void buildManagementSheet(DialController *d, QWidget *window) {
  // The management sheet is a profile table with a button column beside it and the hidden browse
  // view below.
  auto *sheet = named(new Sheet(window), "m_dialConfigWindow");
  auto *v = new QVBoxLayout(sheet);
  auto *top = new QHBoxLayout;
  // One column, whole-row single selection and no in-place editing, so the table is only used to
  // pick a profile.
  auto *table = named(new QTableWidget(0, 1, sheet), "m_configListView");
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->horizontalHeader()->setStretchLastSection(true);
  table->verticalHeader()->hide();
  table->setMinimumSize(260, 160);
  top->addWidget(table, 1);
  auto *buttons = new QVBoxLayout;
  d->m_browseProfileBtn = named(new QPushButton(sheet), "m_browseProfileBtn");
  d->m_editProfileBtn = named(new QPushButton(sheet), "m_editProfileBtn");
  d->m_AddAPNInfoBtn = named(new QPushButton(sheet), "m_AddAPNInfoBtn");
  d->m_DelAPNInfoBtn = named(new QPushButton(sheet), "m_DelAPNInfoBtn");
  d->m_closeBtnForConfig = named(new QPushButton(sheet), "m_closeBtnForConfig");
  // The loop sets the top-to-bottom order: Add, Edit, Delete, Browse. With autoDefault off,
  // pressing Enter does not fire whichever of these has focus.
  for (QPushButton *b : {d->m_AddAPNInfoBtn.data(), d->m_editProfileBtn.data(), d->m_DelAPNInfoBtn.data(),
                         d->m_browseProfileBtn.data()}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  // The stretch pushes Close to the bottom of the column.
  buttons->addStretch();
  buttons->addWidget(d->m_closeBtnForConfig);
  top->addLayout(buttons);
  v->addLayout(top);
  auto *browse = new QWidget(sheet);
  auto *bv = new QVBoxLayout(browse);
  bv->setContentsMargins(0, 0, 0, 0);
  d->bottomDivideLine = line(browse, "bottomDivideLine");
  bv->addWidget(d->bottomDivideLine);
  makeForm(d->browseForm_, browse, bv, true);
  // Made inside the browse widget but added to no layout, and hidden.
  d->tfBrowseApnIPv6_ = field(browse, "tfBrowseApnIPv6_", false, true);
  d->tfBrowseApnIPv6_->hide();
  // The open browse view may be taller than the screen has room for: it scrolls then.
  auto *scroll = named(new FieldsScroll(sheet), "viewDialBrowse_");
  scroll->setFrameShape(QFrame::NoFrame);
  // The browse widget follows the area's width. The horizontal bar stays off because
  // FieldsScroll's minimum width already fits the fields.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(browse);
  scroll->hide();
  // The height the sheet gains goes to the fields, not to the list above them.
  v->addWidget(scroll, 1);
  // The outlets are set last, once every child exists.
  d->m_dialConfigWindow = sheet;
  d->m_configListView = table;
  d->viewDialBrowse_ = scroll;
}

// The IPv6 settings of double-PDP devices, below the IPv4 ones (shown only with IPv6 support).
void buildIPv6Box(DialController *d, QWidget *parent, QVBoxLayout *into) {
  auto *box = named(new QGroupBox(QStringLiteral("IPv6"), parent), "boxIPv6ApnConfig");
  auto *v = new QVBoxLayout(box);
  auto *inner = named(new QTabWidget(box), "tabviewIpv6ApnConfig_");
  auto *common = new QWidget(inner);
  auto *cf = new QFormLayout(common);
  d->checkSavePasswordForIPv6_ = named(new QCheckBox(common), "checkSavePasswordForIPv6_");
  cf->addRow(d->checkSavePasswordForIPv6_);
  d->tfUsernameForIPv6_ = field(common, "tfUsernameForIPv6_");
  cf->addRow(word("UserName:"), d->tfUsernameForIPv6_);
  d->tfPasswordForIPv6_ = field(common, "tfPasswordForIPv6_", true);
  cf->addRow(word("Password:"), d->tfPasswordForIPv6_);
  d->radioObtainApnIPv6_ = radios(common, "radioObtainApnIPv6_", 2);
  cf->addRow(d->radioObtainApnIPv6_);
  d->tfApnIPv6_ = field(common, "tfApnIPv6_");
  cf->addRow(word("APN:"), d->tfApnIPv6_);
  d->radioAuthModeIPv6_ = radios(common, "radioAuthModeIPv6_", 2, 1, 120);
  cf->addRow(d->radioAuthModeIPv6_);
  // This caption is given as it stands and is not passed through word().
  d->checkSinglePdp_ = named(new QCheckBox(QStringLiteral("Single PDP"), common), "checkSinglePdp_");
  cf->addRow(d->checkSinglePdp_);
  auto *advanced = new QWidget(inner);
  auto *af = new QFormLayout(advanced);
  d->radioObtainPdpIPv6_ = radios(advanced, "radioObtainPdpIPv6_", 2);
  af->addRow(d->radioObtainPdpIPv6_);
  d->tfPdpAddrIPv6_ = field(advanced, "tfPdpAddrIPv6_");
  af->addRow(word("Address:"), d->tfPdpAddrIPv6_);
  d->radioObtainDNSIPv6_ = radios(advanced, "radioObtainDNSIPv6_", 2);
  af->addRow(d->radioObtainDNSIPv6_);
  d->labelPreDNSIPv6_ = caption(advanced, "labelPreDNSIPv6_");
  d->tfPreferDNSIPv6_ = field(advanced, "tfPreferDNSIPv6_");
  af->addRow(d->labelPreDNSIPv6_, d->tfPreferDNSIPv6_);
  d->labelAltDNSIPv6_ = caption(advanced, "labelAltDNSIPv6_");
  d->tfAltDNSIPv6_ = field(advanced, "tfAltDNSIPv6_");
  af->addRow(d->labelAltDNSIPv6_, d->tfAltDNSIPv6_);
  // The tab titles are worded once, at build time.
  inner->addTab(common, word("Common"));
  inner->addTab(advanced, word("Advanced"));
  v->addWidget(inner);
  d->tabviewIpv6ApnConfig_ = inner;
  box->hide();
  into->addWidget(box);
}

void buildEditSheet(DialController *d, QWidget *parent) {
  // The edit sheet's parent is the widget passed in; build passes the management sheet.
  auto *sheet = named(new Sheet(parent), "m_profileEditWin");
  auto *v = new QVBoxLayout(sheet);
  auto *tabs = named(new QTabWidget(sheet), "tabviewApnSettings_");
  auto *ipv4 = named(new QWidget(tabs), "viewIPv4ApnConfig");
  auto *iv = new QVBoxLayout(ipv4);
  d->eTopDivideLine = line(ipv4, "eTopDivideLine");
  iv->addWidget(d->eTopDivideLine);
  // The IPv4 page is a divider, the edit form, another divider, then the IPv6 box, so the IPv6
  // settings come last on the page.
  makeForm(d->editForm_, ipv4, iv, false);
  d->eBottomDivideLine = line(ipv4, "eBottomDivideLine");
  iv->addWidget(d->eBottomDivideLine);
  buildIPv6Box(d, ipv4, iv);
  // The tab title is given as it stands; with the bar hidden below, it never shows.
  tabs->addTab(ipv4, QStringLiteral("Common"));
  // The user never picks its page; the sheet shows its first.
  tabs->tabBar()->hide();
  // The whole tab widget scrolls, so tall IPv6 settings never push OK and Cancel off the screen.
  auto *scroll = named(new FieldsScroll(sheet), "profileEditFields");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(tabs);
  v->addWidget(scroll);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  d->m_profileEditCancelBtn = named(new QPushButton(sheet), "m_profileEditCancelBtn");
  d->m_profileEditOKBtn = named(new QPushButton(sheet), "m_profileEditOKBtn");
  d->m_profileEditCancelBtn->setAutoDefault(false);
  // OK is the default button, so Enter accepts the edit; Cancel is kept from becoming default when
  // it has focus.
  d->m_profileEditOKBtn->setDefault(true);
  buttons->addWidget(d->m_profileEditCancelBtn);
  buttons->addWidget(d->m_profileEditOKBtn);
  v->addLayout(buttons);
  d->m_profileEditWin = sheet;
  d->tabviewApnSettings_ = tabs;
}

void buildAccountSheet(DialController *d, QWidget *window) {
  // Asks for a username and password, with a check box and OK as the default button.
  auto *sheet = named(new Sheet(window), "checkUernameWin_");
  auto *grid = new QGridLayout(sheet);
  d->winUernameLabel_ = caption(sheet, "winUernameLabel_");
  d->winUernameText_ = field(sheet, "winUernameText_");
  d->winPasswordLabel_ = caption(sheet, "winPasswordLabel_");
  d->winPasswordText_ = field(sheet, "winPasswordText_", true);
  d->winAskUsernameCheck_ = named(new QCheckBox(sheet), "winAskUsernameCheck_");
  d->askWinOK_ = named(new QPushButton(sheet), "askWinOK_");
  d->askWinCancel_ = named(new QPushButton(sheet), "askWinCancel_");
  d->askWinOK_->setDefault(true);
  grid->addWidget(d->winUernameLabel_, 0, 0);
  grid->addWidget(d->winUernameText_, 0, 1);
  grid->addWidget(d->winPasswordLabel_, 1, 0);
  grid->addWidget(d->winPasswordText_, 1, 1);
  grid->addWidget(d->winAskUsernameCheck_, 2, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(d->askWinCancel_);
  buttons->addWidget(d->askWinOK_);
  grid->addLayout(buttons, 3, 0, 1, 2);
  d->checkUernameWin_ = sheet;
}

// A question window of the connect road: a text and OK / Cancel, run through the question layer.
QDialog *buildQuestionSheet(QWidget *window, const char *name, QLabel **text) {
  // The caller gets the sheet back and its text label through `text`; the label's words are not
  // set here.
  auto *sheet = named(new Sheet(window), name);
  // A question: titled as every question of the program is.
  sheet->setWindowTitle(questionTitle());
  auto *v = new QVBoxLayout(sheet);
  *text = named(new QLabel(sheet), "questionText");
  (*text)->setWordWrap(true);
  (*text)->setMinimumWidth(320);
  v->addWidget(*text);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  auto *cancel = named(new QPushButton(word("Cancel"), sheet), "btnCancel");
  auto *ok = named(new QPushButton(word("OK"), sheet), "btnOK");
  ok->setDefault(true);
  cancel->setAutoDefault(false);
  // OK accepts and Cancel rejects, so the dialog's result says which button was pressed.
  QObject::connect(ok, &QPushButton::clicked, sheet, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
  buttons->addWidget(cancel);
  buttons->addWidget(ok);
  v->addLayout(buttons);
  return sheet;
}

void buildConnectQuestions(DialController *d, QWidget *window) {
  // `text` is reused: after the second call it points at the second sheet's label.
  QLabel *text = nullptr;
  d->wndConnectWarning_ = buildQuestionSheet(window, "wndConnectWarning_", &text);
  text->setText(
      word("We remind you that before connecting you must subcribe to an Internet Pack in order to get better rates."));
  // Only this sheet's label is kept in an outlet, so its text can be set after the build.
  d->promptOfAPNWinForZIZ_ = buildQuestionSheet(window, "promptOfAPNWinForZIZ_", &text);
  d->promptOfAPNForZIZ_ = text;
}

} // namespace

namespace ProfileWindows {

// Builds in a fixed order. The edit sheet's parent is dial->m_dialConfigWindow, which
// buildManagementSheet sets, so swapping those two calls would build the edit sheet without that
// parent.
QWidget *build(DialController *dial, QWidget *window) {
  QWidget *box = buildPageBox(dial, window);
  buildManagementSheet(dial, window);
  buildEditSheet(dial, dial->m_dialConfigWindow);
  buildAccountSheet(dial, window);
  buildConnectQuestions(dial, window);
  return box;
}

} // namespace ProfileWindows
