// The Call tab's plug-in: a keypad, the number, Dial/Answer/Hang up, mute and volume. It asks
// the call controller for everything through notifications and shows what the controller says.
#include "CallPlugIn.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

class CallBundle : public CallPlugIn {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QELPlugInInterface_iid)
  Q_INTERFACES(QELPlugInInterface)
public:
  CallBundle() : CallPlugIn("CallBundleView") {}

protected:
  void buildView() override {
    status_ = new QLabel(view_);
    status_->setObjectName(QStringLiteral("CallBundleStatus"));
    name_ = new QLabel(view_);
    name_->setObjectName(QStringLiteral("CallBundleName"));
    number_ = new QLineEdit(view_);
    number_->setObjectName(QStringLiteral("CallBundleNumber"));
    auto *keys = new QGridLayout;
    const char *titles[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0", "#"};
    for (int i = 0; i < 12; ++i) {
      auto *key = new QPushButton(QLatin1String(titles[i]), view_);
      key->setObjectName(QStringLiteral("CallBundleKey") + QLatin1String(titles[i]));
      key->setFixedWidth(40);
      connect(key, &QPushButton::clicked, this, [this, key] {
        // During a call a key is a tone to the far end, not part of the next number.
        if (state_.value(QStringLiteral("CallStage")).toInt() == 0)
          number_->setText(number_->text() + key->text());
        bridge_->post(QStringLiteral("dialButton"),
                      {{QStringLiteral("dialButton"), QVariant::fromValue<QObject *>(key)}});
      });
      keys->addWidget(key, i / 3, i % 3);
    }
    QPushButton *dial = new QPushButton(view_);
    dial_ = dial;
    dial->setObjectName(QStringLiteral("CallBundleDial"));
    connect(dial, &QPushButton::clicked, this, [this] {
      bridge_->post(QStringLiteral("makeCallWithPhoneNumber"),
                    {{QStringLiteral("makeCallWithPhoneNumber"), number_->text()}});
    });
    QPushButton *answer = new QPushButton(view_);
    answer_ = answer;
    answer->setObjectName(QStringLiteral("CallBundleAnswer"));
    connect(answer, &QPushButton::clicked, this, [this] { bridge_->post(QStringLiteral("answerCall")); });
    QPushButton *hangup = new QPushButton(view_);
    hangup_ = hangup;
    hangup->setObjectName(QStringLiteral("CallBundleHangup"));
    connect(hangup, &QPushButton::clicked, this, [this] { bridge_->post(QStringLiteral("hostHangupCall")); });
    auto *mute = new QCheckBox(view_);
    mute_ = mute;
    mute->setObjectName(QStringLiteral("CallBundleMute"));
    connect(mute, &QCheckBox::toggled, this,
            [this](bool on) { bridge_->post(on ? QStringLiteral("MuteBtnDown") : QStringLiteral("MuteBtnUp")); });
    auto *volume = new QSlider(Qt::Horizontal, view_);
    volume->setObjectName(QStringLiteral("CallBundleVolume"));
    // Without its caption the slider is an unnamed bar, to the eye and to a screen reader.
    auto *volumeLabel = new QLabel(view_);
    volumeLabel->setObjectName(QStringLiteral("CallBundleVolumeLabel"));
    volumeLabel->setBuddy(volume);
    volume->setRange(0, 100);
    volume->setValue(100);
    connect(volume, &QSlider::valueChanged, this, [this](int value) {
      bridge_->post(QStringLiteral("VolumeSliderChange"),
                    {{QStringLiteral("VolumeSliderChange"), float(value) / 100.0f}});
    });
    // The device's diagnostics values, asked of the device status ("prepareDiagInfo") and shown
    // as they come back ("diagInfo").
    auto *diagnostics = new QPushButton(view_);
    diagnostics->setObjectName(QStringLiteral("CallBundleDiagnostics"));
    connect(diagnostics, &QPushButton::clicked, this, [this] { bridge_->post(QStringLiteral("prepareDiagInfo")); });
    diagInfo_ = new QLabel(view_);
    diagInfo_->setObjectName(QStringLiteral("CallBundleDiagInfo"));
    diagInfo_->setTextFormat(Qt::PlainText);
    diagInfo_->setWordWrap(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(dial);
    buttons->addWidget(answer);
    buttons->addWidget(hangup);
    auto *layout = new QVBoxLayout(view_);
    layout->addWidget(number_);
    layout->addWidget(name_);
    layout->addLayout(keys);
    layout->addLayout(buttons);
    layout->addWidget(mute);
    auto *volumeRow = new QHBoxLayout;
    volumeRow->addWidget(volumeLabel);
    volumeRow->addWidget(volume, 1);
    layout->addLayout(volumeRow);
    layout->addWidget(status_);
    layout->addWidget(diagnostics, 0, Qt::AlignLeft);
    layout->addWidget(diagInfo_);
    layout->addStretch(1);

    // Until the controller says otherwise nothing is going on: nothing to answer or hang up.
    answer->setEnabled(false);
    hangup->setEnabled(false);
    // An ending is kept by its key, so that a language switch words it again.
    const auto show = [this](const char *key) {
      return [this, key](const QVariantMap &) {
        endKey_ = key;
        if (status_)
          status_->setText(word(key));
      };
    };
    // The one call state, as the controller's page shows it: its status words and the buttons
    // its page offers.
    bridge_->observe(QStringLiteral("callStateChanged"), [this](const QVariantMap &state) {
      if (!status_)
        return;
      state_ = state;
      endKey_ = nullptr;
      status_->setText(state.value(QStringLiteral("CallStatus")).toString());
      dial_->setEnabled(state.value(QStringLiteral("CanDial")).toBool());
      answer_->setEnabled(state.value(QStringLiteral("CanAnswer")).toBool());
      hangup_->setEnabled(state.value(QStringLiteral("CanHangup")).toBool());
      // During a call the box shows the call the page shows, also after a waiting call took
      // the place of the one it was opened for.
      if (const QString number = state.value(QStringLiteral("CallNumber")).toString(); number_ && !number.isEmpty())
        number_->setText(number);
      // A call's mute ends with it: the box shows what the microphone does.
      if (mute_) {
        const QSignalBlocker quiet(mute_);
        mute_->setChecked(state.value(QStringLiteral("Muted")).toBool());
      }
    });
    bridge_->observe(QStringLiteral("incomingCall"), [this](const QVariantMap &info) {
      if (number_)
        number_->setText(info.value(QStringLiteral("IncomingPhoneNumber")).toString());
    });
    // How a call ended, shown until the page's end notice goes.
    bridge_->observe(QStringLiteral("hangupCall"), show("Call ended"));
    bridge_->observe(QStringLiteral("callFailed"), show("Call failed"));
    bridge_->observe(QStringLiteral("callError"), show("Call error"));
    bridge_->observe(QStringLiteral("dataCardNotreadyForCall"), show("Device not ready"));
    bridge_->observe(QStringLiteral("enabelBtn"), [this](const QVariantMap &) {
      // The note of the call before goes; a call that rang meanwhile keeps its number in the box.
      if (number_)
        number_->setText(state_.value(QStringLiteral("CallNumber")).toString());
      if (status_ && !state_.isEmpty()) {
        endKey_ = nullptr;
        status_->setText(state_.value(QStringLiteral("CallStatus")).toString());
      }
    });
    bridge_->observe(QStringLiteral("callName"), [this](const QVariantMap &info) {
      if (name_)
        name_->setText(info.value(QStringLiteral("callName")).toString());
    });
    // A number another page dials, or the operator's number to show, goes into the number box.
    const auto showNumber = [this](const QVariantMap &info) {
      if (number_)
        number_->setText(info.value(QStringLiteral("makeCallWithPhoneNumber")).toString());
    };
    bridge_->observe(QStringLiteral("makeCallWithPhoneNumber"), showNumber);
    bridge_->observe(QStringLiteral("SpecialPhoneNumber"), showNumber);
    bridge_->observe(QStringLiteral("diagInfo"), [this](const QVariantMap &info) {
      if (!diagInfo_)
        return;
      QStringList lines;
      for (auto it = info.cbegin(); it != info.cend(); ++it)
        lines << it.key() + QStringLiteral(": ") + it.value().toString();
      diagInfo_->setText(lines.join(QLatin1Char('\n')));
    });
    wordNowAndOnSwitch([this, dial, answer, hangup, mute, volume, volumeLabel, diagnostics] {
      if (!status_)
        return;
      dial->setText(word("Dial"));
      answer->setText(word("Answer"));
      hangup->setText(word("Hang up"));
      mute->setText(word("Mute"));
      volumeLabel->setText(word("Volume"));
      volume->setAccessibleName(volumeLabel->text());
      diagnostics->setText(word("Device info"));
      if (endKey_)
        status_->setText(word(endKey_));
    });
  }

private:
  QPointer<QLabel> status_;
  QPointer<QLabel> name_;
  QPointer<QLineEdit> number_;
  QPointer<QLabel> diagInfo_;
  QPointer<QPushButton> dial_;
  QPointer<QPushButton> answer_;
  QPointer<QPushButton> hangup_;
  QPointer<QCheckBox> mute_;
  QVariantMap state_;            // the last call state the controller told
  const char *endKey_ = nullptr; // the ending shown, until the next state
};

#include "CallBundle.moc"
