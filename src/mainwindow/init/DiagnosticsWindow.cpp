/*
 * Builds the diagnostics dialog, the signal-detail dialog and the SIM-update notice. The
 * diagnostics dialog is driven by the static row table: the constructor walks it once, puts each
 * row on the grid of the page it names and keeps the made widgets in rows_ under their label key.
 * valueField, labelField and labelValuePairs then find widgets by searching rows_ in table order.
 * A tab bar switches a stacked widget whose pages are added in the same order as
 * pageIdentifiers(). useCdmaLayout can later move the kept rows onto one extra page, once.
 */
#include "DiagnosticsWindow.h"

#include "Sheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {
// These values index both pageIdentifiers() and the grid list built in the constructor, so they
// must stay in the same order as the identifiers: Device 0, MacOS 1, SIM 2, Network 3.
enum Page { kDevice = 0, kMacOS = 1, kSim = 2, kNetwork = 3 };
} // namespace

// Built once, on first call, as a function-local static. Table order is window order, and a row's
// position also becomes the number in its widgets' object names (the fifth entry, "IMSI number:",
// gets "labelDiag4Init"), so inserting a row renames every later one. Four entries carry the
// heading flag; an empty dictKey marks a value that is not recorded.
const QList<DiagnosticsRow> &DiagnosticsWindow::rows() {
  static const QList<DiagnosticsRow> table = {
      {"Hardware Information:", "", kDevice, true},
      {"IMEI number:", "IMEI", kDevice},
      {"Firmware version:", "FirmwareVersion", kDevice},
      {"Hardware version:", "HardwareVersion", kDevice},
      {"Phone number:", "OwnNumber", kDevice},
      {"IMSI number:", "", kDevice},
      {"Device serial number:", "SerialNumber", kDevice},
      {"Device name:", "DeviceName", kDevice},
      {"Software version number:", "SoftwareVersion", kDevice},
      {"Driver version number:", "DriverVersion", kDevice},
      {"Computer model:", "", kDevice},
      {"Mac OS Information:", "", kMacOS, true},
      {"OS version:", "", kMacOS},
      {"OS language:", "", kMacOS},
      {"Operational Information:", "", kSim, true},
      {"Messages in (U)SIM:", "MessageInSim", kSim},
      {"Contacts in (U)SIM:", "ContactsInSim", kSim},
      {"PIN code status:", "PinCodeStatus", kSim},
      {"Network name:", "NetworkName", kSim},
      {"Network selection mode:", "NetworkSelectionMode", kSim},
      {"MCC:", "", kSim},
      {"MNC:", "", kSim},
      {"ICCID:", "", kSim},
      {"Signal strength:", "", kSim},
      {"Network Settings:", "", kNetwork, true},
      {"CS network registration:", "CSNetworkRegistration", kNetwork},
      {"PS network registration:", "PSNetworkRegistration", kNetwork},
      {"PS network attachment:", "PSNetworkAttachment", kNetwork},
      {"APN:", "ApnName", kNetwork},
      {"Manufacturer name:", "", kNetwork},
      {"Manufacturer homepage:", "", kNetwork},
      {"Serving cell:", "CellID", kNetwork},
      {"Preferred Mode:", "", kNetwork},
      {"RSCP:", "", kNetwork},
      {"RSSI:", "RSSI", kNetwork},
      {"Ec/Io:", "", kNetwork},
      {"Message center number:", "MessageCenterNumber", kNetwork},
      {"Technology:", "", kNetwork},
      {"RAC:", "", kNetwork},
      {"RXqual-sub:", "", kNetwork},
      {"RXlev-sub:", "", kNetwork},
      {"Frequency:", "", kNetwork},
      {"Channel:", "", kNetwork},
  };
  return table;
}

const QStringList &DiagnosticsWindow::pageIdentifiers() {
  static const QStringList ids = {QStringLiteral("Device"), QStringLiteral("MacOS"), QStringLiteral("SIM"),
                                  QStringLiteral("Network")};
  return ids;
}

// Searches the table, not the widgets, so it works before any window exists. A key that matches
// only a non-heading row, or no row, gives false.
bool DiagnosticsWindow::isHeading(const QString &labelKey) {
  for (const DiagnosticsRow &r : rows())
    if (r.heading && labelKey == QLatin1String(r.labelKey))
      return true;
  return false;
}

// Compares against the untranslated label keys, so rewording the labels does not change which six
// rows a CDMA device keeps.
bool DiagnosticsWindow::isCdmaRow(const QString &labelKey) {
  static const QStringList kept = {QStringLiteral("Device name:"),      QStringLiteral("Software version number:"),
                                   QStringLiteral("Hardware version:"), QStringLiteral("Network name:"),
                                   QStringLiteral("Signal strength:"),  QStringLiteral("RSSI:")};
  return kept.contains(labelKey);
}

DiagnosticsWindow::DiagnosticsWindow(QWidget *parent)
    : QDialog(parent), diagSegmentedTable_(new QTabBar(this)), diagTableItemView_(new QStackedWidget(this)),
      ok(new QPushButton(this)), refresh(new QPushButton(this)), open(new QPushButton(this)),
      sendReport(new QPushButton(this)) {
  setObjectName(QStringLiteral("m_DiagWindow"));
  // A window of its own: it stays open beside the main window while the user works.
  setModal(false);
  diagSegmentedTable_->setObjectName(QStringLiteral("diagSegmentedTable"));
  diagTableItemView_->setObjectName(QStringLiteral("diagTableItemView"));
  // One grid per page, collected in page order, so grids.at(r.page) below picks a grid by the Page
  // value in the table.
  QList<QGridLayout *> grids;
  for (const QString &id : pageIdentifiers()) {
    diagSegmentedTable_->addTab(id);
    auto *page = new QWidget(diagTableItemView_);
    page->setObjectName(id);
    page->setProperty("itemIdentifier", id);
    auto *grid = new QGridLayout(page);
    // Column 1 holds the values, so only it takes the spare width.
    grid->setColumnStretch(1, 1);
    grid->setHorizontalSpacing(16);
    grids << grid;
    diagTableItemView_->addWidget(page);
  }
  int index = 0;
  // index counts every row, headings included, and numbers the object names.
  for (const DiagnosticsRow &r : rows()) {
    Row row;
    row.labelKey = QLatin1String(r.labelKey);
    row.label = new QLabel(row.labelKey, this);
    row.label->setObjectName(QStringLiteral("labelDiag%1Init").arg(index));
    QGridLayout *grid = grids.at(r.page);
    // Each row goes on the line after the last one used on its page, so rows stack in table order.
    const int line = grid->rowCount();
    if (r.heading) {
      QFont bold = row.label->font();
      bold.setBold(true);
      row.label->setFont(bold);
      // A heading spans both columns and gets no value label, so its Row::value stays null.
      grid->addWidget(row.label, line, 0, 1, 2);
    } else {
      row.value = new QLabel(this);
      row.value->setObjectName(QStringLiteral("textDiag%1Init").arg(index));
      // Values can be selected with the mouse so they can be copied out.
      row.value->setTextInteractionFlags(Qt::TextSelectableByMouse);
      grid->addWidget(row.label, line, 0);
      grid->addWidget(row.value, line, 1);
    }
    rows_ << row;
    ++index;
  }
  // A stretching empty row under the last one keeps the rows at the top of a taller page.
  for (QGridLayout *grid : grids)
    grid->setRowStretch(grid->rowCount(), 1);
  // The tab index is used directly as the stack index. This works only because each page was added
  // to the tab bar and to the stack in the same loop pass.
  connect(diagSegmentedTable_, &QTabBar::currentChanged, diagTableItemView_, &QStackedWidget::setCurrentIndex);

  ok->setObjectName(QStringLiteral("btnDiagOK"));
  refresh->setObjectName(QStringLiteral("btnDiagRefresh"));
  open->setObjectName(QStringLiteral("btnDiagOpen"));
  sendReport->setObjectName(QStringLiteral("btnDiagSendReport"));
  // Hidden at construction.
  sendReport->hide();
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(open);
  buttons->addWidget(sendReport);
  buttons->addStretch();
  buttons->addWidget(refresh);
  buttons->addWidget(ok);
  // Makes OK the button that Return triggers.
  ok->setDefault(true);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(diagSegmentedTable_, 0, Qt::AlignHCenter);
  layout->addWidget(diagTableItemView_, 1);
  layout->addLayout(buttons);
  setMinimumWidth(460);
}

// Returns the first row with that key. It gives null for a heading, whose value was never made,
// and for a key not in the table.
QLabel *DiagnosticsWindow::valueField(const QString &labelKey) const {
  for (const Row &r : rows_)
    if (r.labelKey == labelKey)
      return r.value;
  return nullptr;
}

QLabel *DiagnosticsWindow::labelField(const QString &labelKey) const {
  for (const Row &r : rows_)
    if (r.labelKey == labelKey)
      return r.label;
  return nullptr;
}

// In the CDMA layout, rows whose label was hidden are left out. Otherwise every row is listed, and
// a heading's value is a null QString.
QList<QPair<QString, QString>> DiagnosticsWindow::labelValuePairs() const {
  QList<QPair<QString, QString>> pairs;
  for (const Row &r : rows_) {
    if (cdmaLayout_ && r.label->isHidden())
      continue;
    pairs.append({r.label->text(), r.value ? r.value->text() : QString()});
  }
  return pairs;
}

// Out-of-range segments, such as -1 or 4, are ignored and leave the current page.
void DiagnosticsWindow::selectSegment(int segment) {
  if (segment >= 0 && segment < diagSegmentedTable_->count())
    diagSegmentedTable_->setCurrentIndex(segment);
}

int DiagnosticsWindow::selectedSegment() const {
  return diagSegmentedTable_->currentIndex();
}

// The flag makes a second call a no-op, so the extra page is added only once.
void DiagnosticsWindow::useCdmaLayout() {
  if (cdmaLayout_)
    return;
  cdmaLayout_ = true;
  // The kept rows are stacked again from the top of one page; every other view is hidden.
  auto *page = new QWidget(diagTableItemView_);
  page->setObjectName(QStringLiteral("CDMA"));
  auto *grid = new QGridLayout(page);
  grid->setColumnStretch(1, 1);
  for (const Row &r : rows_) {
    // Only rows that have a value and a kept key are moved. addWidget takes the label and value
    // out of their old grid and onto this page. Headings have no value, so they are always hidden
    // here.
    if (r.value && isCdmaRow(r.labelKey)) {
      const int line = grid->rowCount();
      grid->addWidget(r.label, line, 0);
      grid->addWidget(r.value, line, 1);
    } else {
      r.label->hide();
      if (r.value)
        r.value->hide();
    }
  }
  grid->setRowStretch(grid->rowCount(), 1);
  // The new page sits after the four segment pages in the stack. With the tab bar hidden, nothing
  // switches back from it.
  diagTableItemView_->addWidget(page);
  diagTableItemView_->setCurrentWidget(page);
  diagSegmentedTable_->hide();
  open->hide();
}

// Three label and value rows in a fixed order: RSSI, then location area, then cell identity.
SignalDetailWindow::SignalDetailWindow(QWidget *parent)
    : QDialog(parent), rssiLabel(new QLabel(this)), lacLabel(new QLabel(this)), cellLabel(new QLabel(this)),
      rssiValue(new QLabel(this)), lacValue(new QLabel(this)), cellValue(new QLabel(this)), ok(new QPushButton(this)) {
  setObjectName(QStringLiteral("windowRssiLacCi"));
  // Like the diagnostics window, it does not block the main window.
  setModal(false);
  auto *grid = new QGridLayout;
  grid->addWidget(rssiLabel, 0, 0);
  grid->addWidget(rssiValue, 0, 1);
  grid->addWidget(lacLabel, 1, 0);
  grid->addWidget(lacValue, 1, 1);
  grid->addWidget(cellLabel, 2, 0);
  grid->addWidget(cellValue, 2, 1);
  grid->setColumnStretch(1, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  ok->setDefault(true);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  // Room for the worded title and a value such as "-113 dBm".
  setMinimumWidth(320);
}

// A notice on top that blocks nothing: the device's messages keep arriving, and the user keeps
// typing where he was.
SimCardUpdateSheet::SimCardUpdateSheet(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      labelSimCardUpdate_(new QLabel(this)) {
  // The flags make it a tool window that stays above others, with only a title bar and a close
  // button.
  setObjectName(QStringLiteral("wndSimCardUpdate"));
  labelSimCardUpdate_->setObjectName(QStringLiteral("labelSimCardUpdate"));
  // Word wrap together with the minimum width makes a long text grow the notice in height rather
  // than in width.
  labelSimCardUpdate_->setWordWrap(true);
  labelSimCardUpdate_->setMinimumWidth(300);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->addWidget(labelSimCardUpdate_);
  // A note, not a question; its second text comes while it is up and is read whole.
  Sheet::growsToText(this);
}
