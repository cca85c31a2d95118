// The support archive: the menu's machine, its keys and the archive commands.
#include "menus/SupportFileMenu.h"

#include "ArchivePrograms.h"
#include "Log.h"
#include "Tools.h"
#include "machine/config/Config.h"
#include "machine/lcd/OxelLcd.h"
#include "platform/PathRoot.h"
#include "platform/Platform.h"
#include "platform/SystemControl.h"

#include <QDateTime>

// Each use of this path goes through PathRoot::map before it reaches the file system.
const QString SupportFileMenu::mountPoint = QStringLiteral("/mnt/usbstick");

// Checked once, in the constructor. A file missing then is left out of the archive rather than
// failing it, and one that appears later is not picked up.
const char* const SupportFileMenu::supportFiles[SUPPORT_FILE_COUNT] = {
    "/root/data/machinedata.xml", "/root/data/postdata.xml", "/root/data/sampledata.xml",
    "/root/data/analysis.raw",    "/root/data/tubecheck.raw", "/root/data/cal.raw",
    "/root/data/calcheck.raw",    "/root/data/postTube.raw",  "/root/config/configout.xml",
};

SupportFileMenu::SupportFileMenu(MenuBase* parent, OxelLcd* lcd)
    : MenuBase(parent, "SupportFileMenu", nullptr, lcd), mountPointInfo(PathRoot::map(mountPoint))
{
    DPRINTF(LogLevel::DEBUG, ": begin\n");
    // Stale mounts go first, so the mount table that cleanMountPoint then reads no longer lists
    // them, and a folder they held can be deleted.
    cleanMountEntries();
    cleanMountPoint();
    checkFilesPresent();
    DPRINTF(LogLevel::DEBUG, ": end\n");
}

SupportFileMenu::~SupportFileMenu()
{
    if (windowOpen)
        closeWindow();
    // Killing a command makes its process object report its end; nothing may act on it now.
    for (QProcess* child : findChildren<QProcess*>(Qt::FindDirectChildrenOnly))
        child->disconnect(this);
    // Deleting the current process object ends a command still running. Objects from earlier runs
    // are children of the menu and go with it.
    delete process;
}

int SupportFileMenu::timeSlice_2Hz()
{
    stateMachine();
    return 0;
}

MenuBase* SupportFileMenu::enterkey()
{
    DPRINTF(LogLevel::DEBUG, ": %s\n", name);
    // While the stick is in, Enter keeps the menu, and that covers the whole run of the commands.
    // The user must pull the stick before Enter can leave.
    if (usbDrivePresent())
        return this;
    if (windowOpen)
        closeWindow();
    return nullptr;
}

bool SupportFileMenu::usbDrivePresent()
{
    mountPointInfo.refresh();
    // A folder at the mount point counts as the stick. This only means something because
    // cleanMountPoint deletes that folder when nothing is mounted on it.
    return mountPointInfo.exists() && mountPointInfo.isDir();
}

bool SupportFileMenu::fileExists(const char* path)
{
    // The one QFileInfo member is reused for each path: setFile replaces what it held before.
    fileInfo.setFile(PathRoot::map(QString::fromUtf8(path)));
    const bool exists = fileInfo.exists() && fileInfo.isFile();
    DPRINTF(LogLevel::DEBUG, ": %s: %c\n", path, exists ? 'y' : 'n');
    return exists;
}

void SupportFileMenu::checkFilesPresent()
{
    for (const char* path : supportFiles) {
        if (fileExists(path))
            presentFiles.append(QString::fromUtf8(path));
        else
            DPRINTF(LogLevel::DEBUG, ": MISSING file: %s\n", path);
    }
}

void SupportFileMenu::windowOpened()
{
    lcd->update();
    windowOpen = true;
}

void SupportFileMenu::closeWindow()
{
    lcd->close_lcdwin();
    lcd->update();
    windowOpen = false;
}

void SupportFileMenu::runOnProcess(const QString& program, const QStringList& arguments,
                                   const std::function<void(int)>& done)
{
    // The callback captures the object it started on, so its end can be compared with whatever
    // object is current when it finishes.
    QProcess* const current = process;
    // A stick pulled and put back starts a new object; the old one's end must not act on it.
    ArchivePrograms::start(current, this, program, arguments, [this, current, done](int exitCode) {
        // Example: the stick is pulled in state 6, so the machine goes to 2. The stick is put
        // back, and state 5 calls startScript, which makes a new object. When the old tar ends,
        // current != process, and its result is dropped.
        if (current != process)
            return;
        if (exitCode == NOT_RUN)
            DPRINTF(LogLevel::DEBUG, ": %s failed to start or crashed\n", CSTR(current->program()));
        done(exitCode);
    });
}

void SupportFileMenu::startScript()
{
    // The menu is the parent, so an object replaced by a later run is freed only with the menu.
    process = new QProcess(this);
    const QString serial = Config().stringValue(QStringLiteral("mfg.serialNo.machine"), QString());
    // The name is the mount point plus "diagnostic_", the filtered serial, "_" and the date as
    // yyMMddhhmmss. An empty serial gives "diagnostic__" followed by the date.
    archiveBase = mountPoint + QStringLiteral("/diagnostic_") + Tools::safeFileName(serial) + QLatin1Char('_') +
                  Platform::currentDateTime().toString(QStringLiteral("yyMMddhhmmss"));
    // Members are named from the instrument's root ("root/data/..."), under the path root too.
    QStringList arguments{QStringLiteral("-cvf"), PathRoot::map(archiveBase + QStringLiteral(".tar")),
                          QStringLiteral("-C"), PathRoot::map(QStringLiteral("/"))};
    for (const QString& path : presentFiles)
        arguments.append(path.mid(1));
    programs = ArchivePrograms::find();
    const QString program = programs.tar;
    // Set before the start, so state 6 cannot take the result of an earlier run for this one.
    scriptResult = SCRIPT_RUNNING;
    runOnProcess(program, arguments, [this](int exitCode) { doneTarring(exitCode); });
    DPRINTF(LogLevel::DEBUG, "Prog: %s\n", CSTR(program));
    for (const QString& argument : arguments)
        DPRINTF(LogLevel::DEBUG, "Arg: %s\n", CSTR(argument));
}

void SupportFileMenu::doneTarring(int exitCode)
{
    DPRINTF(LogLevel::DEBUG, "%s(%i)\n", "doneTarring", exitCode);
    // The gzip that follows runs on this same object, so tar's connections to the menu are dropped
    // first.
    process->disconnect(this);
    if (exitCode != 0) {
        DPRINTF(LogLevel::DEBUG, "tar FAILURE\n");
        scriptResult = SCRIPT_FAILED;
    } else {
        DPRINTF(LogLevel::DEBUG, "tar SUCCESS\n");
        // gzip replaces the .tar with a .tar.gz, and -f overwrites a .tar.gz of the same name.
        runOnProcess(programs.gzip, {QStringLiteral("-f"), PathRoot::map(archiveBase + QStringLiteral(".tar"))},
                     [this](int exitCode) { doneGZipping(exitCode); });
    }
    DPRINTF(LogLevel::DEBUG, "%s: Done\n", "doneTarring");
}

void SupportFileMenu::doneGZipping(int exitCode)
{
    DPRINTF(LogLevel::DEBUG, "%s(%i)\n", "doneGZipping", exitCode);
    process->disconnect(this);
    scriptResult = exitCode != 0 ? SCRIPT_FAILED : SCRIPT_SUCCEEDED;
    DPRINTF(LogLevel::DEBUG, "%s: Done\n", "doneGZipping");
}

void SupportFileMenu::stateMachine()
{
    // Each call does one step. States that draw a window move on at once, and the polling states
    // stay where they are until their condition holds.
    switch (state) {
    case 0:
        break;
    case 1:
        state = usbDrivePresent() ? 4 : 2;
        break;
    case 2:
        lcd->display_INSERT_USBDRIVE_win();
        windowOpened();
        state = 3;
        break;
    case 3:
        if (usbDrivePresent()) {
            closeWindow();
            state = 4;
        }
        break;
    case 4:
        lcd->display_WRITING_SUPPORT_FILE_win();
        windowOpened();
        state = 5;
        break;
    case 5:
        // A stick pulled between the writing window and the start goes back to asking for it.
        if (!usbDrivePresent()) {
            closeWindow();
            state = 2;
        } else {
            startScript();
            DPRINTF(LogLevel::DEBUG, "Script started\n");
            // The countdown keeps the writing window up for a minimum time, however fast the
            // commands end.
            waitTicks = WAIT_TICKS;
            state = 6;
        }
        break;
    case 6:
        DPRINTF(LogLevel::DEBUG, "awaitScriptComplete(%i)\n", waitTicks);
        if (!usbDrivePresent()) {
            DPRINTF(LogLevel::DEBUG, "SupportFileMenu::stateMachine: ERROR: USB drive removed before script finished\n");
            closeWindow();
            // The command keeps running on its old object, and its end is ignored once startScript
            // has made a new one.
            state = 2;
            break;
        }
        DPRINTF(LogLevel::DEBUG, "awaitScriptComplete: checking\n");
        // waitTicks starts at 10, and the first decrement leaves it at 9. It goes below 0 on the
        // 11th tick, about 5.5 s at 2 Hz. Only then is a finished result accepted.
        if (--waitTicks < 0 && scriptResult != SCRIPT_RUNNING) {
            DPRINTF(LogLevel::DEBUG, "Utility Complete\n");
            closeWindow();
            state = 7;
        }
        DPRINTF(LogLevel::DEBUG, "awaitScriptComplete: done checking\n");
        break;
    case 7:
        DPRINTF(LogLevel::DEBUG, "checkScriptSuccess\n");
        // Both windows that follow ask for the stick to be pulled: what the commands wrote must
        // be on it, not in the system's buffers, before they open.
        if (scriptResult == SCRIPT_SUCCEEDED || scriptResult == SCRIPT_FAILED)
            Platform::systemControl().sync();
        if (scriptResult == SCRIPT_SUCCEEDED) {
            // The result is reset so a later pass through state 7 cannot act on it twice.
            scriptResult = SCRIPT_NO_RESULT;
            state = 8;
        } else if (scriptResult == SCRIPT_FAILED) {
            scriptResult = SCRIPT_NO_RESULT;
            state = 10;
        }
        break;
    case 8:
        lcd->display_REMOVE_USBDRIVE_win();
        windowOpened();
        state = 9;
        break;
    case 9:
        // The remove window stays open in state 0. Enter then leaves once the stick is out.
        state = 0;
        break;
    case 10:
        lcd->display_SUPPORT_FILE_FAIL_win();
        windowOpened();
        // After a failure, the mounts and the mount-point folder are tidied the same way as at
        // entry.
        cleanMountEntries();
        cleanMountPoint();
        state = 0;
        break;
    default:
        DPRINTF(LogLevel::DEBUG, ": ERROR: unexpected state: %d\n", state);
        // An unknown state ends the machine instead of repeating itself.
        state = 0;
        break;
    }
}
