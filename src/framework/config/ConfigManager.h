#pragma once

#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// Keys of the data-file table. Each key is also the file or folder name under the ModemList
// folder; a leading "/" only marks a sub-folder.
inline const QString kCMModemListPath = QStringLiteral("ModemListPath");
inline const QString kCMSettingFile = QStringLiteral("settings.plist");
inline const QString kCMDialConfigFile = QStringLiteral("dialConfig.plist");
inline const QString kCMDialRecordFile = QStringLiteral("dialRecordData.plist");
inline const QString kCMDialRecordBackupFile = QStringLiteral("dialRecordBackData.plist");
inline const QString kCMSMSListOfSimFile = QStringLiteral("SmsList_Sim.plist");
inline const QString kCMSMSListOfMEFile = QStringLiteral("SmsList_ME.plist");
inline const QString kCMSMSListOfPCFile = QStringLiteral("SmsList_PC.plist");
inline const QString kCMSMSListOfReportBoxFile = QStringLiteral("smsReportsBoxData.plist");
inline const QString kCMPhoneBookFile = QStringLiteral("phoneBook.plist");
inline const QString kCMCallRecordDataFile = QStringLiteral("callRecordData.plist");
inline const QString kCMBrowserListFile = QStringLiteral("browserList.plist");
inline const QString kCMSoundOnlineFile = QStringLiteral("/sound/online.wav");
inline const QString kCMSoundOfflineFile = QStringLiteral("/sound/offline.wav");
inline const QString kCMSoundCallFile = QStringLiteral("/sound/call.wav");
inline const QString kCMSoundSmsFile = QStringLiteral("/sound/sms.wav");
inline const QString kCMSystemInformationFile = QStringLiteral("SystemInfomation.xml");
inline const QString kCMVideoCallFolder = QStringLiteral("videocall/");
inline const QString kCMVoiceCallFolder = QStringLiteral("voicecall/");
inline const QString kCMCVSLogFolder = QStringLiteral("CSVLog");
inline const QString kCMDiagInfoFile = QStringLiteral("DiagInfo.txt");
inline const QString kCMPBSimItemFile = QStringLiteral("SIM_Items.plist");
inline const QString kCMPBMeItemFile = QStringLiteral("ME_Items.plist");
inline const QString kUpdateFolder = QStringLiteral("/Update");
inline const QString kUILocalInfoPath = QStringLiteral("LocalInfo.plist");
inline const QString kInitFilePath = QStringLiteral("/Update/UpdateCfg.ini");
inline const QString kCONFIG_PATH = QStringLiteral("/Update/UpdateCfg.plist");
inline const QString kLocalInfoPath = QStringLiteral("/Update/LocalInfo.plist");
inline const QString kIMEIInfoPath = QStringLiteral("/Update/IMEIInfo.plist");
inline const QString RECORK_LASTDOWNLOAD = QStringLiteral("LastDownload.plist");
inline const QString kSourcesFolder = QStringLiteral("/Sources");
inline const QString kWebLinkInfoPath = QStringLiteral("WebLinkInfo.plist");
inline const QString kCMPhonebookUpdateBasePath = QStringLiteral("/PhonebookBackup");

inline const QString kCMHelpFile = QStringLiteral("kCMHelpFile");
inline const QString kCMSplitWithSlash = QStringLiteral("/");
inline const QString kCMSplitWithEqual = QStringLiteral("=");
inline const QString kCMSplitWithLineFeed = QStringLiteral("\r\n");
inline const QString kCMSplitWithUnderline = QStringLiteral("_");
inline const QString kCMKeyFileFullName = QStringLiteral("KEY_LIST");
inline const QString kCMFileNameExtention = QStringLiteral(".ini");
inline const QString kCMFileNamePrefix = QStringLiteral("PB");
inline const QString kSettingsChangedNotification = QStringLiteral("SettingsChanged");

// Top-level entries that never leave this process's own files.
inline const QString kCMRuntimeDataKey = QStringLiteral("RuntimeData");
inline const QString kCMSavedPinKey = QStringLiteral("PinNum");
inline const QString kCMSavedIccidKey = QStringLiteral("Iccid");

// The environment variable that names the ModemList folder instead of the search order.
inline constexpr const char *kModemListDirVariable = "QEL_MODEMLIST_DIR";
// The key of an installed bundle's Info.plist that marks it installed (the build tree has none).
inline constexpr const char *kInstalledBundleInfoKey = "QELInstalledBundle";

// The data-file keys in table order.
const QStringList &configFileKeys();

// The program's configuration: the ModemList folder, the data-file table and the one live
// settings dictionary that every controller reads and edits in place.
class ConfigManager : public QObject {
  Q_OBJECT
public:
  struct Locations {
    // The folders tried in order; the first that exists is the ModemList folder.
    QStringList candidates;
    // When set and the first candidate is not writable, this folder (seeded from the first
    // existing candidate on first use) is used instead.
    QString userDataFolder;
    // How a folder is judged writable (replaceable, since root may write anywhere).
    std::function<bool(const QString &)> isWritable;
    // Who owns a folder (replaceable for tests); by default its owner's user id.
    std::function<uint(const QString &)> ownerOf;
    // How the per-user folder is made (replaceable, since root may make it anywhere): true when
    // it is a folder afterwards, else false with the errno of why not.
    std::function<bool(const QString &, int *error)> makeFolder;
    // Whether this user may read, enter and write in a folder (replaceable, since root may open
    // any): a folder of the user's own with its permissions taken away is one the program cannot
    // use. By default the system's access check for the effective user.
    std::function<bool(const QString &)> canOpen;
    // The settings the product ships with: the start when the settings file is missing, or
    // unreadable and set aside. Empty: start empty.
    QString defaultSettingsFile;
    // An installed tree is never written, whoever runs it (root included): everyone works in the
    // per-user copy. A build tree is worked in where it lies.
    bool installedTree = false;
  };

  // The search order for a bundle at `bundlePath`; only the folder named by QEL_MODEMLIST_DIR
  // when that is set.
  static Locations locationsForBundle(const QString &bundlePath, const QString &userDataFolder = {});

  explicit ConfigManager(const Locations &locations, QObject *parent = nullptr);
  ~ConfigManager() override;

  static ConfigManager *sharedConfigManager();
  // The composition root (or a test) installs the instance; the previous one is not deleted.
  static void setSharedConfigManager(ConfigManager *manager);

  QString modemListPath() const { return modemListPath_; }
  bool initPathDict();
  QString configFilePathOfKey(const QString &key) const;
  // Where no settings folder can be used (another user's home, a refused folder): the shipped
  // copy of the file of `key`, for reading only, from the first folder of the search order that
  // may be read (an installed tree's own). Empty otherwise, and where there is none.
  QString shippedFilePathOfKey(const QString &key) const;
  // The shipped copy of the file of `key` where the run works in a folder of its own: the start
  // for a file of that folder that could not be read. Empty when the run works in the shipped
  // folder itself, and where there is none.
  QString shippedCopyOfKey(const QString &key) const;
  QString getFilePathWithFileName(const QString &name) const;
  void setConfigFilePath(const QString &path, const QString &key);

  QVariantMap &getConfiguration() { return settingDict_; }
  QVariant getConfigurationByModule(const QString &module) const;
  QVariant getConfigurationByModuleAndKey(const QString &module, const QString &key) const;
  bool setConfigurationByModule(const QString &module, const QVariant &object);
  bool setConfigurationByModuleKeyAndValue(const QString &module, const QString &key, const QVariant &value);
  bool removeConfigurationByModule(const QString &module);
  bool removeConfigurationByModuleAndKey(const QString &module, const QString &key);

  // Writes the whole dictionary; "SettingsChanged" goes out only after a successful write. A
  // write the disk refuses keeps the change in the live dictionary, tells the user once (until a
  // write succeeds) and is tried again every kWriteRetryMs.
  bool writeToFile();
  // The same write made beside the window: the dictionary as it is now goes to a writer thread
  // (a change made while one is on its way goes with the next, the latest dictionary then), and
  // its answer comes back here as writeToFile's does. writeToFile, a reload and the end take
  // such a write's answer first, so the file never goes back to an older dictionary.
  void writeToFileBeside();
  // Waits for a write beside and takes its answer (the end, a write or reload on this thread).
  void settleWritesBeside();
  bool writesBesidePending() const { return besideRunning_ || besideWanted_; }
  bool writePending() const { return writePending_; }
  static constexpr int kWriteRetryMs = 30000;
  void flush() { writeToFile(); }
  // Reloads the file into the live dictionary; run-time data not yet written survives.
  void resetSettings();

  // The path an unreadable settings file was moved to at start, if any.
  QString setAsidePath() const { return setAsidePath_; }
  // What went wrong with the per-user folder at start (a copy that failed, a folder refused for
  // its owner or its link), as the user is told it; empty when nothing did.
  QString folderProblem() const { return folderProblem_; }
  // Tells the user of folderProblem(), and of a damaged settings file set aside at the start, in a
  // notice each, once; the window is up by then.
  void tellFolderProblem();
  // A file of the settings folder the program could not read (a damaged profile list set aside):
  // told in a notice once, with the folder's problem at the start, or at once when that was told.
  void tellFileProblem(const QString &text);
  int settingsChangedPostCount() const { return postCount_; }

  // Permissions for every file that holds the saved PIN or a password (settings.plist,
  // dialConfig.plist, profile files): readable by the user only, whatever the umask.
  static constexpr int kPrivateFilePermissions = 0x0600; // QFileDevice::ReadUser | WriteUser

signals:
  void settingsReloaded();

private slots:
  void onSettingsChangedSignal(const QDBusMessage &message);

private:
  bool synchronousEnabled() const;
  void loadSettings(bool atStart);
  bool usableFolder(const QString &folder, bool *writable) const;
  void postSettingsChanged();
  void updateSignalSubscription();

  Locations locations_;
  QString modemListPath_;
  QHash<QString, QString> pathDict_;
  QVariantMap settingDict_;
  QString setAsidePath_;
  QString folderProblem_;
  bool folderProblemTold_ = false;
  // Said once each; those that came before the window are said with the folder's problem.
  QStringList fileProblems_;
  QStringList fileProblemsTold_;
  bool startNoticesTold_ = false;
  bool setAsideTold_ = false;
  bool subscribed_ = false;
  int postCount_ = 0;
  void writeFailed(const QString &path);
  bool writePending_ = false;
  bool writeFailureTold_ = false;
  class QTimer *writeRetry_ = nullptr;
  // The file as this manager last read or wrote it: its text and identity. A write that would put
  // the same text into the same file (private to the user) is not made: the start, which saves the
  // settings many times over, does not sync an unchanged file on the window's thread.
  struct HeldFile {
    qint64 size = -1;
    qint64 mtimeNs = 0;
    quint64 inode = 0;
    QByteArray text;
  };
  HeldFile held_;
  static HeldFile heldFileOf(const QString &path, QByteArray text);
  bool fileIsHeld(const QString &path, const QByteArray &text) const;
  // What a write beside did: whether the file holds the dictionary, and the file as it left it.
  struct WrittenBeside {
    bool ok = false;
    HeldFile held;
  };
  void startWriteBeside();
  void takeWriteBeside(const QString &path, const WrittenBeside &written);
  void wroteSettings(const QString &path, bool ok);
  // The write on its way: its answer, once made, and the wait for it.
  struct BesideWrite {
    std::mutex lock;
    std::condition_variable made;
    bool done = false;
    WrittenBeside written;
  };
  class QThreadPool *besidePool_ = nullptr;
  std::shared_ptr<BesideWrite> beside_;
  QString besidePath_;
  bool besideRunning_ = false;
  bool besideWanted_ = false;
};
