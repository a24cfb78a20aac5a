/*
 * Runs an open or save file panel and returns the chosen path, or an empty string when none was
 * chosen. A process-wide responder, when set, answers in place of the dialog. ScriptedFilePanels
 * installs such a responder for its lifetime, recording each request and returning its fixed path.
 * Whichever answered, a save with a file type gets that suffix forced, with a replace question for
 * the renamed file. The options of the last run are kept for lastOptions().
 */
#include "FilePanels.h"
#include "OwnedDialog.h"

#include "PanelSettingsFile.h"
#include "QELAlertPanel.h"
#include "WordGlobe.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {
FilePanels::Responder &responder() {
  static FilePanels::Responder r;
  return r;
}

FilePanelOptions &lastPanelOptions() {
  static FilePanelOptions options;
  return options;
}
} // namespace

void FilePanels::setResponder(Responder r) {
  responder() = std::move(r);
}

bool FilePanels::hasResponder() {
  return bool(responder());
}

QString FilePanels::run(const FilePanelRequest &request, QWidget *parent) {
  return run(request, parent, FilePanelOptions());
}

FilePanelOptions FilePanels::lastOptions() {
  return lastPanelOptions();
}

QString FilePanels::run(const FilePanelRequest &request, QWidget *parent, const FilePanelOptions &options) {
  // The options are stored before anything answers, so lastOptions() reflects this call even when
  // a script answers it.
  lastPanelOptions() = options;
  QString path;
  if (responder()) {
    path = responder()(request);
  } else {
    const PanelSettingsFile privateSettings;
    // The parent may be a closing window, deleted while the panel waits: it takes the panel along.
    OwnedDialog<QFileDialog> panel(parent);
    panel->setObjectName(request.kind);
    panel->setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    panel->setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    panel->setOption(QFileDialog::DontUseNativeDialog, true);
    panel->setWindowModality(Qt::WindowModal);
    if (!request.fileType.isEmpty()) {
      panel->setDefaultSuffix(request.fileType);
      panel->setNameFilter(QStringLiteral("*.") + request.fileType);
    }
    // With no directory given, the panel opens in the home directory.
    panel->setDirectory(options.directory.isEmpty() ? QDir::homePath() : options.directory);
    if (!options.title.isEmpty())
      panel->setWindowTitle(options.title);
    if (!request.suggestedName.isEmpty())
      panel->selectFile(request.suggestedName);
    // The second check matters because the panel becomes null when its parent is deleted during
    // exec().
    if (panel->exec() == QDialog::Accepted && panel)
      path = panel->selectedFiles().value(0);
  }
  // A cancelled or empty choice returns empty before any suffix handling.
  if (path.isEmpty())
    return {};
  if (request.save && !request.fileType.isEmpty() &&
      QFileInfo(path).suffix().compare(request.fileType, Qt::CaseInsensitive) != 0) {
    // The file is of the panel's type whatever the name typed: "x.txt" is saved as "x.plist",
    // never as "x.txt.plist". The panel asked about replacing the name typed, not this one.
    const QFileInfo typed(path);
    // For example, "dir/x.txt" with type "plist" becomes "dir/x.plist", and "notes" with no suffix
    // becomes "notes.plist"; completeBaseName keeps inner dots, so "a.b.txt" becomes "a.b.plist".
    const QString named =
        (typed.suffix().isEmpty() ? path : typed.path() + u'/' + typed.completeBaseName()) + u'.' + request.fileType;
    // Only the answer 1 (Replace) goes on; any other answer returns empty.
    if (QFileInfo::exists(named) &&
        NSRunAlertPanelExt(
            questionTitle(),
            Map_Name_Item_of_IndexString(QStringLiteral("A file named %1 already exists. Do you want to replace it?"))
                .arg(QFileInfo(named).fileName()),
            Map_Name_Item_of_IndexString(QStringLiteral("Replace")),
            Map_Name_Item_of_IndexString(QStringLiteral("Cancel"))) != 1)
      return {};
    path = named;
  }
  return path;
}

ScriptedFilePanels::ScriptedFilePanels(QString path) : path_(std::move(path)) {
  // The responder returns the same path_ for every request and appends each request to asked_.
  FilePanels::setResponder([this](const FilePanelRequest &request) {
    asked_ << request;
    return path_;
  });
}

ScriptedFilePanels::~ScriptedFilePanels() {
  // Clears the responder so later panels show dialogs again; a responder set before this object is
  // not restored.
  FilePanels::setResponder({});
}
