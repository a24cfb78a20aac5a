#pragma once

#include "CocoaExt.h"
#include "MainWindowBuilder.h"
#include "TestSupport.h"
#include "WordGlobe.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// The USSD page's own controls, worked as a user works them; the tests of both modems drive the
// page through these. Mixed into a window fixture, which hands over its window's parts.
class UssdPageControls {
protected:
  explicit UssdPageControls(const MainWindowBuilder::Parts &parts) : parts_(parts) {}

  QWidget *page() const { return NSTabViewExt::viewOfIdentifier(parts_.tabs, QStringLiteral("USSD1")); }
  template <typename T> T *child(const char *name) const {
    return page() ? page()->findChild<T *>(QLatin1String(name)) : nullptr;
  }
  QString reply() const { return child<QPlainTextEdit>("USSDBundleReply")->toPlainText(); }
  QString status() const { return child<QLabel>("USSDBundleStatus")->text(); }
  static QString word(const char *key) { return Map_Name_Item_of_IndexString(QLatin1String(key)); }
  bool replyBecomes(const QString &text) {
    return testsupport::waitUntil([&] { return reply() == text; });
  }
  bool statusBecomes(const char *key) {
    return testsupport::waitUntil([&] { return status() == word(key); });
  }
  void sendCode(const QString &code) {
    child<QComboBox>("USSDBundleCode")->setCurrentText(code);
    child<QPushButton>("USSDBundleSend")->click();
  }
  void answer(const QString &text) {
    child<QLineEdit>("USSDBundleAnswer")->setText(text);
    child<QPushButton>("USSDBundleSendAnswer")->click();
  }

private:
  const MainWindowBuilder::Parts &parts_;
};
