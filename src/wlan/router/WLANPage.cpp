#include "WLANPage.h"

#include "Sheet.h"
#include "WLANController.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>

namespace {

struct Form {
  WLANController *c;
  int tab;
  QGroupBox *box;
  QGridLayout *grid;
  int row = 0;

  QLabel *label(const QString &key) {
    auto *l = new QLabel(key, box);
    c->wordedControls[tab].append({l, key});
    grid->addWidget(l, row, 0);
    return l;
  }
  template <typename W> W *add(const QString &labelKey, W *w, QLabel **labelOut = nullptr) {
    QLabel *l = label(labelKey);
    if (labelOut)
      *labelOut = l;
    grid->addWidget(w, row++, 1);
    return w;
  }
};

QLineEdit *lineEdit(WLANController *c, QWidget *parent, const char *name) {
  auto *e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  QObject::connect(e, &QLineEdit::textEdited, c, [c, e] { c->controlTextDidChange(e); });
  QObject::connect(e, &QLineEdit::editingFinished, c, [c, e] { c->controlTextDidEndEditing(e); });
  return e;
}

// Tells a choice in a combo box from a change of its value: a list opened and closed again, or
// the shown value picked again, changes nothing. A choice changes the value in the same breath
// as it is announced; a change from elsewhere (a read, a cancel) is forgotten as soon as the
// user begins anything on the box (a click, a key or the wheel, on the box or its text).
class ValueChange : public QObject {
public:
  explicit ValueChange(QComboBox *box) : QObject(box) {
    box->installEventFilter(this);
    if (box->lineEdit())
      box->lineEdit()->installEventFilter(this);
    connect(box, &QComboBox::currentTextChanged, this, [this] { changed_ = true; });
  }
  // Whether the value changed since the user began; asking forgets it.
  bool take() { return std::exchange(changed_, false); }

protected:
  bool eventFilter(QObject *, QEvent *event) override {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
      changed_ = false;
      break;
    default:
      break;
    }
    return false;
  }

private:
  bool changed_ = false;
};

// The text of a read-only combo box opens its list, as the box's arrow does: the press is handed
// to the box as a press on its arrow. Opening the list here directly would leave out what the
// box does for a press of its own, keeping the list open through the release of the same click;
// under a window manager that release reaches the list and closed it at once.
class OpensList : public QObject {
public:
  explicit OpensList(QComboBox *box) : QObject(box), box_(box) { box->lineEdit()->installEventFilter(this); }

protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() != QEvent::MouseButtonPress || !box_->isEnabled())
      return false;
    const auto *press = static_cast<QMouseEvent *>(event);
    if (press->button() != Qt::LeftButton)
      return false;
    QStyleOptionComboBox option;
    option.initFrom(box_);
    option.editable = true;
    option.frame = box_->hasFrame();
    option.subControls = QStyle::SC_All;
    const QPoint arrow =
        box_->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box_).center();
    QMouseEvent onArrow(QEvent::MouseButtonPress, QPointF(arrow), box_->mapToGlobal(QPointF(arrow)), Qt::LeftButton,
                        press->buttons(), press->modifiers(), press->pointingDevice());
    QCoreApplication::sendEvent(box_, &onArrow);
    return true;
  }

private:
  QComboBox *box_;
};

// The box shows the device's value as its text, which leaves its current row where the list
// was filled ("Auto"): the list opens at the row of the value shown, as any choice list does.
class ShownValueCombo : public QComboBox {
public:
  using QComboBox::QComboBox;
  void showPopup() override {
    const int row = findText(currentText(), Qt::MatchExactly);
    if (row >= 0 && row != currentIndex()) {
      const QSignalBlocker quiet(this);
      setCurrentIndex(row);
    }
    QComboBox::showPopup();
  }
};

QComboBox *combo(WLANController *c, QWidget *parent, const char *name) {
  auto *b = new ShownValueCombo(parent);
  b->setObjectName(QLatin1String(name));
  // The box shows what the device reports even where its list has no such entry, but the user
  // only chooses from the list: a typed text is no value Apply could send.
  b->setEditable(true);
  b->lineEdit()->setReadOnly(true);
  new OpensList(b);
  b->setInsertPolicy(QComboBox::NoInsert);
  b->setMinimumWidth(140);
  auto *change = new ValueChange(b);
  QObject::connect(b, &QComboBox::activated, c, [c, b, change] {
    if (change->take())
      c->comboBoxSelectionDidChange(b);
  });
  return b;
}

QPushButton *button(WLANController *c, QWidget *parent, int tab, const QString &key, const char *name,
                    void (WLANController::*action)()) {
  auto *b = new QPushButton(key, parent);
  b->setObjectName(QLatin1String(name));
  c->wordedControls[tab].append({b, key});
  QObject::connect(b, &QPushButton::clicked, c, action);
  return b;
}

// A radio matrix as the field of the form's next row: one button per (tag, wording key), in a
// group whose ids are the tags.
QButtonGroup *matrixRow(Form &f, const char *labelKey, QList<QPair<int, QString>> cells,
                        void (WLANController::*action)()) {
  auto *row = new QWidget(f.box);
  auto *layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto *group = new QButtonGroup(row);
  for (const auto &[tag, key] : cells) {
    auto *r = new QRadioButton(key, row);
    f.c->wordedControls[f.tab].append({r, key});
    group->addButton(r, tag);
    layout->addWidget(r);
  }
  layout->addStretch();
  QObject::connect(group, &QButtonGroup::idClicked, f.c, action);
  f.add(QLatin1String(labelKey), row);
  return group;
}

// A settings tab: one worded box (its outlet set) holding a grid of labelled rows.
Form page(WLANController *c, QTabWidget *tabs, int tab, const char *boxKey, QPointer<QGroupBox> &outlet) {
  const QString identifier = WLANController::tabIdentifiers().at(tab);
  auto *p = new QWidget(tabs);
  p->setObjectName(identifier);
  auto *v = new QVBoxLayout(p);
  auto *box = new QGroupBox(QLatin1String(boxKey), p);
  c->wordedControls[tab].append({box, QLatin1String(boxKey)});
  v->addWidget(box);
  v->addStretch();
  tabs->addTab(p, identifier);
  outlet = box;
  return Form{c, tab, box, new QGridLayout(box)};
}

struct PageButton {
  QPointer<QPushButton> *out;
  const char *key;
  const char *name;
  void (WLANController::*action)();
};

// The tab's buttons, right-aligned in its last row, in the order given.
void buttonRow(Form &f, std::initializer_list<PageButton> buttons) {
  auto *h = new QHBoxLayout;
  h->addStretch();
  f.grid->addLayout(h, f.row++, 0, 1, 2);
  for (const PageButton &b : buttons) {
    *b.out = button(f.c, f.box, f.tab, QLatin1String(b.key), b.name, b.action);
    h->addWidget(*b.out);
  }
}

// A worded check box of the Firewall tab that acts when clicked.
QCheckBox *firewallSwitch(WLANController *c, QGroupBox *box, const char *key, const char *name,
                          void (WLANController::*action)()) {
  auto *b = new QCheckBox(QLatin1String(key), box);
  b->setObjectName(QLatin1String(name));
  c->wordedControls[2].append({b, QLatin1String(key)});
  QObject::connect(b, &QCheckBox::clicked, c, action);
  return b;
}

void buildBasic(WLANController *c, QTabWidget *tabs) {
  Form f = page(c, tabs, 0, "Basic Settings", c->BasicSettings);
  c->SSIDName = f.add("Network Name(SSID)", lineEdit(c, f.box, "SSIDName"));
  c->channel = f.add("Frequency(Channel)", combo(c, f.box, "channel"));
  c->WLANMode = f.add("Network Mode", combo(c, f.box, "WLANMode"));
  c->WLANRate = f.add("Rate", combo(c, f.box, "WLANRate"));
  c->brocastEnable = matrixRow(f, "Broadcast SSID", {{0, QStringLiteral("Enabled")}, {1, QStringLiteral("Disabled")}},
                               &WLANController::hideSSIDBroadcast);
  buttonRow(f, {{&c->wifiRestore, "Restore", "wifiRestore", &WLANController::restoreBasic},
                {&c->WLANBasicApply, "Apply", "WLANBasicApply", &WLANController::applyBasic},
                {&c->WLANBasicCancel, "Cancel", "WLANBasicCancel", &WLANController::cancelBasic}});
}

void buildSecurity(WLANController *c, QTabWidget *tabs) {
  Form f = page(c, tabs, 1, "Security Settings", c->SecuritySettings);
  c->authenticationType = f.add("Security Mode", combo(c, f.box, "authenticationType"));
  c->MAXNum = f.add("MAX Staion Number", combo(c, f.box, "MAXNum"));
  c->encryptionMode = f.add("Encrypt Type", combo(c, f.box, "encryptionMode"));
  {
    // The pass phrase is a secret: hidden as typed, shown only on request.
    auto *row = new QWidget(f.box);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    c->WPAPreShredKey = lineEdit(c, row, "WPAPreShredKey");
    c->WPAPreShredKey->setEchoMode(QLineEdit::Password);
    c->showPassPhrase = new QCheckBox(QStringLiteral("Show"), row);
    c->showPassPhrase->setObjectName(QStringLiteral("showPassPhrase"));
    c->wordedControls[1].append({c->showPassPhrase.data(), QStringLiteral("Show")});
    QObject::connect(c->showPassPhrase, &QCheckBox::toggled, c, &WLANController::showSecrets);
    h->addWidget(c->WPAPreShredKey, 1);
    h->addWidget(c->showPassPhrase);
    f.add("Pass Phrase", row);
  }
  for (int i = 0; i < 4; ++i) {
    auto *row = new QWidget(f.box);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    const QByteArray keyName = "WEPKey" + QByteArray::number(i + 1);
    const QByteArray modelName = "WEPKeyModel" + QByteArray::number(i + 1);
    c->WEPKeyModel[i] = combo(c, row, modelName.constData());
    c->WEPKeyModel[i]->setMinimumWidth(90);
    c->WEPKey[i] = lineEdit(c, row, keyName.constData());
    c->WEPKey[i]->setEchoMode(QLineEdit::Password);
    h->addWidget(c->WEPKeyModel[i]);
    h->addWidget(c->WEPKey[i], 1);
    QLabel *label = nullptr;
    f.add(QStringLiteral("WEP Keys %1").arg(i + 1), row, &label);
    c->WEPKeyLabel[i] = label;
  }
  QLabel *indexLabel = nullptr;
  c->WEPKeyIndex = f.add("Default Key", combo(c, f.box, "WEPKeyIndex"), &indexLabel);
  c->WEPKeyIndexLabel = indexLabel;
  buttonRow(f, {{&c->WLANSecurityApply, "Apply", "WLANSecurityApply", &WLANController::applySecurity},
                {&c->WLANSecurityCancel, "Cancel", "WLANSecurityCancel", &WLANController::cancelSecurity}});
}

void buildRouter(WLANController *c, QTabWidget *tabs) {
  Form f = page(c, tabs, 3, "Router Settings", c->RouterSettings);
  c->IPAddress = f.add("IP Address", lineEdit(c, f.box, "IPAddress"));
  c->subnetMask = f.add("Subnet Mask", lineEdit(c, f.box, "subnetMask"));
  c->DHCPServerEnable = matrixRow(f, "DHCP Server", {{0, QStringLiteral("Disabled")}, {1, QStringLiteral("Enabled")}},
                                  &WLANController::enableDHCPServer);
  c->DHCPStartIP = f.add("DHCP Start IP", lineEdit(c, f.box, "DHCPStartIP"));
  c->DHCPEndIP = f.add("DHCP End IP", lineEdit(c, f.box, "DHCPEndIP"));
  c->DHCPLeaseTime = f.add("DHCP Lease Time(h)", lineEdit(c, f.box, "DHCPLeaseTime"));
  buttonRow(f, {{&c->DHCPApply, "Apply", "DHCPApply", &WLANController::applyDHCP},
                {&c->DHCPCancel, "Cancel", "DHCPCancel", &WLANController::cancelDHCP}});
}

QTableWidget *ruleTable(WLANController *c, QWidget *parent, int tab, const char *name,
                        QList<QPair<QString, QString>> columns) {
  auto *t = new QTableWidget(0, int(columns.size()), parent);
  t->setObjectName(QLatin1String(name));
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->verticalHeader()->hide();
  t->horizontalHeader()->setStretchLastSection(true);
  int column = 0;
  for (const auto &[identifier, key] : columns) {
    // The header keeps its key: the tab's wording words it and sizes the column to the title.
    auto *item = new QTableWidgetItem(key);
    item->setData(Qt::UserRole, key);
    t->setHorizontalHeaderItem(column++, item);
  }
  c->wordedControls[tab].append({t, QString()});
  QObject::connect(t, &QTableWidget::itemSelectionChanged, c, [c, t] { c->tableViewSelectionDidChange(t); });
  return t;
}

// The six sheet buttons in one row.
QHBoxLayout *sheetButtons(WLANController *c, QWidget *parent, QPointer<QPushButton> *out[6],
                          void (WLANController::*actions[6])(), const char *prefix) {
  static const char *const keys[] = {"New", "Edit", "Delete", "Save", "Cancel", "Close"};
  auto *h = new QHBoxLayout;
  for (int i = 0; i < 6; ++i) {
    const QByteArray name = QByteArray(prefix) + keys[i];
    *out[i] = button(c, parent, 2, QLatin1String(keys[i]), name.constData(), actions[i]);
    h->addWidget(*out[i]);
  }
  return h;
}

// A rule sheet: the rule table above, an editor grid of worded labels and fields below, the six
// sheet buttons last. Each label is made before its fields, so the focus runs in reading order.
struct RuleSheet {
  WLANController *c;
  QDialog *d;
  QVBoxLayout *v;
  QWidget *editor = nullptr;
  QGridLayout *grid = nullptr;

  RuleSheet(WLANController *c, QWidget *parent, QPointer<QDialog> &window, const char *name, const char *key,
            QSize size, QPointer<QTableWidget> &table, const char *tableName, QList<QPair<QString, QString>> columns)
      : c(c), d(new Sheet(parent)) {
    d->setObjectName(QLatin1String(name));
    c->wordedControls[2].append({d, QLatin1String(key)});
    d->resize(size);
    window = d;
    v = new QVBoxLayout(d);
    table = ruleTable(c, d, 2, tableName, std::move(columns));
    v->addWidget(table, 1);
    editor = new QWidget(d);
    grid = new QGridLayout(editor);
  }

  void label(const char *key, int r, int col) {
    auto *l = new QLabel(QLatin1String(key), editor);
    c->wordedControls[2].append({l, QLatin1String(key)});
    grid->addWidget(l, r, col);
  }

  // A label and its field in the next cell.
  QLineEdit *field(const char *key, const char *name, int r, int col, int columnSpan = 1) {
    label(key, r, col);
    QLineEdit *e = lineEdit(c, editor, name);
    grid->addWidget(e, r, col + 1, 1, columnSpan);
    return e;
  }

  QComboBox *choice(const char *key, const char *name, int r, int col) {
    label(key, r, col);
    QComboBox *b = combo(c, editor, name);
    grid->addWidget(b, r, col + 1);
    return b;
  }

  // A port range: its label, then the start and end fields side by side in one cell.
  void range(const char *key, QPointer<QLineEdit> &start, const char *startName, QPointer<QLineEdit> &end,
             const char *endName, int r, int col) {
    label(key, r, col);
    start = lineEdit(c, editor, startName);
    end = lineEdit(c, editor, endName);
    auto *h = new QHBoxLayout;
    h->addWidget(start);
    h->addWidget(end);
    grid->addLayout(h, r, col + 1);
  }

  void finish(QPointer<QPushButton> *out[6], void (WLANController::*actions[6])(), const char *prefix) {
    v->addWidget(editor);
    v->addLayout(sheetButtons(c, d, out, actions, prefix));
  }
};

void buildIPFilterSheet(WLANController *c, QWidget *parent) {
  RuleSheet s(c, parent, c->IPFilterWindow, "IPFilterWindow", "IP Filter", QSize(760, 480), c->IPFilterList,
              "IPFilterList",
              {{"Name", "Comment"},
               {"Source IP Address", "Source IP Address"},
               {"Source Port Start", "Source Port Start"},
               {"Source Port End", "Source Port End"},
               {"Destination IP Address", "Destination IP Address"},
               {"Destination Port Start", "Destination Port Start"},
               {"Destination Port End", "Destination Port End"},
               {"Protocol", "Protocol"},
               {"Action", "Action"},
               {"Mac Address", "MAC address"}});
  c->IF_Name = s.field("Comment", "IF_Name", 0, 0, 3);
  c->IF_SourceIPAddress = s.field("Source IP Address", "IF_SourceIPAddress", 1, 0);
  s.range("Source Port Range", c->IF_SourcePortStart, "IF_SourcePortStart", c->IF_SourcePortEnd, "IF_SourcePortEnd", 1,
          2);
  c->IF_DestIPAddress = s.field("Dest IP Address", "IF_DestIPAddress", 2, 0);
  s.range("Dest Port Range", c->IF_DestPortStart, "IF_DestPortStart", c->IF_DestPortEnd, "IF_DestPortEnd", 2, 2);
  c->IF_Protocol = s.choice("Protocol", "IF_Protocol", 3, 0);
  c->IF_Action = s.choice("Action", "IF_Action", 3, 2);
  s.label("MAC Address", 4, 0);
  auto *mac = new QHBoxLayout;
  for (int i = 0; i < 6; ++i) {
    const QByteArray name = "IF_MACAddress" + QByteArray::number(i + 1);
    c->IF_MACAddress[i] = lineEdit(c, s.editor, name.constData());
    c->IF_MACAddress[i]->setMaximumWidth(40);
    mac->addWidget(c->IF_MACAddress[i]);
  }
  mac->addStretch();
  s.grid->addLayout(mac, 4, 1, 1, 3);
  QPointer<QPushButton> *out[6] = {&c->IF_New, &c->IF_Edit, &c->IF_Delete, &c->IF_Save, &c->IF_Cancel, &c->IF_Close};
  void (WLANController::*actions[6])() = {&WLANController::IFNEW,    &WLANController::IFEDIT,
                                          &WLANController::IFDELETE, &WLANController::IFListSave,
                                          &WLANController::IFCANCEL, &WLANController::IFListClose};
  s.finish(out, actions, "IF_");
}

void buildVirtualServerSheet(WLANController *c, QWidget *parent) {
  RuleSheet s(c, parent, c->VirtualServicesWindow, "VirtualServicesWindow", "Virtual Server", QSize(600, 420),
              c->VirtualServicesList, "VirtualServicesList",
              {{"Name", "Comment"},
               {"IP Address", "IP Address"},
               {"Port start", "Port Start"},
               {"Port end", "Port End"},
               {"Protocol", "Protocol"}});
  c->VS_Name = s.field("Comment", "VS_Name", 0, 0);
  c->VS_IPAddress = s.field("IP Address", "VS_IPAddress", 0, 2);
  s.range("Port Range", c->VS_PortStart, "VS_PortStart", c->VS_PortEnd, "VS_PortEnd", 1, 0);
  c->VS_Protocol = s.choice("Protocol", "VS_Protocol", 1, 2);
  QPointer<QPushButton> *out[6] = {&c->VS_New, &c->VS_Edit, &c->VS_Delete, &c->VS_Save, &c->VS_Cancel, &c->VS_Close};
  void (WLANController::*actions[6])() = {&WLANController::VSNEW,    &WLANController::VSEDIT,
                                          &WLANController::VSDELETE, &WLANController::VSListSave,
                                          &WLANController::VSCANCEL, &WLANController::VSListClose};
  s.finish(out, actions, "VS_");
}

void buildFirewall(WLANController *c, QTabWidget *tabs, QWidget *sheetParent) {
  const QString identifier = WLANController::tabIdentifiers().at(2);
  auto *p = new QWidget(tabs);
  p->setObjectName(identifier);
  auto *v = new QVBoxLayout(p);
  auto box = [&](const char *key) {
    auto *b = new QGroupBox(QLatin1String(key), p);
    c->wordedControls[2].append({b, QLatin1String(key)});
    v->addWidget(b);
    return b;
  };
  c->IPFilter = box("IP Filter");
  auto *g1 = new QGridLayout(c->IPFilter);
  c->IPFilterEnable =
      firewallSwitch(c, c->IPFilter, "MAC/IP/Port Filtering", "IPFilterEnable", &WLANController::enableIPFilter);
  g1->addWidget(c->IPFilterEnable, 0, 0, 1, 2);
  auto *policyLabel = new QLabel(QStringLiteral("Default Policy"), c->IPFilter);
  c->wordedControls[2].append({policyLabel, QStringLiteral("Default Policy")});
  g1->addWidget(policyLabel, 1, 0);
  c->IPFilterPolicy = combo(c, c->IPFilter, "IPFilterPolicy");
  g1->addWidget(c->IPFilterPolicy, 1, 1);
  c->IPFilterAdvanced =
      button(c, c->IPFilter, 2, QStringLiteral("Advanced"), "IPFilterAdvanced", &WLANController::advancedIPFilter);
  g1->addWidget(c->IPFilterAdvanced, 1, 2);
  c->VirtualServer = box("Virtual Server");
  auto *g2 = new QGridLayout(c->VirtualServer);
  c->virtualServerEnable = firewallSwitch(c, c->VirtualServer, "Virtual Server Settings", "virtualServerEnable",
                                          &WLANController::enableVirtualServer);
  g2->addWidget(c->virtualServerEnable, 0, 0);
  c->virtualServerAdvanced = button(c, c->VirtualServer, 2, QStringLiteral("Advanced"), "virtualServerAdvanced",
                                    &WLANController::advancedVirtualServer);
  g2->addWidget(c->virtualServerAdvanced, 0, 1);
  v->addStretch();
  tabs->insertTab(2, p, identifier);
  buildIPFilterSheet(c, sheetParent);
  buildVirtualServerSheet(c, sheetParent);
}

} // namespace

QWidget *WLANPage::build(WLANController *c, QWidget *parent) {
  auto *view = new QWidget(parent);
  view->setObjectName(QStringLiteral("WLAN"));
  auto *layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  // Says why the page is disabled, or that an apply was taken; never a window of its own.
  c->statusNote = new QLabel(view);
  c->statusNote->setObjectName(QStringLiteral("WLANStatusNote"));
  c->statusNote->setWordWrap(true);
  // Its line is kept while it is hidden: a note that comes and goes after a save moves no field
  // under the pointer.
  QSizePolicy notePolicy = c->statusNote->sizePolicy();
  notePolicy.setRetainSizeWhenHidden(true);
  c->statusNote->setSizePolicy(notePolicy);
  c->statusNote->setMinimumHeight(c->statusNote->fontMetrics().lineSpacing());
  c->statusNote->hide();
  layout->addWidget(c->statusNote);
  auto *tabs = new QTabWidget(view);
  tabs->setObjectName(QStringLiteral("WLANTab"));
  layout->addWidget(tabs);
  c->WLANView = view;
  c->WLANTab = tabs;
  buildBasic(c, tabs);
  buildSecurity(c, tabs);
  buildRouter(c, tabs);
  buildFirewall(c, tabs, parent ? parent->window() : view);
  return view;
}
