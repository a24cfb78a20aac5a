// The widgets of the Network, Call, Browser and FavoriteLinks pages, with their sheets.
#include "ButtonMatrix.h"
#include "ConfigService.h"
#include "NetListModel.h"
#include "SettingController.h"
#include "SettingPages.h"
#include "Sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace SettingPages {

namespace {
// Gives the page a vertical layout that keeps its items packed at the top rather than spread over
// the page's height. The constructor installs the layout on the page, so callers only add to it.
QVBoxLayout *pageColumn(QWidget *page) {
  auto *layout = new QVBoxLayout(page);
  layout->setAlignment(Qt::AlignTop);
  return layout;
}

// Builds a group box the way `worded` builds a control: it gets an object name and a wording key,
// so the frame's title follows the language just as labels and buttons do.
QGroupBox *box(QWidget *parent, const char *name, const char *key) {
  auto *b = new QGroupBox(parent);
  b->setObjectName(QLatin1String(name));
  setWordingKey(b, QLatin1String(key));
  return b;
}

// A matrix narrowed to fit one of the page's two columns.
ButtonMatrix *narrow(ButtonMatrix *m) {
  // A 230-pixel cell width keeps a matrix inside half of the Network page's width. The size the
  // matrix reaches after sizeToCells becomes its minimum, so the layout cannot squeeze the cells
  // below it.
  m->setCellSize(QSize(230, 22));
  m->sizeToCells();
  m->setMinimumSize(m->size());
  return m;
}

// Builds a bare line edit that has only an object name. Callers set any limits themselves, for
// example 31 characters for a forwarding number and 11 for the barring password.
QLineEdit *field(QWidget *parent, const char *name) {
  auto *f = new QLineEdit(parent);
  f->setObjectName(QLatin1String(name));
  return f;
}

// A sheet on the page's window (its parent is the page until the window exists), titled with
// its matter in the language of the moment.
QDialog *sheet(QWidget *parent, const char *name, const char *titleKey) {
  // The wording key goes on the dialog itself, so its title takes the current language and follows
  // later language changes, as a label's text does.
  auto *d = new Sheet(parent->window());
  d->setObjectName(QLatin1String(name));
  setWordingKey(d, QLatin1String(titleKey));
  return d;
}

// Builds the dialog for choosing a network by hand and hands the dialog, its table, its model and
// its two buttons to the controller. It also routes the table's selection and both buttons to the
// controller's actions.
void buildNetListSheet(SettingController *c, QWidget *page) {
  QDialog *w = sheet(page, "wndSettingNetSelect", "Network");
  c->netSelectWindow = w;
  auto *layout = new QVBoxLayout(w);
  auto *table = new QTableView(w);
  table->setObjectName(QStringLiteral("netListView"));
  // Whole rows are selected, at most one at a time, and cells cannot be edited. A selection
  // therefore names at most one network row.
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->horizontalHeader()->setSectionsClickable(false); // columns cannot be selected
  table->horizontalHeader()->setStretchLastSection(true);
  table->verticalHeader()->hide();
  // The model's parent is the controller, not the table, so its lifetime follows the controller.
  // setNetListModel gives the controller the same model instance that the table displays.
  auto *model = new NetListModel(c);
  table->setModel(model);
  c->setNetListModel(model);
  table->setMinimumSize(520, 220);
  c->netListView = table;
  layout->addWidget(table);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  c->CancelnetSelectBtn = worded<QPushButton>(w, "btnSettingCancelNetSelect", "Cancel");
  c->netSelectBtn = worded<QPushButton>(w, "btnSettingInputApplyNetSelect", "Apply");
  buttons->addWidget(c->CancelnetSelectBtn);
  buttons->addWidget(c->netSelectBtn);
  // Return in the list takes the network chosen there (the dialog would otherwise answer it with
  // its first button, Cancel); Escape is Cancel.
  c->CancelnetSelectBtn->setAutoDefault(false);
  c->netSelectBtn->setDefault(true);
  layout->addLayout(buttons);
  // This connection must come after setModel, because setModel replaces the view's selection
  // model. Connecting earlier would attach to a selection model the table no longer uses.
  QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, c,
                   [c] { c->tableViewSelectionDidChange(); });
  // Each button's click passes that button to its action, as the sender argument.
  QObject::connect(c->netSelectBtn, &QPushButton::clicked, c, [c] { c->ApplyNetSelect(c->netSelectBtn); });
  QObject::connect(c->CancelnetSelectBtn, &QPushButton::clicked, c, [c] { c->CancelNetSelect(c->CancelnetSelectBtn); });
  // Escape or closing the window rejects the dialog, and this runs the same CancelNetSelect as the
  // Cancel button. The call is skipped while the dialog's "closing" property is true, so a close
  // that sets that property does not also cancel.
  QObject::connect(w, &QDialog::rejected, c, [c, w] {
    if (!w->property("closing").toBool())
      c->CancelNetSelect(c->CancelnetSelectBtn);
  });
}
} // namespace

// Builds the Network page in two columns. The left column has the selection mode, the GSM/UMTS and
// CDMA network-type boxes. The right column has the band, roaming and, depending on the
// configuration, the IMSI choice. The manual selection sheet is built at the end.
QWidget *buildNetwork(SettingController *c, QWidget *parent) {
  auto *page = new QWidget(parent);
  // Two columns: the selection on the left, band and roaming on the right.
  auto *columns = new QHBoxLayout(page);
  auto *layout = new QVBoxLayout;
  auto *right = new QVBoxLayout;
  layout->setAlignment(Qt::AlignTop);
  right->setAlignment(Qt::AlignTop);
  // Both columns get stretch 1, so they share the width equally. That is why the matrices in them
  // are narrowed to one column's width.
  columns->addLayout(layout, 1);
  columns->addLayout(right, 1);

  // Selection mode cells carry tag 0 for Automatic and tag 1 for Manual.
  QGroupBox *method = box(page, "boxSelectMode", "Select Mode");
  auto *methodLayout = new QVBoxLayout(method);
  c->m_MethodToSelectNet =
      narrow(radioMatrix(method, "matrixSettingMethodToSelectNet", {{"Automatic", 0}, {"Manual", 1}}));
  methodLayout->addWidget(c->m_MethodToSelectNet);
  auto *searchRow = new QHBoxLayout;
  // The search progress bar and its Cancel button both start hidden. The bar shows no text and is
  // at most 14 pixels high, so it stays a thin strip beside the button.
  c->BarSsearchProcess = new QProgressBar(method);
  c->BarSsearchProcess->setObjectName(QStringLiteral("BarSsearchProcess"));
  c->BarSsearchProcess->setTextVisible(false);
  c->BarSsearchProcess->setMaximumHeight(14);
  c->BarSsearchProcess->hide();
  c->cancelNetworkManualSelectBtn = worded<QPushButton>(method, "cancelNetworkManualSelectBtn", "Cancel");
  c->cancelNetworkManualSelectBtn->hide();
  searchRow->addWidget(c->BarSsearchProcess, 1);
  searchRow->addWidget(c->cancelNetworkManualSelectBtn);
  methodLayout->addLayout(searchRow);
  layout->addWidget(method);

  // The controller keeps both network-type boxes, this one and the CDMA one below. They share the
  // title key "Network Type", so both show the same wording.
  QGroupBox *findMode = box(page, "networkClassLable", "Network Type");
  c->networkClassLable = findMode;
  auto *findLayout = new QVBoxLayout(findMode);
  // Tags run from 4 (Automatic) down to 0 (2G Only), so a cell's tag is not its position on
  // screen. SetSearchNetClass receives the whole matrix when a cell is activated.
  c->m_NetworkFindModeSeletion =
      radioMatrix(findMode, "matrixSettingNetworkFindModeSeletion",
                  {{"Automatic", 4}, {"3G Preferred", 3}, {"2G Preferred", 2}, {"3G Only", 1}, {"2G Only", 0}});
  findLayout->addWidget(c->m_NetworkFindModeSeletion);
  layout->addWidget(findMode);

  QGroupBox *cdma = box(page, "cdmaNetworkClassLable", "Network Type");
  c->cdmaNetworkClassLable = cdma;
  auto *cdmaLayout = new QVBoxLayout(cdma);
  // CDMA preference cells carry tags 0 (CDMA Automatic), 1 (1x Only) and 2 (EVDO Only).
  c->m_PreferenceMode =
      narrow(radioMatrix(cdma, "matrixPreferenceMode", {{"CDMA Automatic", 0}, {"1x Only", 1}, {"EVDO Only", 2}}));
  cdmaLayout->addWidget(c->m_PreferenceMode);
  cdma->hide(); // shown for CDMA devices by the device status
  layout->addWidget(cdma);

  QGroupBox *band = box(page, "boxFrequencySelect", "Set Net Frequency");
  // The controller keeps the band box as well as its matrix.
  c->boxFrequencySelect_ = band;
  auto *bandLayout = new QVBoxLayout(band);
  // Four bands; the configuration's "FrequencySetting" names them and gives their tags.
  c->matrixFrequencySelect_ = narrow(radioMatrix(band, "matrixFrequencySelect",
                                                 {{"UMTS_850_1900_2100", 0},
                                                  {"UMTS_850_GSM_900_1800", 1},
                                                  {"UMTS_2100_GSM_900_1800", 2},
                                                  {"UMTS_850_2100_GSM_900_1800", 3}}));
  bandLayout->addWidget(c->matrixFrequencySelect_);
  right->addWidget(band);

  QGroupBox *roam = box(page, "boxRoaming", "Roaming");
  auto *roamLayout = new QVBoxLayout(roam);
  c->btnNroamSwitchSetting_ = worded<QCheckBox>(roam, "btnNroamSwitchSetting", "Allow national roaming");
  c->btnIroamSwitchSetting_ = worded<QCheckBox>(roam, "btnIroamSwitchSetting", "Allow international roaming");
  roamLayout->addWidget(c->btnNroamSwitchSetting_);
  roamLayout->addWidget(c->btnIroamSwitchSetting_);
  right->addWidget(roam);

  // The IMSI box is built only when the configuration reports a roaming IMSI. Otherwise
  // matrixRoamingSet_ is not set here, and no action is connected for it.
  if (ConfigService::sharedConfigService()->isRoamingImsiSet()) {
    QGroupBox *imsi = box(page, "boxRoamingSet", "Roaming IMSI");
    auto *imsiLayout = new QVBoxLayout(imsi);
    c->matrixRoamingSet_ = narrow(radioMatrix(imsi, "matrixRoamingSet", {{"Home IMSI", 0}, {"Roaming IMSI", 1}}));
    c->matrixRoamingSet_->setEnabled(false); // until the SIM toolkit has its menu
    imsiLayout->addWidget(c->matrixRoamingSet_);
    right->addWidget(imsi);
    QObject::connect(c->matrixRoamingSet_, &ButtonMatrix::cellActivated, c,
                     [c] { c->roamingIMSISelect(c->matrixRoamingSet_); });
  }

  // The sheet is built after the page's own widgets, with the page as its anchor, so its parent is
  // whatever window holds the page at this moment.
  buildNetListSheet(c, page);

  // isRuvozUI is checked on each activation, not when the page is built. The same matrix therefore
  // goes to ruvozUISetNetSearchMode or to SetSearchNetMode, depending on the state at that moment.
  QObject::connect(c->m_MethodToSelectNet, &ButtonMatrix::cellActivated, c, [c] {
    if (c->isRuvozUI())
      c->ruvozUISetNetSearchMode(c->m_MethodToSelectNet);
    else
      c->SetSearchNetMode(c->m_MethodToSelectNet);
  });
  // The network-type and CDMA matrices each pass themselves to their action. The controller works
  // out the chosen cell from the matrix.
  QObject::connect(c->m_NetworkFindModeSeletion, &ButtonMatrix::cellActivated, c,
                   [c] { c->SetSearchNetClass(c->m_NetworkFindModeSeletion); });
  QObject::connect(c->m_PreferenceMode, &ButtonMatrix::cellActivated, c,
                   [c] { c->SetPreferenceMode(c->m_PreferenceMode); });
  // When isRuvozUI is true and btnSaveNetAndFrequencyRuvoz is set, choosing a band calls nothing
  // here. In every other case SetNetFrequency runs at once.
  QObject::connect(c->matrixFrequencySelect_, &ButtonMatrix::cellActivated, c, [c] {
    // The reduced layout applies the band with its save button, where its skin has one.
    if (!c->isRuvozUI() || !c->btnSaveNetAndFrequencyRuvoz)
      c->SetNetFrequency(c->matrixFrequencySelect_);
  });
  QObject::connect(c->cancelNetworkManualSelectBtn, &QPushButton::clicked, c,
                   [c] { c->cancelNetworkManualSelect(c->cancelNetworkManualSelectBtn); });
  // `clicked` is emitted only when the user clicks, not by setChecked. The controller can
  // therefore set the roaming boxes from the device state without firing these actions.
  QObject::connect(c->btnNroamSwitchSetting_, &QCheckBox::clicked, c,
                   [c] { c->clickNroamSwitch(c->btnNroamSwitchSetting_); });
  QObject::connect(c->btnIroamSwitchSetting_, &QCheckBox::clicked, c,
                   [c] { c->clickIroamSwitch(c->btnIroamSwitchSetting_); });
  return page;
}

// Builds the Call page: a tab view with forwarding, waiting and barring tabs, and Read Status and
// Apply buttons below it. Each tab page carries an "itemIdentifier" property, and tabs are added
// with empty titles.
QWidget *buildCall(SettingController *c, QWidget *parent) {
  auto *page = new QWidget(parent);
  QVBoxLayout *layout = pageColumn(page);
  auto *tabs = new QTabWidget(page);
  tabs->setObjectName(QStringLiteral("callSettingView"));
  c->callSettingView_ = tabs;

  // Forwarding: each checkbox's tag is its reason.
  auto *forward = new QWidget(tabs);
  // The identifier is stored as a dynamic property on the tab page, where code can find it by
  // name.
  forward->setProperty("itemIdentifier", QStringLiteral("CallForward"));
  auto *forwardLayout = new QGridLayout(forward);
  forwardLayout->setAlignment(Qt::AlignTop);
  // Fills one forwarding row. It assigns a checkbox and a number field into the controller's
  // QPointer members passed by reference, tags the checkbox with its reason, and puts both in grid
  // row `row`. Every checkbox click calls the same setCallForward, with no argument.
  const auto forwardRow = [&](int row, QPointer<QCheckBox> &box, QPointer<QLineEdit> &number, const char *name,
                              const char *fieldName, const char *key, int reason) {
    box = worded<QCheckBox>(forward, name, key);
    box->setProperty("tag", reason);
    number = field(forward, fieldName);
    // A forwarding number field accepts at most 31 characters.
    number->setMaxLength(31);
    forwardLayout->addWidget(box, row, 0);
    forwardLayout->addWidget(number, row, 1);
    QObject::connect(box.data(), &QCheckBox::clicked, c, [c] { c->setCallForward(); });
  };
  // The rows run busy, unreachable, no answer, all. Their reason tags are 1, 3, 2 and 0, so tag
  // order differs from row order.
  forwardRow(0, c->btnDivertWhenBusy_, c->txdDivertWhenBusy_, "btnDivertWhenBusy", "txdDivertWhenBusy",
             "Forward when busy", 1);
  forwardRow(1, c->btnDivertWhenNotReachable_, c->txdDivertWhenNotReachable_, "btnDivertWhenNotReachable",
             "txdDivertWhenNotReachable", "Forward when unreachable", 3);
  forwardRow(2, c->btnDivertWhenNotAnswer_, c->txdDivertWhenNotAnswer_, "btnDivertWhenNotAnswer",
             "txdDivertWhenNotAnswer", "Forward when no answer", 2);
  forwardRow(3, c->btnDivertAll_, c->txdDivertAll_, "btnDivertAll", "txdDivertAll", "Forward all calls", 0);
  // Only the number column stretches, so the fields take the spare width and the checkboxes keep
  // their natural width.
  forwardLayout->setColumnStretch(1, 1);
  // The title is left empty at this point.
  tabs->addTab(forward, QString());

  auto *waiting = new QWidget(tabs);
  waiting->setProperty("itemIdentifier", QStringLiteral("CallWaiting"));
  auto *waitingLayout = pageColumn(waiting);
  c->btnCallWaitSetting_ = worded<QCheckBox>(waiting, "btnCallWaitSetting", "Enable call waiting");
  waitingLayout->addWidget(c->btnCallWaitSetting_);
  tabs->addTab(waiting, QString());

  // Barring: each checkbox's tag is its facility index.
  auto *barring = new QWidget(tabs);
  barring->setProperty("itemIdentifier", QStringLiteral("CallBarring"));
  auto *barringLayout = pageColumn(barring);
  // Adds one barring checkbox tagged with its facility. Every click calls setCallBarring, which
  // takes no argument.
  const auto barRow = [&](QPointer<QCheckBox> &box, const char *name, const char *key, int facility) {
    box = worded<QCheckBox>(barring, name, key);
    box->setProperty("tag", facility);
    barringLayout->addWidget(box);
    QObject::connect(box.data(), &QCheckBox::clicked, c, [c] { c->setCallBarring(); });
  };
  // Facilities 0 to 4 follow the row order: all outgoing, international, international except
  // home, all incoming, incoming while roaming.
  barRow(c->btnBarAllOutgoing_, "btnBarAllOutgoing", "Bar all outgoing calls", 0);
  barRow(c->btnBarInternational_, "btnBarInternational", "Bar outgoing international calls", 1);
  barRow(c->btnBarInternationalEXHC_, "btnBarInternationalEXHC", "Bar outgoing international calls except home", 2);
  barRow(c->btnBarAllIncoming_, "btnBarAllIncoming", "Bar all incoming calls", 3);
  barRow(c->btnBarIncomingWhenRoaming_, "btnBarIncomingWhenRoaming", "Bar incoming calls when roaming", 4);
  auto *passwordRow = new QHBoxLayout;
  c->labelCallBarPassword_ = worded<QLabel>(barring, "labelCallBarPassword", "Password:");
  c->txdCallBarPassword_ = field(barring, "txdCallBarPassword");
  // The barring password is masked and limited to 11 characters.
  c->txdCallBarPassword_->setEchoMode(QLineEdit::Password);
  c->txdCallBarPassword_->setMaxLength(11);
  passwordRow->addWidget(c->labelCallBarPassword_);
  passwordRow->addWidget(c->txdCallBarPassword_, 1);
  barringLayout->addLayout(passwordRow);
  tabs->addTab(barring, QString());
  layout->addWidget(tabs);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  c->btnReadCallSetStatus_ = worded<QPushButton>(page, "btnReadCallSetStatus", "Read Status");
  c->btnCallSettingApply_ = worded<QPushButton>(page, "btnCallSettingApply", "Apply");
  buttons->addWidget(c->btnReadCallSetStatus_);
  buttons->addWidget(c->btnCallSettingApply_);
  layout->addLayout(buttons);
  // Apply and Read Status are separate actions, and each receives its own button.
  QObject::connect(c->btnCallSettingApply_, &QPushButton::clicked, c,
                   [c] { c->callSettingApply(c->btnCallSettingApply_); });
  QObject::connect(c->btnReadCallSetStatus_, &QPushButton::clicked, c,
                   [c] { c->readCallSettingStatues(c->btnReadCallSetStatus_); });
  return page;
}

// Builds the Browser page: a list of pages to open after connecting, an Advanced button and an
// opt-out checkbox. It also builds two dialogs. One is the add window, for adding, editing and
// removing pages. The other is the edit window, opened over the add window.
QWidget *buildBrowser(SettingController *c, QWidget *parent) {
  auto *page = new QWidget(parent);
  QVBoxLayout *layout = pageColumn(page);
  c->labelBrowser = worded<QLabel>(page, "labelBrowserAutoConnectSetting", "Open this page after connecting:");
  layout->addWidget(c->labelBrowser);
  auto *row = new QHBoxLayout;
  c->cbboxBrowserList = new QComboBox(page);
  c->cbboxBrowserList->setObjectName(QStringLiteral("cbboxSettingBrowserList"));
  c->btnAdvanced = worded<QPushButton>(page, "btnAdvancedSetting", "Advanced");
  row->addWidget(c->cbboxBrowserList, 1);
  row->addWidget(c->btnAdvanced);
  layout->addLayout(row);
  c->btnNotAutolaunch = worded<QCheckBox>(page, "btnSettingAddBrowser", "Do not open the page after connecting");
  layout->addWidget(c->btnNotAutolaunch);
  // `clicked` fires only on a user click, not when the box is checked from code.
  QObject::connect(c->btnNotAutolaunch, &QCheckBox::clicked, c, [c] { c->notAutolaunchClicked(c->btnNotAutolaunch); });

  // The add window: the list of pages with add, edit and remove.
  QDialog *add = sheet(page, "wndSettingAddBrowser", "Browser");
  // The add window is stored in the controller and stays hidden when built.
  c->wndAddBrowser = add;
  auto *addLayout = new QVBoxLayout(add);
  auto *addRow = new QHBoxLayout;
  c->textAddBrowser = field(add, "textAddBrowserSetting");
  c->btnAddLink = worded<QPushButton>(add, "btnAddLinkSetting", "Add");
  addRow->addWidget(worded<QLabel>(add, "labelAddLinkSetting", "Add Link:"));
  addRow->addWidget(c->textAddBrowser, 1);
  addRow->addWidget(c->btnAddLink);
  addLayout->addLayout(addRow);
  auto *listRow = new QHBoxLayout;
  c->cbboxAddBrowserList = new QComboBox(add);
  c->cbboxAddBrowserList->setObjectName(QStringLiteral("cbboxAddBrowserListSetting"));
  c->btnEditAvailable = worded<QPushButton>(add, "btnEditAvailableSetting", "Edit");
  c->btnRemoveAvailable = worded<QPushButton>(add, "btnRemoveAvailableSetting", "Remove");
  listRow->addWidget(c->cbboxAddBrowserList, 1);
  listRow->addWidget(c->btnEditAvailable);
  listRow->addWidget(c->btnRemoveAvailable);
  addLayout->addLayout(listRow);
  auto *addButtons = new QHBoxLayout;
  addButtons->addStretch();
  c->btnCancelAddBrowser = worded<QPushButton>(add, "btnCancelAddBrowserSetting", "Cancel");
  c->btnOKAddBrowser = worded<QPushButton>(add, "btnOKAddBrowserSetting", "OK");
  addButtons->addWidget(c->btnCancelAddBrowser);
  addButtons->addWidget(c->btnOKAddBrowser);
  addLayout->addLayout(addButtons);

  // The edit window, a sheet on the add window.
  QDialog *edit = sheet(add, "wndCommonBackGround", "Edit");
  c->wndEditBrowser = edit;
  auto *editLayout = new QVBoxLayout(edit);
  c->textEditBrowser = field(edit, "textEditBrowserSetting");
  editLayout->addWidget(c->textEditBrowser);
  auto *editButtons = new QHBoxLayout;
  editButtons->addStretch();
  c->btnCancelEditBrowser = worded<QPushButton>(edit, "btnCancelEditBrowserSetting", "Cancel");
  c->btnOKEditBrowser = worded<QPushButton>(edit, "btnOKEditBrowserSetting", "OK");
  editButtons->addWidget(c->btnCancelEditBrowser);
  editButtons->addWidget(c->btnOKEditBrowser);
  editLayout->addLayout(editButtons);

  // `activated` fires only on a user choice, not on setCurrentIndex. Both combo boxes share one
  // handler, which tells them apart by the box passed in.
  QObject::connect(c->cbboxBrowserList, &QComboBox::activated, c,
                   [c] { c->comboBoxSelectionDidChange(c->cbboxBrowserList); });
  QObject::connect(c->cbboxAddBrowserList, &QComboBox::activated, c,
                   [c] { c->comboBoxSelectionDidChange(c->cbboxAddBrowserList); });
  // Advanced, Add, Edit, Remove, OK and Cancel each call their own controller action, passing the
  // button that was clicked.
  QObject::connect(c->btnAdvanced, &QPushButton::clicked, c, [c] { c->advancedbrowserlist(c->btnAdvanced); });
  QObject::connect(c->btnAddLink, &QPushButton::clicked, c, [c] { c->addlink(c->btnAddLink); });
  QObject::connect(c->btnEditAvailable, &QPushButton::clicked, c, [c] { c->editAvailableLinks(c->btnEditAvailable); });
  QObject::connect(c->btnRemoveAvailable, &QPushButton::clicked, c,
                   [c] { c->removAvailableLinks(c->btnRemoveAvailable); });
  QObject::connect(c->btnOKAddBrowser, &QPushButton::clicked, c, [c] { c->okAddBrowser(c->btnOKAddBrowser); });
  QObject::connect(c->btnCancelAddBrowser, &QPushButton::clicked, c,
                   [c] { c->cancelAddBrowser(c->btnCancelAddBrowser); });
  QObject::connect(c->btnOKEditBrowser, &QPushButton::clicked, c, [c] { c->okEditBrowser(c->btnOKEditBrowser); });
  QObject::connect(c->btnCancelEditBrowser, &QPushButton::clicked, c,
                   [c] { c->cancelEditBrowser(c->btnCancelEditBrowser); });
  return page;
}

// Builds the Favorite Links page. At the top is an icon matrix between back and forward buttons.
// Below it are a form for the selected link's name, type, path, open-file argument and icon, two
// launch checkboxes, and New, Cancel and Modify buttons.
QWidget *buildFavoriteLinks(SettingController *c, QWidget *parent) {
  auto *page = new QWidget(parent);
  QVBoxLayout *layout = pageColumn(page);
  auto *icons = new IconMatrix(page);
  icons->setObjectName(QStringLiteral("iconMatrixFavoriteLinks"));
  // Cells are 48 by 48 pixels. After renewRows(1, 8) and sizeToCells, the matrix's size becomes
  // its minimum, so the layout cannot shrink the icon strip.
  icons->setCellSize(QSize(48, 48));
  icons->renewRows(1, 8);
  icons->sizeToCells();
  icons->setMinimumSize(icons->size());
  c->iconMatrixFavoriteLinks = icons;
  auto *iconRow = new QHBoxLayout;
  // The arrow buttons show fixed symbols and get no wording key, so language changes do not touch
  // them.
  c->btnMoveLinkBackward = new QPushButton(QStringLiteral("\u25C0"), page);
  c->btnMoveLinkBackward->setObjectName(QStringLiteral("btnMoveLinkBackward"));
  c->btnMoveLinkForward = new QPushButton(QStringLiteral("\u25B6"), page);
  c->btnMoveLinkForward->setObjectName(QStringLiteral("btnMoveLinkForward"));
  iconRow->addWidget(c->btnMoveLinkBackward);
  iconRow->addWidget(icons, 1);
  iconRow->addWidget(c->btnMoveLinkForward);
  layout->addLayout(iconRow);

  auto *form = new QFormLayout;
  c->tfdLinkName = field(page, "tfdLinkName");
  c->cboxLinkType = new QComboBox(page);
  c->cboxLinkType->setObjectName(QStringLiteral("cboxLinkType"));
  c->cboxLinkType->addItems({QString(), QString()}); // worded by the page: application, web address
  c->tfdLinkPath = field(page, "tfdLinkPath");
  // Both Choose File buttons share the wording key "Choose File...". Each calls its own browse
  // action: one for the path, one for the icon.
  c->btnBrowseLinkPath = worded<QPushButton>(page, "btnBrowseLinkPath", "Choose File...");
  auto *pathRow = new QHBoxLayout;
  pathRow->addWidget(c->tfdLinkPath, 1);
  pathRow->addWidget(c->btnBrowseLinkPath);
  c->tfdLinkPara = field(page, "tfdLinkPara");
  c->tfdLinkImage = field(page, "tfdLinkImage");
  c->btnBrowseLinkImage = worded<QPushButton>(page, "btnBrowseLinkImage", "Choose File...");
  auto *imageRow = new QHBoxLayout;
  imageRow->addWidget(c->tfdLinkImage, 1);
  imageRow->addWidget(c->btnBrowseLinkImage);
  // The form's row labels are worded too, so they follow the language like the controls.
  form->addRow(worded<QLabel>(page, "labelLinkName", "Name:"), c->tfdLinkName);
  form->addRow(worded<QLabel>(page, "labelLinkType", "Type:"), c->cboxLinkType);
  form->addRow(worded<QLabel>(page, "labelLinkPath", "Path:"), pathRow);
  form->addRow(worded<QLabel>(page, "labelLinkPara", "Open file:"), c->tfdLinkPara);
  form->addRow(worded<QLabel>(page, "labelLinkImage", "Icon:"), imageRow);
  layout->addLayout(form);
  c->btnLaunchAtStartup = worded<QCheckBox>(page, "btnLaunchAtStartup", "Launch at start-up");
  c->btnLaunchWhenConnected = worded<QCheckBox>(page, "btnLaunchWhenConnected", "Launch when connected");
  layout->addWidget(c->btnLaunchAtStartup);
  layout->addWidget(c->btnLaunchWhenConnected);
  auto *buttons = new QHBoxLayout;
  c->btnAddFavoriteLink = worded<QPushButton>(page, "btnAddFavoriteLink", "New");
  buttons->addWidget(c->btnAddFavoriteLink);
  buttons->addStretch();
  c->btnCancelFavoriteLink = worded<QPushButton>(page, "btnCancelFavoriteLink", "Cancel");
  c->btnModifyFavoriteLink = worded<QPushButton>(page, "btnModifyFavoriteLink", "Modify");
  buttons->addWidget(c->btnCancelFavoriteLink);
  buttons->addWidget(c->btnModifyFavoriteLink);
  layout->addLayout(buttons);

  // Clicking an icon is reported by IconMatrix::action, not by a button signal. The controller
  // receives the matrix and works out which cell was chosen.
  QObject::connect(icons, &IconMatrix::action, c, [c] { c->iconMatrixClicked(c->iconMatrixFavoriteLinks); });
  // A user's choice of link type calls setLinkTypeComboxStatus, which takes no argument.
  QObject::connect(c->cboxLinkType, &QComboBox::activated, c, [c] { c->setLinkTypeComboxStatus(); });
  QObject::connect(c->btnMoveLinkBackward, &QPushButton::clicked, c,
                   [c] { c->moveLinkBackward(c->btnMoveLinkBackward); });
  QObject::connect(c->btnMoveLinkForward, &QPushButton::clicked, c, [c] { c->moveLinkForward(c->btnMoveLinkForward); });
  QObject::connect(c->btnBrowseLinkPath, &QPushButton::clicked, c, [c] { c->browseLinkPath(c->btnBrowseLinkPath); });
  QObject::connect(c->btnBrowseLinkImage, &QPushButton::clicked, c, [c] { c->browseLinkImage(c->btnBrowseLinkImage); });
  // Both launch options use `clicked`, so they react only to the user, not to checks made from
  // code.
  QObject::connect(c->btnLaunchAtStartup, &QCheckBox::clicked, c,
                   [c] { c->launchLinkAtStartupChanged(c->btnLaunchAtStartup); });
  QObject::connect(c->btnLaunchWhenConnected, &QCheckBox::clicked, c,
                   [c] { c->launchLinkWhenConnectedChanged(c->btnLaunchWhenConnected); });
  // New, Modify and Cancel each call their own action, passing the button that was clicked.
  QObject::connect(c->btnAddFavoriteLink, &QPushButton::clicked, c, [c] { c->addFavoriteLink(c->btnAddFavoriteLink); });
  QObject::connect(c->btnModifyFavoriteLink, &QPushButton::clicked, c,
                   [c] { c->modifyFavoriteLink(c->btnModifyFavoriteLink); });
  QObject::connect(c->btnCancelFavoriteLink, &QPushButton::clicked, c,
                   [c] { c->cancelFavoriteLink(c->btnCancelFavoriteLink); });
  return page;
}

} // namespace SettingPages
