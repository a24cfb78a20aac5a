#pragma once

#include <QString>

// Qt's file dialogs keep their last folder, history and view in Qt's own settings file
// ("QtProject.conf" in the user's configuration folder), written as a dialog goes away. It names
// the user's folders and files, so it is kept the user's alone whatever the umask: Qt's writer
// keeps the mode of the file it replaces, so the file is made private (empty, 0600) before a
// dialog and tightened again after it. Declare one around every QFileDialog the program shows,
// before the dialog (so that it ends after it).
class PanelSettingsFile {
public:
  PanelSettingsFile();
  ~PanelSettingsFile();
  PanelSettingsFile(const PanelSettingsFile &) = delete;
  PanelSettingsFile &operator=(const PanelSettingsFile &) = delete;

  static QString path();
  // Tightens the file when it is there (at start: one left by an earlier run or another program
  // of this user's); `create` makes it, private, when missing.
  static void keepPrivate(bool create = false);
};
