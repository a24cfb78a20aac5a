#pragma once

#include <QString>

// Folders a backend process keeps under the user's runtime folder (emptied at logout) while it
// runs, named with its process id. A backend that was killed cannot remove its own, so whoever
// sees such a process gone removes what it left: the next backend as it starts, and the program
// that started it as soon as it has ended.
namespace BackendFolders {

// The template (for QTemporaryDir) of the phonebook folder of the calling process.
QString phonebookTemplate();

// Removes the folders of processes that have ended: only folders of this user's, named after a
// process id, never a link, nor one of the calling process or of a process that still runs.
void removeLeftByEndedProcesses();

} // namespace BackendFolders
