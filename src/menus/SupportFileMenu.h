// The support archive: record files, last images and configuration packed onto a USB stick.
#pragma once

#include "ArchivePrograms.h"
#include "menus/MenuBase.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <functional>

class GuardedDir;

// A menu without rows that works through its own machine, stepped by the host's 2 Hz slice: it
// waits for the stick at its mount point, runs "tar" and then "gzip" on the support files that
// existed when it was entered, and shows its progress in the LCD's dialog windows; once they have
// ended it syncs the file systems before it asks for the stick to be pulled. Enter leaves
// only once the stick is out; Escape leaves at any time and kills a running command. At entry,
// and after a failure, it unmounts stick mounts whose device is gone and deletes the mount-point
// folder when nothing is mounted on it.
class SupportFileMenu : public MenuBase {
    Q_OBJECT
public:
    // The stick's mount point, an instrument path without its final "/".
    static const QString mountPoint;
    static constexpr int SUPPORT_FILE_COUNT = 9;
    // The files archived, in this order, when present at entry (instrument paths).
    static const char* const supportFiles[SUPPORT_FILE_COUNT];
    // Ticks of state 6 counted down before a finished command is accepted.
    static constexpr int WAIT_TICKS = 10;
    // What the completion slots receive for a program that failed to start or crashed.
    static constexpr int NOT_RUN = ArchivePrograms::NOT_RUN;
    // Values of scriptResult.
    static constexpr int SCRIPT_SUCCEEDED = 0;
    static constexpr int SCRIPT_FAILED = 1;
    static constexpr int SCRIPT_RUNNING = 2;
    static constexpr int SCRIPT_NO_RESULT = 3;

    SupportFileMenu(MenuBase* parent, OxelLcd* lcd);
    // Closes the menu's dialog window, if one is open; a command still running is killed.
    ~SupportFileMenu() override;

    // One step of the machine; the menu never leaves by itself (0).
    int timeSlice_2Hz() override;
    // Stays while the stick is present; otherwise closes the dialog window and leaves.
    MenuBase* enterkey() override;

    // The mount-point folder exists (tested afresh; the mount table is not asked).
    bool usbDrivePresent();
    // `path` (an instrument path) is an existing plain file.
    bool fileExists(const char* path);
    void checkFilesPresent();
    // Force-unmounts stick mounts whose device node is gone.
    static void cleanMountEntries();
    // Deletes the mount-point folder with its contents when nothing is mounted on it.
    void cleanMountPoint();
    // Deletes the entry `name` of `parent` and, for a folder, everything listed below it first.
    void rmDirTree(int depth, const GuardedDir& parent, const QString& name);
    // Starts "tar" on a new process object.
    void startScript();
    void stateMachine();

    QFileInfo mountPointInfo;
    QFileInfo fileInfo;
    QStringList presentFiles;
    // 0 finished, 1 look for the stick, 2-3 ask for it, 4 writing window, 5 start, 6 wait for the
    // commands, 7 sync and judge, 8-9 remove window, 10 failure window.
    int state = 1;
    bool windowOpen = false;
    int waitTicks = 0;
    // The archive's instrument path without extension.
    QString archiveBase;
    // The current process object; earlier ones stay children of the menu and are ignored.
    QProcess* process = nullptr;
    // The archive programs, found when the archive starts.
    ArchivePrograms::Paths programs;
    int scriptResult = SCRIPT_NO_RESULT;

public slots:
    void doneTarring(int exitCode);
    void doneGZipping(int exitCode);

private:
    // Starts `program` (an absolute path) on the current process object. Its end goes to `done`
    // with its exit code, a crash or a failure to start with NOT_RUN; nothing of an object no
    // longer current does.
    void runOnProcess(const QString& program, const QStringList& arguments, const std::function<void(int)>& done);
    // Sends the dialog window just drawn and marks it open; closeWindow() takes it down again.
    void windowOpened();
    void closeWindow();
};
