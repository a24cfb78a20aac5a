// A settings plug-in that draws the Setting tab itself. An operator that keeps the USSD pages in
// its settings (Setting/"USSDModuleInSetting") gets them here: the program then makes the USSD
// controller this object's host (setHostController) and its delegate, so the requests typed here
// go to the modem and the network's replies come back here. Without a host the USSD part stays
// hidden. It is built for the tests, not put into the bundle, so the program's own pages keep
// the tab.
#include "PlugInHosts.h"
#include "PlugInInterface.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

class SettingBundle : public QObject, public QELPlugInInterface {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QELPlugInInterface_iid)
  Q_INTERFACES(QELPlugInInterface)
public:
  bool initWithParam(const QVariantMap &) override {
    if (QCoreApplication *app = QCoreApplication::instance())
      wording_ = app->findChild<QObject *>(QStringLiteral("qelWording"), Qt::FindDirectChildrenOnly);
    // A wait on the network ends with a word: a reply that never comes, and a question of the
    // network's that it stopped waiting on ("replyTimeoutMs", "answerTimeoutMs" replace them).
    networkWait_.setSingleShot(true);
    connect(&networkWait_, &QTimer::timeout, this, [this] {
      if (waiting_) {
        waiting_ = false;
        showStatus(QStringLiteral("USSD_NetworkTimeOut"));
      } else if (inSession_) {
        inSession_ = false;
        showStatus(QStringLiteral("USSD_AnswerTimeOut"));
      }
      updateButtons();
    });
    return true;
  }

  QWidget *bundleView() override {
    if (view_)
      return view_;
    view_ = new QWidget;
    view_->setObjectName(QStringLiteral("SettingBundleView"));
    title_ = new QLabel(view_);
    title_->setObjectName(QStringLiteral("SettingBundleTitle"));
    ussd_ = new QGroupBox(view_);
    ussd_->setObjectName(QStringLiteral("SettingBundleUssd"));
    codeCaption_ = new QLabel(ussd_);
    code_ = new QLineEdit(ussd_);
    code_->setObjectName(QStringLiteral("SettingBundleUssdCode"));
    send_ = new QPushButton(ussd_);
    send_->setObjectName(QStringLiteral("SettingBundleUssdSend"));
    end_ = new QPushButton(ussd_);
    end_->setObjectName(QStringLiteral("SettingBundleUssdEnd"));
    replyCaption_ = new QLabel(ussd_);
    reply_ = new QPlainTextEdit(ussd_);
    reply_->setObjectName(QStringLiteral("SettingBundleUssdReply"));
    reply_->setReadOnly(true);
    status_ = new QLabel(ussd_);
    status_->setObjectName(QStringLiteral("SettingBundleUssdStatus"));
    status_->setWordWrap(true);
    // One field for the code and for the answers within a session, as the network asks.
    connect(send_, &QPushButton::clicked, this, [this] { request(1, code_->text().trimmed()); });
    connect(code_, &QLineEdit::returnPressed, send_, &QPushButton::click);
    connect(end_, &QPushButton::clicked, this, [this] { request(2, QString()); });

    auto *row = new QHBoxLayout;
    row->addWidget(codeCaption_);
    row->addWidget(code_, 1);
    row->addWidget(send_);
    row->addWidget(end_);
    auto *ussdLayout = new QVBoxLayout(ussd_);
    ussdLayout->addLayout(row);
    ussdLayout->addWidget(replyCaption_);
    ussdLayout->addWidget(reply_, 1);
    ussdLayout->addWidget(status_);
    auto *layout = new QVBoxLayout(view_);
    layout->addWidget(title_);
    layout->addWidget(ussd_, 1);
    layout->addStretch();
    ussd_->setVisible(typedHost() != nullptr);
    languageChanged({});
    updateButtons();
    return view_;
  }

  // ---- the USSD plug-in contract, for the USSD controller that hosts this object ----
  Q_INVOKABLE void setHostController(QObject *host) {
    host_ = host;
    if (ussd_)
      ussd_->setVisible(typedHost() != nullptr);
    languageChanged({});
    updateButtons();
  }
  Q_INVOKABLE void languageChanged(const QVariant &) {
    if (title_)
      title_->setText(word(QStringLiteral("Setting")));
    if (ussd_)
      ussd_->setTitle(word(QStringLiteral("USSD1_TITLE")));
    if (codeCaption_)
      codeCaption_->setText(word(QStringLiteral("USSD_Code")));
    if (send_)
      send_->setText(word(QStringLiteral("USSD_Send")));
    if (end_)
      end_->setText(word(QStringLiteral("USSD_End")));
    if (replyCaption_)
      replyCaption_->setText(word(QStringLiteral("USSD_Reply")));
    showStatus(statusKey_);
  }
  Q_INVOKABLE void OnReceiveNetCardStatusChange(int status) {
    ready_ = status == 12;
    const bool open = waiting_ || inSession_;
    if (!ready_) {
      waiting_ = inSession_ = false;
      networkWait_.stop();
    }
    // Without the device a request under way gets no answer; without a ready card none goes.
    showStatus(ready_        ? QString()
               : status == 2 ? QStringLiteral("USSD_NoDevice")
               : open        ? QStringLiteral("USSD_DeviceGoneInRequest")
                             : QStringLiteral("USSD_DeviceGone"));
    updateButtons();
  }
  Q_INVOKABLE void receiveUSSDResponse(const QVariantMap &info) {
    if (!info.value(QStringLiteral("USSD_RES_CONTENTS")).toBool()) {
      // The modem's answer to a request: taken, refused, or the end of the session.
      if (info.value(QStringLiteral("BOARD_RES")).toInt() != 1) {
        waiting_ = false;
        showStatus(info.value(QStringLiteral("REFUSED_BY_SYSTEM")).toBool() ? QStringLiteral("USSD_RefusedBySystem")
                                                                            : QStringLiteral("USSD_Failed"));
      } else if (info.value(QStringLiteral("CMD_TYPE")).toInt() == 1) {
        waiting_ = inSession_ = false;
        showStatus(QStringLiteral("USSD_SessionEnded"));
      } else {
        showStatus(QStringLiteral("USSD_Waiting"));
        waitOnNetwork("replyTimeoutMs", kReplyTimeoutMs);
      }
      updateButtons();
      return;
    }
    networkWait_.stop();
    waiting_ = false;
    const bool readable = info.value(QStringLiteral("CODE_DECODED"), true).toBool();
    const int interaction = info.value(QStringLiteral("INTERACT_TYPE")).toInt();
    if (reply_)
      reply_->setPlainText(info.value(QStringLiteral("CODE_STRING")).toString());
    inSession_ = interaction == 1;
    if (!readable)
      showStatus(QStringLiteral("USSD_Unreadable"));
    else
      showStatus(interaction == 1   ? QStringLiteral("USSD_ReplyNeeded")
                 : interaction == 0 ? QStringLiteral("USSD_Done")
                                    : QStringLiteral("USSD_NetworkEnded"));
    updateButtons();
    if (inSession_)
      waitOnNetwork("answerTimeoutMs", kAnswerTimeoutMs);
    if (inSession_ && code_) {
      code_->clear();
      code_->setFocus();
    }
  }
  Q_INVOKABLE void selectComboxInit() {}
  Q_INVOKABLE void initBundleNib() { updateButtons(); }
  Q_INVOKABLE void ussdModelSelected() {}
  Q_INVOKABLE void ussdModelProc(const QVariantMap &) {}
  Q_INVOKABLE void sendUSSDCommandWhenOpenUSSDWnd() {}
  Q_INVOKABLE void performUSSDAction(const QVariantMap &) {}
  Q_INVOKABLE void resetDefaultUssdWithImsi(const QString &) {}
  Q_INVOKABLE void readSMS(const QString &text) {
    if (reply_ && !text.isEmpty())
      reply_->setPlainText(text.trimmed());
  }
  Q_INVOKABLE int ussdRequestStates() { return waiting_ ? 1 : 0; }
  Q_INVOKABLE int ussdConnectStates() { return inSession_ ? 1 : 0; }

private:
  USSDHostInterface *typedHost() const { return qobject_cast<USSDHostInterface *>(host_.data()); }
  QString word(const QString &key) const {
    if (USSDHostInterface *host = typedHost())
      return host->getLanguageString(key);
    if (auto *wording = qobject_cast<WordingHostInterface *>(wording_.data()))
      return wording->getLanguageString(key);
    return key;
  }
  void showStatus(const QString &key) {
    statusKey_ = key;
    if (status_)
      status_->setText(key.isEmpty() ? QString() : word(key));
  }
  void updateButtons() {
    if (send_)
      send_->setEnabled(ready_ && !waiting_);
    if (end_)
      end_->setEnabled(ready_ && (inSession_ || waiting_));
  }
  // `first` 1 sends a code or an answer, 2 ends the session.
  void request(int first, const QString &text) {
    USSDHostInterface *host = typedHost();
    if (!host || !ready_ || (first == 1 && text.isEmpty()))
      return;
    if (host->sendUSSDCommand({{QStringLiteral("FIRST_PARAMETER"), first},
                               {QStringLiteral("CODE_TYPE"), 15},
                               {QStringLiteral("CODE_STRING"), text}}) != 0) {
      showStatus(QStringLiteral("USSD_TooLong"));
      return;
    }
    waiting_ = first == 1;
    networkWait_.stop();
    if (first == 1 && reply_)
      reply_->clear();
    showStatus(QString());
    updateButtons();
  }

  static constexpr int kReplyTimeoutMs = 30000;
  static constexpr int kAnswerTimeoutMs = 120000;
  void waitOnNetwork(const char *property, int fallbackMs) {
    const int custom = this->property(property).toInt();
    networkWait_.start(custom > 0 ? custom : fallbackMs);
  }

  QPointer<QObject> host_;
  QPointer<QObject> wording_;
  QTimer networkWait_;
  bool ready_ = false;
  bool waiting_ = false;
  bool inSession_ = false;
  QString statusKey_;
  QPointer<QWidget> view_;
  QPointer<QLabel> title_;
  QPointer<QGroupBox> ussd_;
  QPointer<QLabel> codeCaption_;
  QPointer<QLineEdit> code_;
  QPointer<QPushButton> send_;
  QPointer<QPushButton> end_;
  QPointer<QLabel> replyCaption_;
  QPointer<QPlainTextEdit> reply_;
  QPointer<QLabel> status_;
};

#include "SettingBundle.moc"
