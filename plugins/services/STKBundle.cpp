// The SIM toolkit tab's plug-in: the SIM application's menu (title, item list, Select, Back,
// Exit) and its alert, input and information panels, shown in the page below the menu so that
// nothing blocks the program. The host fills it through the declared interface; the buttons
// call the host's answers by name.
#include "PlugInHosts.h"
#include "PlugInInterface.h"
#include "STKPlugInInterface.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// The host sets texts, items and visibility through the STK interface, and every setter builds the
// view first. User actions go back through `SelectClicked` on the typed host or through named
// methods on the host object.
class STKBundle : public QObject, public QELPlugInInterface, public STKPlugInInterface {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QELPlugInInterface_iid)
  Q_INTERFACES(QELPlugInInterface STKPlugInInterface)
public:
  // There is nothing to prepare: the view is built on first use, and the host is set later.
  bool initWithParam(const QVariantMap &) override { return true; }

  // Builds on the first call only. Every method that touches a widget calls this first, so the
  // widget pointers are never null there.
  QWidget *bundleView() override {
    if (!view_)
      build();
    return view_;
  }

  int interfaceVersion() const override { return 1; }
  // `host_` is a QPointer, so it turns null when the host is destroyed. `tell` and `typedHost`
  // then do nothing.
  QObject *hostController() const override { return host_; }
  void setHostController(QObject *host) override { host_ = host; }
  // 1: the device has gone, 2: a device came.
  void STK_OnReceiveNetCardStatusChange(int status) override {
    // Only status 1 counts as gone; any other value clears the flag.
    deviceGone_ = status == 1;
    bundleView();
    noMenu_->setText(noMenuText());
  }
  // Replaces the English placeholders with the host's wording. Without a typed host the keys
  // themselves show, e.g. "STK_Select" on the Select button.
  void Init_STK_nib() override {
    bundleView();
    select_->setText(word("STK_Select"));
    back_->setText(word("STK_Back"));
    exit_->setText(word("STK_Exit"));
    alertOK_->setText(word("OK"));
    alertCancel_->setText(word("Cancel"));
    inputOK_->setText(word("OK"));
    inputCancel_->setText(word("Cancel"));
    infoClose_->setText(word("OK"));
    noMenu_->setText(noMenuText());
  }
  // The comma operator builds the view before the button is used, all in one statement.
  void SelectBtnSetEnabled(bool on) override { bundleView(), select_->setEnabled(on); }
  void BackBtnSetEnabled(bool on) override { bundleView(), back_->setEnabled(on); }
  void ExitBtnSetEnabled(bool on) override { bundleView(), exit_->setEnabled(on); }
  // Clears only the pending entries. The shown rows stay until `menuListReloadData` replaces them.
  void clearMenuContextList() override { entries_.clear(); }
  void menutitleSetStringValue(const QString &title) override { bundleView(), title_->setText(title); }
  // Each entry contributes its "menu" text. An entry without that key still adds a row, with empty
  // text.
  void menuContextListAddObj(const QVariantMap &entry) override {
    entries_ << entry.value(QStringLiteral("menu")).toString();
  }
  // Replaces every row with the collected entries, then swaps between the list and the no-menu
  // notice.
  void menuListReloadData() override {
    bundleView();
    list_->clear();
    list_->addItems(entries_);
    showWhetherThereIsAMenu();
  }
  void menuListDeselectAll() override {
    bundleView();
    // Setting the row to -1 emits `currentRowChanged(-1)` when a row was current, and the
    // connection made in `build` then disables Select.
    list_->clearSelection();
    list_->setCurrentRow(-1);
  }
  // Location, SMSR status, the lengths and the UI flag are held for the host to read back. Nothing
  // here acts on them.
  void setCurrentLocation(int location) override { location_ = location; }
  int getCurrentLocation() const override { return location_; }
  void SMSRStatusShutInfoWin() override { infoWindowShutDown(); }
  void infoWindowShutDown() override { bundleView(), info_->hide(); }
  void setSMSRStatus(int status) override { smsrStatus_ = status; }
  int getSMSRStatus() const override { return smsrStatus_; }
  void alertTextSetStringValue(const QString &text) override { bundleView(), alertText_->setText(text); }
  void popAlertWindow() override { bundleView(), alert_->show(); }
  // Shows or hides both alert buttons together, leaving only the text when hidden.
  void hidePopAlertWindowBtn(bool hidden) override {
    bundleView();
    alertOK_->setVisible(!hidden);
    alertCancel_->setVisible(!hidden);
  }
  void informationTextSetStringValue(const QString &text) override { bundleView(), infoText_->setText(text); }
  void popInformationWindow() override { bundleView(), info_->show(); }
  void minLengthSetStringValue(const QString &text) override { bundleView(), minLabel_->setText(text); }
  void setMinLen(int length) override { minLen_ = length; }
  int getMinLen() const override { return minLen_; }
  void maxLengthSetStringValue(const QString &text) override { bundleView(), maxLabel_->setText(text); }
  void setMaxLen(int length) override {
    maxLen_ = length;
    bundleView();
    // The field's limit never exceeds 512. For example, 160 gives 160, while 0 or -1 gives 512 and
    // 1000 gives 512. `maxLen_` keeps the value as given.
    input_->setMaxLength(length > 0 ? std::min(length, 512) : 512);
  }
  int getMaxLen() const override { return maxLen_; }
  void inputTitleSetStringValue(const QString &text) override { bundleView(), inputTitle_->setText(text); }
  void inputTextSetStringValue(const QString &text) override { bundleView(), input_->setText(text); }
  // Being const, this cannot build the view, so it returns empty text before the view exists.
  QString inputTextStringValue() const override { return input_ ? input_->text() : QString(); }
  void popInputWindow() override {
    bundleView();
    inputPanel_->show();
    // Focus moves to the field so the user can type the answer straight away.
    input_->setFocus();
  }
  void setResultOfIn(int result) override { resultOfIn_ = result; }
  void setMenuTitleTextColor(const QColor &colour) override {
    bundleView();
    QPalette p = title_->palette();
    // A QLabel draws its text in the WindowText role, so this recolours only the title.
    p.setColor(QPalette::WindowText, colour);
    title_->setPalette(p);
  }
  void setIsNewUI(bool on) override { newUI_ = on; }
  bool getIsNewUI() const override { return newUI_; }
  void closeAlertWindow() override { bundleView(), alert_->hide(); }
  void closeInputWindow() override { bundleView(), inputPanel_->hide(); }
  void setMainWindow(QWidget *window) override { mainWindow_ = window; }

private:
  QString word(const char *key) const {
    STKHostInterface *host = typedHost();
    // Falls back to the key itself when the host lacks the typed interface.
    return host ? host->getLanguageString(QLatin1String(key)) : QString(QLatin1String(key));
  }
  // The host's typed side; null for a host without it.
  STKHostInterface *typedHost() const { return qobject_cast<STKHostInterface *>(host_.data()); }
  // Calls the host's method by name, synchronously. If the host has no such invokable method,
  // `invokeMethod` returns false and nothing runs.
  void tell(const char *method) {
    if (host_)
      QMetaObject::invokeMethod(host_, method, Qt::DirectConnection);
  }

  // Without a device there is no card to offer a menu: the page says what is missing.
  QString noMenuText() const {
    // The device-gone sentence is itself a wording key, translated like the others.
    return word(deviceGone_ ? "No device is connected. Plug in your modem." : "STK_NoMenu");
  }
  // A SIM without a toolkit menu (or a card that has gone) would leave an empty box that looks
  // like a page still loading: the page says there is nothing to choose instead.
  void showWhetherThereIsAMenu() {
    // At build time the list is empty, so the notice shows until a reload brings rows.
    const bool none = list_->count() == 0;
    list_->setVisible(!none);
    noMenu_->setVisible(none);
  }

  // Each panel starts hidden and appears only when the host pops it.
  static QFrame *panel(QWidget *parent, const QString &name) {
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->hide();
    return frame;
  }

  void build() {
    view_ = new QWidget;
    view_->setObjectName(QStringLiteral("STKBundleView"));
    // Every text here comes from the SIM: shown as written, never as markup.
    title_ = new QLabel(view_);
    title_->setTextFormat(Qt::PlainText);
    title_->setObjectName(QStringLiteral("STKBundleTitle"));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    list_ = new QListWidget(view_);
    list_->setObjectName(QStringLiteral("STKBundleMenu"));
    // This English text shows until `Init_STK_nib` or a status change rewords it.
    noMenu_ = new QLabel(QStringLiteral("The SIM card offers no toolkit menu."), view_);
    noMenu_->setObjectName(QStringLiteral("STKBundleNoMenu"));
    noMenu_->setTextFormat(Qt::PlainText);
    noMenu_->setAlignment(Qt::AlignCenter);
    noMenu_->setWordWrap(true);
    select_ = new QPushButton(QStringLiteral("Select"), view_);
    select_->setObjectName(QStringLiteral("STKBundleSelect"));
    back_ = new QPushButton(QStringLiteral("Back"), view_);
    back_->setObjectName(QStringLiteral("STKBundleBack"));
    exit_ = new QPushButton(QStringLiteral("Exit"), view_);
    exit_->setObjectName(QStringLiteral("STKBundleExit"));
    // The buttons stay disabled until the host enables them or a row is chosen.
    for (QPushButton *b : {select_.data(), back_.data(), exit_.data()})
      b->setEnabled(false);
    // A chosen row enables Select, and row -1 disables it.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { select_->setEnabled(row >= 0); });
    // Select and a double-click share this handler. Nothing is sent with no row chosen or with no
    // typed host.
    const auto choose = [this] {
      const int row = list_->currentRow();
      if (STKHostInterface *host = typedHost(); row >= 0 && host)
        host->SelectClicked(row);
    };
    connect(select_, &QPushButton::clicked, this, choose);
    connect(list_, &QListWidget::itemDoubleClicked, this, choose);
    connect(back_, &QPushButton::clicked, this, [this] { tell("backClicked"); });
    connect(exit_, &QPushButton::clicked, this, [this] { tell("ExitClicked"); });

    alert_ = panel(view_, QStringLiteral("STKBundleAlert"));
    alertText_ = new QLabel(alert_);
    alertText_->setTextFormat(Qt::PlainText);
    alertText_->setObjectName(QStringLiteral("STKBundleAlertText"));
    alertText_->setWordWrap(true);
    alertOK_ = new QPushButton(QStringLiteral("OK"), alert_);
    alertOK_->setObjectName(QStringLiteral("STKBundleAlertOK"));
    alertCancel_ = new QPushButton(QStringLiteral("Cancel"), alert_);
    alertCancel_->setObjectName(QStringLiteral("STKBundleAlertCancel"));
    connect(alertOK_, &QPushButton::clicked, this, [this] {
      // The panel hides before the host hears the answer, so the host's handler may pop it again.
      alert_->hide();
      tell("AlertOKClicked");
    });
    connect(alertCancel_, &QPushButton::clicked, this, [this] {
      alert_->hide();
      tell("AlertCancelClicked");
    });
    // The text takes the spare width, with Cancel placed before OK.
    auto *alertLayout = new QHBoxLayout(alert_);
    alertLayout->addWidget(alertText_, 1);
    alertLayout->addWidget(alertCancel_);
    alertLayout->addWidget(alertOK_);

    inputPanel_ = panel(view_, QStringLiteral("STKBundleInputPanel"));
    inputTitle_ = new QLabel(inputPanel_);
    inputTitle_->setTextFormat(Qt::PlainText);
    inputTitle_->setObjectName(QStringLiteral("STKBundleInputTitle"));
    inputTitle_->setWordWrap(true);
    minLabel_ = new QLabel(inputPanel_);
    minLabel_->setTextFormat(Qt::PlainText);
    minLabel_->setObjectName(QStringLiteral("STKBundleMinLength"));
    maxLabel_ = new QLabel(inputPanel_);
    maxLabel_->setTextFormat(Qt::PlainText);
    maxLabel_->setObjectName(QStringLiteral("STKBundleMaxLength"));
    input_ = new QLineEdit(inputPanel_);
    input_->setObjectName(QStringLiteral("STKBundleInput"));
    inputOK_ = new QPushButton(QStringLiteral("OK"), inputPanel_);
    inputOK_->setObjectName(QStringLiteral("STKBundleInputOK"));
    inputCancel_ = new QPushButton(QStringLiteral("Cancel"), inputPanel_);
    inputCancel_->setObjectName(QStringLiteral("STKBundleInputCancel"));
    // The host checks the length and keeps the panel open for a correction when it refuses.
    connect(inputOK_, &QPushButton::clicked, this, [this] { tell("InputOKClicked"); });
    // Return in the field answers the same way OK does.
    connect(input_, &QLineEdit::returnPressed, this, [this] { tell("InputOKClicked"); });
    connect(inputCancel_, &QPushButton::clicked, this, [this] {
      // Cancel hides the panel itself before the host is told.
      inputPanel_->hide();
      tell("InputCancelClicked");
    });
    auto *inputLayout = new QVBoxLayout(inputPanel_);
    auto *limits = new QHBoxLayout;
    limits->addWidget(minLabel_);
    limits->addWidget(maxLabel_);
    limits->addStretch(1);
    auto *inputRow = new QHBoxLayout;
    inputRow->addWidget(input_, 1);
    inputRow->addWidget(inputCancel_);
    inputRow->addWidget(inputOK_);
    inputLayout->addWidget(inputTitle_);
    inputLayout->addLayout(limits);
    inputLayout->addLayout(inputRow);

    info_ = panel(view_, QStringLiteral("STKBundleInformation"));
    infoText_ = new QLabel(info_);
    infoText_->setTextFormat(Qt::PlainText);
    infoText_->setObjectName(QStringLiteral("STKBundleInformationText"));
    infoText_->setWordWrap(true);
    infoClose_ = new QPushButton(QStringLiteral("OK"), info_);
    infoClose_->setObjectName(QStringLiteral("STKBundleInformationClose"));
    // Closing the information panel only hides it; the host is not told.
    connect(infoClose_, &QPushButton::clicked, this, [this] { info_->hide(); });
    auto *infoLayout = new QHBoxLayout(info_);
    infoLayout->addWidget(infoText_, 1);
    infoLayout->addWidget(infoClose_);

    auto *buttons = new QHBoxLayout;
    // The stretch pushes the three buttons to the right, with Select last.
    buttons->addStretch(1);
    buttons->addWidget(back_);
    buttons->addWidget(exit_);
    buttons->addWidget(select_);
    // The panels open between the menu and its buttons: the menu gives them its room, and the
    // buttons keep their place at the foot while a panel comes and goes.
    auto *layout = new QVBoxLayout(view_);
    layout->addWidget(title_);
    layout->addWidget(list_, 1);
    layout->addWidget(noMenu_, 1);
    layout->addWidget(alert_);
    layout->addWidget(inputPanel_);
    layout->addWidget(info_);
    layout->addLayout(buttons);
    // Decides once at build whether the empty list or the notice shows. After that, only reloads
    // change it.
    showWhetherThereIsAMenu();
  }

  QPointer<QObject> host_;
  QPointer<QWidget> mainWindow_;
  QStringList entries_;
  int location_ = 0;
  int smsrStatus_ = 0;
  int minLen_ = 0;
  int maxLen_ = 0;
  int resultOfIn_ = 0;
  // The new UI flag starts true until the host sets it.
  bool newUI_ = true;
  // The flag starts false, so the no-menu text assumes a device until status 1 arrives.
  bool deviceGone_ = false;

  QPointer<QWidget> view_;
  QPointer<QLabel> title_, noMenu_;
  QPointer<QListWidget> list_;
  QPointer<QPushButton> select_, back_, exit_;
  QPointer<QFrame> alert_, inputPanel_, info_;
  QPointer<QLabel> alertText_, inputTitle_, minLabel_, maxLabel_, infoText_;
  QPointer<QPushButton> alertOK_, alertCancel_, inputOK_, inputCancel_, infoClose_;
  QPointer<QLineEdit> input_;
};

#include "STKBundle.moc"
