#pragma once

#include "PlugInHosts.h"

#include <QObject>

// The wording as a plug-in reaches it: a plug-in links none of our libraries, so it finds this
// object (the application's child "qelWording", made before a plug-in is loaded) and asks it
// through its typed interface.
// It answers from the current token list, so a text asked again after a language switch comes
// in the new language; the switch itself is the "UpdateLanguage" notification.
class WordingHost : public QObject, public WordingHostInterface, public DateHostInterface {
  Q_OBJECT
  Q_INTERFACES(WordingHostInterface DateHostInterface)
public:
  // The application's host, made on first use (a child of the application object; null without
  // one).
  static WordingHost *shared();

  QString getLanguageString(const QString &key) override;
  QString dateTimeText(const QDateTime &moment) override;

private:
  explicit WordingHost(QObject *parent);
};
