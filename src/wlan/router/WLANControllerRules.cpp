// The firewall's two rule sheets: the router's IP filter and virtual server lists, each with a
// rule editor. One add, change or delete goes out at a time; after a successful one the whole
// list is read again. Every list read replaces the rows, so a read the router sends on its own
// never doubles them.
#include "WLANController.h"

#include "QELFormatter.h"
#include "WordGlobe.h"

#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace WLANChecks;

namespace {
// The placeholder for an absent address, port pair or MAC. showIPRule and showVSRule turn it back
// into empty text.
const QString kNone = QStringLiteral("-");

QString addressOrNone(const QString &address) {
  return address == QLatin1String("0.0.0.0") ? kNone : address;
}

// Only when both ports are 0 does the pair become "-". A pair such as 0 and 80 shows as "0" and
// "80".
void portPair(QVariantMap &row, const char *beginKey, const char *endKey, quint32 begin, quint32 end) {
  const bool none = begin == 0 && end == 0;
  row.insert(QLatin1String(beginKey), none ? kNone : QString::number(begin));
  row.insert(QLatin1String(endKey), none ? kNone : QString::number(end));
}

// Column c of the IP filter table shows the key at position c, so reordering this list reorders
// the columns. IFindex is kept in each row but has no column.
const QStringList &ipColumns() {
  static const QStringList keys = {
      QStringLiteral("IFname"),          QStringLiteral("IFsourceip"), QStringLiteral("IFsourceportbegin"),
      QStringLiteral("IFsourceportend"), QStringLiteral("IFdestip"),   QStringLiteral("IFdestportbegin"),
      QStringLiteral("IFdestportend"),   QStringLiteral("IFprotocol"), QStringLiteral("IFaction"),
      QStringLiteral("IFmacaddress")};
  return keys;
}

// Column order for the virtual server table. VSIndex is stored in each row but never shown.
const QStringList &vsColumns() {
  static const QStringList keys = {QStringLiteral("VSName"), QStringLiteral("VSIP"), QStringLiteral("VSPortStart"),
                                   QStringLiteral("VSPortEnd"), QStringLiteral("VSProtocol")};
  return keys;
}

// Every cell is replaced, and setRowCount drops surplus rows from an earlier, longer list. Signals
// are blocked, so the table emits no selection change while it is cleared and refilled. Cells can
// be selected but not edited.
void fillTable(QTableWidget *table, const QVariantList &rows, const QStringList &keys) {
  if (!table)
    return;
  const QSignalBlocker blocker(table);
  table->clearSelection();
  table->setRowCount(int(rows.size()));
  for (int r = 0; r < rows.size(); ++r) {
    const QVariantMap row = rows.at(r).toMap();
    for (int c = 0; c < keys.size(); ++c) {
      auto *item = new QTableWidgetItem(row.value(keys.at(c)).toString());
      item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
      table->setItem(r, c, item);
    }
  }
}

void enable(std::initializer_list<QWidget *> widgets, bool on) {
  for (QWidget *w : widgets)
    if (w)
      w->setEnabled(on);
}

void setText(QLineEdit *field, const QString &text) {
  if (field)
    field->setText(text);
}

QString text(const QLineEdit *field) {
  return field ? field->text() : QString();
}

// Begins a rule sheet on the main window: window-modal, never blocking the event loop, so
// packages keep arriving while it is open.
void beginSheet(QDialog *sheet, QWidget *window) {
  if (!sheet)
    return;
  // Its frame stays a sheet's (titled, close only) on whichever window it goes to.
  if (window && sheet->parentWidget() != window)
    sheet->setParent(window, sheet->windowFlags());
  // Modality is set before open() so that it applies to this showing.
  sheet->setWindowModality(Qt::WindowModal);
  sheet->open();
}

// A sheet that is already hidden is left alone, so closing it twice does nothing.
void endSheet(QDialog *sheet) {
  if (sheet && sheet->isVisible()) {
    sheet->hide();
    sheet->done(QDialog::Rejected);
  }
}
} // namespace

// With several items selected, the first one in selectedItems order decides the row. No table or
// no selection gives -1, which every caller treats as no row.
int WLANController::selectedRow(QTableWidget *table) const {
  if (!table)
    return -1;
  const QList<QTableWidgetItem *> items = table->selectedItems();
  return items.isEmpty() ? -1 : items.first()->row();
}

// ---- rows ----

void WLANController::cleanIPList() {
  // The count is reset together with the list. Rows added only through addIPInformation keep the
  // two equal.
  IFInformation_list.clear();
  IFInformation_count = 0;
}

void WLANController::cleanVSList() {
  VSInformation_list.clear();
  VSInformation_count = 0;
}

// Appends without any check for duplicates. Repeated reads stay single only because each show
// first cleans the list.
void WLANController::addIPInformation(const QVariantMap &row) {
  IFInformation_list << row;
  ++IFInformation_count;
}

void WLANController::addVSInformation(const QVariantMap &row) {
  VSInformation_list << row;
  ++VSInformation_count;
}

void WLANController::refreshIPTable() {
  fillTable(IPFilterList, IFInformation_list, ipColumns());
}

void WLANController::refreshVSTable() {
  fillTable(VirtualServicesList, VSInformation_list, vsColumns());
}

// The reply's protocol code is 1-based, while the table index is 0-based. Code 1 shows entry 0,
// and IFListSave adds the 1 back. The action code is used as it is.
void WLANController::showIPFilterList(const IPFilterListReply &reply) {
  cleanIPList();
  for (const IPFilterListEntry &e : reply.entries) {
    QVariantMap row;
    row.insert(QStringLiteral("IFindex"), qint64(e.index));
    row.insert(QStringLiteral("IFname"), e.comment);
    row.insert(QStringLiteral("IFdestip"), addressOrNone(e.destIp));
    row.insert(QStringLiteral("IFsourceip"), addressOrNone(e.sourceIp));
    portPair(row, "IFdestportbegin", "IFdestportend", e.destPortBegin, e.destPortEnd);
    portPair(row, "IFsourceportbegin", "IFsourceportend", e.sourcePortBegin, e.sourcePortEnd);
    row.insert(QStringLiteral("IFprotocol"), getComboxDisplay(qint64(e.protocol) - 1, protocolTable()));
    row.insert(QStringLiteral("IFaction"), getComboxDisplay(e.action, actionTable()));
    // The empty-MAC marker shows as "-". Any other MAC text is shown unchanged.
    row.insert(QStringLiteral("IFmacaddress"), e.mac == QLatin1String(WLANMsg::kEmptyMac) ? kNone : e.mac);
    addIPInformation(row);
  }
  refreshIPTable();
}

// Rebuilds the rows from the reply the same way as showIPFilterList. The hidden VSIndex is kept
// for edit and delete.
void WLANController::showVirtualServerList(const VirtualServerListReply &reply) {
  cleanVSList();
  for (const VirtualServerListEntry &e : reply.entries) {
    QVariantMap row;
    row.insert(QStringLiteral("VSIndex"), qint64(e.index));
    row.insert(QStringLiteral("VSName"), e.comment);
    row.insert(QStringLiteral("VSIP"), e.ip);
    portPair(row, "VSPortStart", "VSPortEnd", e.portBegin, e.portEnd);
    // Only the first three protocols belong to a virtual server.
    row.insert(QStringLiteral("VSProtocol"), e.protocol >= 1 && e.protocol <= 3
                                                 ? getComboxDisplay(qint64(e.protocol) - 1, protocolTable())
                                                 : QString());
    addVSInformation(row);
  }
  refreshVSTable();
}

// ---- opening and closing ----

void WLANController::advancedIPFilter() {
  // Old rows are removed before the read is sent, so the sheet never shows a previous list. The
  // editor starts closed, with only New enabled until a row is selected.
  cleanIPList();
  refreshIPTable();
  sendReadIPFilter();
  if (IPFilterList)
    IPFilterList->clearSelection();
  enable({IF_New}, true);
  enable({IF_Edit, IF_Save, IF_Delete, IF_Cancel}, false);
  setIPList(false);
  beginSheet(IPFilterWindow, wndMain);
}

void WLANController::advancedVirtualServer() {
  cleanVSList();
  refreshVSTable();
  sendReadVirtualServer();
  if (VirtualServicesList)
    VirtualServicesList->clearSelection();
  enable({VS_New}, true);
  enable({VS_Edit, VS_Save, VS_Delete, VS_Cancel}, false);
  setVSList(false);
  beginSheet(VirtualServicesWindow, wndMain);
}

void WLANController::IFListClose() {
  endSheet(IPFilterWindow);
}

void WLANController::VSListClose() {
  endSheet(VirtualServicesWindow);
}

// ---- editors ----

void WLANController::setIPList(bool editable) {
  // The field list includes every MAC box, so those boxes are enabled, disabled and cleared
  // together with the other fields.
  QList<QWidget *> fields = {IF_Name,          IF_SourceIPAddress, IF_SourcePortStart,
                             IF_SourcePortEnd, IF_DestIPAddress,   IF_DestPortStart,
                             IF_DestPortEnd,   IF_Protocol,        IF_Action};
  for (const auto &mac : IF_MACAddress)
    fields << mac;
  for (QWidget *w : fields)
    if (w)
      w->setEnabled(editable);
  // Enabling keeps the field contents, so IFEDIT can show the row. Disabling removes both address
  // formatters and then empties every field.
  if (editable)
    return;
  setAddressFormatter(IF_SourceIPAddress, false);
  setAddressFormatter(IF_DestIPAddress, false);
  for (QWidget *w : fields) {
    if (auto *line = qobject_cast<QLineEdit *>(w))
      line->clear();
    else if (auto *combo = qobject_cast<QComboBox *>(w))
      combo->setEditText(QString());
  }
}

void WLANController::setVSList(bool editable) {
  for (QWidget *w : std::initializer_list<QWidget *>{VS_Name, VS_IPAddress, VS_PortStart, VS_PortEnd, VS_Protocol})
    if (w)
      w->setEnabled(editable);
  // The VS address formatter follows the editable state, unlike the IP filter editor, which only
  // ever turns its formatters off here.
  setAddressFormatter(VS_IPAddress, editable);
  if (editable)
    return;
  for (QLineEdit *f : {VS_Name.data(), VS_IPAddress.data(), VS_PortStart.data(), VS_PortEnd.data()})
    if (f)
      f->clear();
  if (VS_Protocol)
    VS_Protocol->setEditText(QString());
}

// Only if_oper is set now. Every other rule field is written by IFListSave just before sending.
void WLANController::IFNEW() {
  ipRule.if_oper = kRuleAdd;
  setIPList(true);
  enable({IF_New, IF_Edit, IF_Delete}, false);
  enable({IF_Save, IF_Cancel}, true);
  for (QLineEdit *f : {IF_Name.data(), IF_SourceIPAddress.data(), IF_SourcePortStart.data(), IF_SourcePortEnd.data(),
                       IF_DestIPAddress.data(), IF_DestPortStart.data(), IF_DestPortEnd.data()})
    if (f)
      f->clear();
  for (const auto &mac : IF_MACAddress)
    if (mac)
      mac->clear();
  for (QComboBox *c : {IF_Protocol.data(), IF_Action.data()})
    if (c)
      c->setEditText(QString());
}

// A new virtual server starts with the full port range 1..65535.
void WLANController::VSNEW() {
  vsRule.vs_oper = kRuleAdd;
  setVSList(true);
  enable({VS_New, VS_Edit, VS_Delete}, false);
  enable({VS_Save, VS_Cancel}, true);
  setText(VS_Name, QString());
  setText(VS_IPAddress, QString());
  setText(VS_PortStart, QStringLiteral("1"));
  setText(VS_PortEnd, QStringLiteral("65535"));
  if (VS_Protocol)
    VS_Protocol->setEditText(QString());
}

// Fills the editor from the selected row. With no row selected, showIPRule returns early and the
// fields stay as they were.
void WLANController::IFEDIT() {
  ipRule.if_oper = kRuleChange;
  showIPRule(selectedRow(IPFilterList));
  setIPList(true);
  enable({IF_New, IF_Edit, IF_Delete}, false);
  enable({IF_Save, IF_Cancel}, true);
}

void WLANController::VSEDIT() {
  vsRule.vs_oper = kRuleChange;
  showVSRule(selectedRow(VirtualServicesList));
  setVSList(true);
  enable({VS_New, VS_Edit, VS_Delete}, false);
  enable({VS_Save, VS_Cancel}, true);
}

// Deletes at once, with no confirmation, using the hidden IFindex of the selected row. The rule is
// reset first, so only the operation and index are set.
void WLANController::IFDELETE() {
  const int row = selectedRow(IPFilterList);
  if (row < 0 || row >= IFInformation_list.size())
    return;
  ipRule = IPFilterRuleRecord();
  ipRule.if_oper = kRuleDelete;
  ipRule.if_index = quint32(IFInformation_list.at(row).toMap().value(QStringLiteral("IFindex")).toLongLong());
  setIPList(false);
  enable({IF_New}, true);
  enable({IF_Edit, IF_Delete, IF_Save, IF_Cancel}, false);
  sendApplyIPFilter();
}

// Deletes at once, with no confirmation, by the hidden VSIndex of the selected row. The rule is
// reset first, so only the operation and index are set.
void WLANController::VSDELETE() {
  const int row = selectedRow(VirtualServicesList);
  if (row < 0 || row >= VSInformation_list.size())
    return;
  vsRule = VirtualServerRuleRecord();
  vsRule.vs_oper = kRuleDelete;
  vsRule.vs_index = quint32(VSInformation_list.at(row).toMap().value(QStringLiteral("VSIndex")).toLongLong());
  setVSList(false);
  enable({VS_New}, true);
  enable({VS_Edit, VS_Delete, VS_Save, VS_Cancel}, false);
  sendApplyVirtualServer();
}

void WLANController::showIPRule(int rowIndex) {
  if (rowIndex < 0 || rowIndex >= IFInformation_list.size())
    return;
  const QVariantMap row = IFInformation_list.at(rowIndex).toMap();
  auto value = [&row](const char *key) {
    const QString v = row.value(QLatin1String(key)).toString();
    return v == kNone ? QString() : v;
  };
  setText(IF_Name, row.value(QStringLiteral("IFname")).toString());
  if (IF_Protocol)
    IF_Protocol->setEditText(row.value(QStringLiteral("IFprotocol")).toString());
  if (IF_Action)
    IF_Action->setEditText(row.value(QStringLiteral("IFaction")).toString());
  setText(IF_SourceIPAddress, value("IFsourceip"));
  setText(IF_DestIPAddress, value("IFdestip"));
  setText(IF_SourcePortStart, value("IFsourceportbegin"));
  setText(IF_SourcePortEnd, value("IFsourceportend"));
  setText(IF_DestPortStart, value("IFdestportbegin"));
  setText(IF_DestPortEnd, value("IFdestportend"));
  // A MAC text that is not six parts fills what it has; the rest stays empty.
  const QStringList octets = value("IFmacaddress").isEmpty() ? QStringList() : value("IFmacaddress").split(':');
  // Each part is cut to two characters. For example, "aa:bb:ccc" gives "aa", "bb" and "cc", and
  // the last three boxes stay empty.
  for (int i = 0; i < 6; ++i)
    setText(IF_MACAddress[i], octets.value(i).left(2));
}

void WLANController::showVSRule(int rowIndex) {
  if (rowIndex < 0 || rowIndex >= VSInformation_list.size())
    return;
  const QVariantMap row = VSInformation_list.at(rowIndex).toMap();
  setText(VS_Name, row.value(QStringLiteral("VSName")).toString());
  setText(VS_IPAddress, row.value(QStringLiteral("VSIP")).toString());
  const QString start = row.value(QStringLiteral("VSPortStart")).toString();
  const QString end = row.value(QStringLiteral("VSPortEnd")).toString();
  // Only a pair of "-" becomes empty fields. A single "-" would be shown as it is.
  const bool none = start == kNone && end == kNone;
  setText(VS_PortStart, none ? QString() : start);
  setText(VS_PortEnd, none ? QString() : end);
  if (VS_Protocol)
    VS_Protocol->setEditText(row.value(QStringLiteral("VSProtocol")).toString());
}

// Also runs on each selection change. setIPList(false) clears the fields first, then showIPRule
// refills them read-only, with Edit and Delete offered for the selected row.
void WLANController::IFCANCEL() {
  setIPList(false);
  const int row = selectedRow(IPFilterList);
  if (row < 0) {
    enable({IF_New}, true);
    enable({IF_Delete, IF_Edit, IF_Save, IF_Cancel}, false);
    return;
  }
  enable({IF_New, IF_Delete, IF_Edit}, true);
  enable({IF_Save, IF_Cancel}, false);
  showIPRule(row);
}

void WLANController::VSCANCEL() {
  setVSList(false);
  const int row = selectedRow(VirtualServicesList);
  if (row < 0) {
    enable({VS_New}, true);
    enable({VS_Delete, VS_Edit, VS_Save, VS_Cancel}, false);
    return;
  }
  enable({VS_New, VS_Delete, VS_Edit}, true);
  enable({VS_Save, VS_Cancel}, false);
  showVSRule(row);
}

// Dispatches by table. Any other table is ignored.
void WLANController::tableViewSelectionDidChange(QTableWidget *table) {
  if (table && table == IPFilterList)
    IFCANCEL();
  else if (table && table == VirtualServicesList)
    VSCANCEL();
}

// For positions 3 and 4 the port fields are cleared and disabled. Any other known position resets
// all four ports to 1..65535, even over typed values. Unknown text (-1) leaves the ports
// untouched.
void WLANController::protocolChosen() {
  const int position = getIndexofString(IF_Protocol->currentText(), protocolTable());
  QLineEdit *ports[] = {IF_SourcePortStart, IF_SourcePortEnd, IF_DestPortStart, IF_DestPortEnd};
  if (position == 3 || position == 4) {
    for (QLineEdit *f : ports) {
      if (f) {
        f->clear();
        f->setEnabled(false);
      }
    }
  } else if (position >= 0) {
    setText(IF_SourcePortStart, QStringLiteral("1"));
    setText(IF_DestPortStart, QStringLiteral("1"));
    setText(IF_SourcePortEnd, QStringLiteral("65535"));
    setText(IF_DestPortEnd, QStringLiteral("65535"));
    for (QLineEdit *f : ports)
      if (f)
        f->setEnabled(true);
  }
}

void WLANController::controlTextDidEndEditing(QLineEdit *field) {
  if (!field || (field != IF_SourceIPAddress && field != IF_DestIPAddress))
    return;
  if (field->text().isEmpty())
    return;
  setAddressFormatter(field, true);
  if (auto *binding = field->findChild<QELFormatterBinding *>(QString(), Qt::FindDirectChildrenOnly))
    binding->normalise();
  if (field->text() == QLatin1String("0.0.0.0")) {
    setAddressFormatter(field, false);
    field->clear();
  }
}

// Returns one text per MAC box, in order. A null box gives empty text, so the list keeps its
// positions.
QStringList WLANController::macFields() const {
  QStringList six;
  for (const auto &mac : IF_MACAddress)
    six << text(mac);
  return six;
}

// ---- saving ----

void WLANController::IFListSave() {
  const QString name = text(IF_Name);
  if (name.isEmpty()) {
    alertOK(QStringLiteral("The name should not be null!"));
    return;
  }
  // An empty address is skipped because empty means no address. Each non-empty one is formatted
  // and normalised before it is validated.
  for (auto [field, message] : {std::pair{IF_SourceIPAddress.data(), "The Source IP address is invalid!"},
                                std::pair{IF_DestIPAddress.data(), "The Dest IP address is invalid!"}}) {
    if (!field || field->text().isEmpty())
      continue;
    setAddressFormatter(field, true);
    if (auto *binding = field->findChild<QELFormatterBinding *>(QString(), Qt::FindDirectChildrenOnly))
      binding->normalise();
    if (!isIPAddressValid(field->text())) {
      alertOK(QString::fromLatin1(message));
      return;
    }
  }
  if (intValue(text(IF_SourcePortStart)) > intValue(text(IF_SourcePortEnd))) {
    alertOK(QStringLiteral("The Source port range is invalid!"));
    return;
  }
  if (intValue(text(IF_DestPortStart)) > intValue(text(IF_DestPortEnd))) {
    alertOK(QStringLiteral("The Dest port range is invalid!"));
    return;
  }
  // A typed protocol or action that is in no table is refused like an empty one.
  const int protocol = IF_Protocol ? getIndexofString(IF_Protocol->currentText(), protocolTable()) : -1;
  if (protocol < 0) {
    alertOK(QStringLiteral("The protocol should be selected!"));
    return;
  }
  const int action = IF_Action ? getIndexofString(IF_Action->currentText(), actionTable()) : -1;
  if (action < 0) {
    alertOK(QStringLiteral("The action should be selected!"));
    return;
  }
  // State 1 is refused and state 2 is joined with ':'. Any other state becomes the empty-MAC
  // marker. In that case, a rule with both addresses empty and protocol position 3 or 4 is
  // refused, because protocolChosen leaves no ports for those positions.
  const QStringList six = macFields();
  QString mac;
  switch (getStateforMacAddress(six)) {
  case 1:
    alertOK(QStringLiteral("The MAC address is invalid!"));
    return;
  case 2:
    mac = six.join(QLatin1Char(':'));
    break;
  default:
    if (text(IF_SourceIPAddress).isEmpty() && text(IF_DestIPAddress).isEmpty() && (protocol == 3 || protocol == 4)) {
      alertOK(QStringLiteral("The IP address, port range and MAC address can not be all Null!"));
      return;
    }
    mac = QString::fromLatin1(WLANMsg::kEmptyMac);
  }
  // An add sends index 0. A change sends the hidden IFindex of the selected row, or 0 when no row
  // is selected.
  const int row = selectedRow(IPFilterList);
  ipRule.if_index = ipRule.if_oper == kRuleAdd || row < 0 || row >= IFInformation_list.size()
                        ? 0
                        : quint32(IFInformation_list.at(row).toMap().value(QStringLiteral("IFindex")).toLongLong());
  ipRule.if_name = name;
  ipRule.if_dest_ip = text(IF_DestIPAddress).isEmpty() ? QStringLiteral("0.0.0.0") : text(IF_DestIPAddress);
  ipRule.if_source_ip = text(IF_SourceIPAddress).isEmpty() ? QStringLiteral("0.0.0.0") : text(IF_SourceIPAddress);
  // Converts the 0-based table index back to the 1-based wire code.
  ipRule.if_protocol = quint32(protocol + 1);
  ipRule.if_action = quint32(action);
  // Ports are clamped to 0..65535. For example, "70000" is sent as 65535.
  ipRule.if_source_port_b = quint32(std::clamp<qint64>(intValue(text(IF_SourcePortStart)), 0, 65535));
  ipRule.if_source_port_e = quint32(std::clamp<qint64>(intValue(text(IF_SourcePortEnd)), 0, 65535));
  ipRule.if_dest_port_b = quint32(std::clamp<qint64>(intValue(text(IF_DestPortStart)), 0, 65535));
  ipRule.if_dest_port_e = quint32(std::clamp<qint64>(intValue(text(IF_DestPortEnd)), 0, 65535));
  ipRule.if_mac_address = mac;
  // The editor closes before the request is sent. The list changes only after the router answers.
  setIPList(false);
  enable({IF_New}, true);
  enable({IF_Edit, IF_Delete, IF_Save, IF_Cancel}, false);
  sendApplyIPFilter();
}

void WLANController::VSListSave() {
  const QString name = text(VS_Name);
  if (name.isEmpty()) {
    alertOK(QStringLiteral("The name should not be null!"));
    return;
  }
  // The address is normalised before it is read, so the validity check sees the normalised text.
  if (VS_IPAddress && !VS_IPAddress->text().isEmpty())
    if (auto *binding = VS_IPAddress->findChild<QELFormatterBinding *>(QString(), Qt::FindDirectChildrenOnly))
      binding->normalise();
  const QString address = text(VS_IPAddress);
  if (address.isEmpty() || !isIPAddressValid(address)) {
    alertOK(QStringLiteral("The IP address is invalid!"));
    return;
  }
  if (text(VS_PortStart).isEmpty() || text(VS_PortEnd).isEmpty()) {
    alertOK(QStringLiteral("The port range should not be null!"));
    return;
  }
  if (intValue(text(VS_PortStart)) > intValue(text(VS_PortEnd))) {
    alertOK(QStringLiteral("The port range is invalid!"));
    return;
  }
  const int protocol = VS_Protocol ? getIndexofString(VS_Protocol->currentText(), protocolTable()) : -1;
  // Only the first three protocols are allowed, matching the range that showVirtualServerList
  // displays.
  if (protocol < 0 || protocol > 2) {
    alertOK(QStringLiteral("The protocol should be selected!"));
    return;
  }
  const int row = selectedRow(VirtualServicesList);
  // Same index rule as IFListSave: 0 for an add or when no row is selected.
  vsRule.vs_index = vsRule.vs_oper == kRuleAdd || row < 0 || row >= VSInformation_list.size()
                        ? 0
                        : quint32(VSInformation_list.at(row).toMap().value(QStringLiteral("VSIndex")).toLongLong());
  // Ports are clamped to 0..65535 after the order check.
  vsRule.vs_port_b = quint32(std::clamp<qint64>(intValue(text(VS_PortStart)), 0, 65535));
  vsRule.vs_port_e = quint32(std::clamp<qint64>(intValue(text(VS_PortEnd)), 0, 65535));
  vsRule.vs_protocol = quint32(protocol + 1);
  vsRule.vs_ip_address = address;
  vsRule.vs_name = name;
  setVSList(false);
  enable({VS_New}, true);
  enable({VS_Edit, VS_Delete, VS_Save, VS_Cancel}, false);
  sendApplyVirtualServer();
}
