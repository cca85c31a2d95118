// The end of a centrifuge burn-in run: configuration, record, USB archive and the success or failure window.
#include "fsm/BurnInEndOfRun.h"

#include "ArchivePrograms.h"
#include "Log.h"
#include "Oxel.h"
#include "fsm/BurnInFsm.h"
#include "fsm/BurnInRecord.h"
#include "fsm/TimeDisplay.h"
#include "machine/OxelPreferences.h"
#include "machine/config/Config.h"
#include "machine/lcd/OxelLcd.h"
#include "oxeldata/MachineData.h"
#include "platform/PathRoot.h"
#include "printer/OxelPrinter.h"

#include <QFile>
#include <QSaveFile>

namespace {

// Copies `from` over `to` through a temporary file and a rename: the old file stays whole when
// anything fails. Both are host paths.
bool copyReplacing(const QString& from, const QString& to)
{
    // The whole source is read into memory; a read error leaves the target untouched.
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return false;
    QSaveFile target(to);
    // A short write returns before commit, so the temporary file is discarded and the old target
    // stays.
    if (!target.open(QIODevice::WriteOnly) || target.write(content) != content.size())
        return false;
    // commit renames the finished temporary file over the target.
    return target.commit();
}

}  // namespace

// machineState, cycleRecord and timeDisplay are held by reference and must outlive this object;
// the process is parented to it and goes with it.
BurnInEndOfRun::BurnInEndOfRun(Oxel* oxel_, int& machineState_, QMap<QString, QString>& cycleRecord_,
                               TimeDisplay& timeDisplay_, QString serialNumber_)
    : oxel(oxel_),
      machineState(machineState_),
      cycleRecord(cycleRecord_),
      timeDisplay(timeDisplay_),
      serialNumber(std::move(serialNumber_)),
      usbDir(PathRoot::map(Oxel::EXTERNAL_USB_PATH)),
      process(new QProcess(this))
{
    // The object name makes this helper identifiable in Qt's object tree.
    setObjectName(QStringLiteral("BurnInEndOfRun"));
}

BurnInEndOfRun::~BurnInEndOfRun()
{
    // A program still running is killed with the process object; its end must reach nothing.
    process->disconnect();
}

bool BurnInEndOfRun::owns(int state)
{
    // Every state numbered from B_COUNT_DOWN to B_DONE counts as owned, plus B_EXIT.
    return (state >= B_COUNT_DOWN && state <= B_DONE) || state == B_EXIT;
}

QString BurnInEndOfRun::archivePath() const
{
    // The path is returned unmapped; each caller maps it through PathRoot before use.
    return Oxel::EXTERNAL_USB_PATH + serialNumber + QStringLiteral("_VJ.tar");
}

int BurnInEndOfRun::exitEntry(int tubeCorrection, int labelCorrection)
{
    // The written values are the corrected ones while the record keeps the uncorrected positions:
    // tube 1000 with a correction of 3 stores tubeRead 1003 and records FinalTubePosition 1000.
    Config config;
    config.setBooleanValue(QStringLiteral("fsm.burnIn"), false);
    MachineData* machine = oxel->machineData;
    config.setIntegerValue(QStringLiteral("encoder.location.tubeRead"), machine->tube + tubeCorrection);
    config.setIntegerValue(QStringLiteral("encoder.location.calRead"), machine->calLabel + labelCorrection);
    config.forceWrite();

    // The shared record is cleared so the final merge holds only the end-of-run entries.
    cycleRecord.clear();
    cycleRecord.insert(QStringLiteral("FinalTubePosition"), QString::number(machine->tube));
    cycleRecord.insert(QStringLiteral("FinalLabelPosition"), QString::number(machine->calLabel));
    const QString recordPath = BurnInRecord::recordPath(serialNumber);
    if (recordPath.isEmpty()) {
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("Serial number \"%1\" cannot name the burn-in record and archive")
                                          .arg(serialNumber));
        // Without a record path there is nothing to archive, so the run ends as a bad burn.
        return B_BAD_BURN;
    }
    // A record that could not be read skips the configuration copy and mount clean-up but still
    // goes on to the archive.
    if (BurnInRecord::mergeFinal(recordPath, cycleRecord) == BurnInRecord::Merged::NotRead)
        return INSERT_USB;
    if (oxel->printer)
        oxel->printer->printText(false, "-----------------------------------\n");
    copyConfiguration();
    // The USB directory is mapped again before the mount entries and mount point are cleaned.
    usbDir.setPath(PathRoot::map(Oxel::EXTERNAL_USB_PATH));
    cleanMountEntries();
    cleanMountPoint();
    return INSERT_USB;
}

void BurnInEndOfRun::copyConfiguration()
{
    const QString written = PathRoot::map(Oxel::CONFIG_PATH + QStringLiteral("configout.xml"));
    const QStringList copies{Oxel::CONFIG_PATH + QStringLiteral("config.xml"), BurnInFsm::BURN_PATH + QStringLiteral("config.xml")};
    // A failed copy is only logged; the other copy is still tried and the run goes on.
    for (const QString& copy : copies)
        if (!copyReplacing(written, PathRoot::map(copy)))
            DPRINTF(LogLevel::DEBUG, "Configuration not copied to %s\n", CSTR(copy));
}

int BurnInEndOfRun::tick(int state, bool onEntry, e_msg msg, bool& done, int& exitCode)
{
    // Returns the next state; for B_TAR and B_GZIP later ticks wait in the count-down, and the
    // program's finish handler writes the next state straight into machineState.
    switch (state) {
    case B_EXIT:
        return INSERT_USB;
    case INSERT_USB:
        return insertUsb(onEntry);
    case B_TAR:
        return onEntry ? startTar() : B_COUNT_DOWN;
    case B_GZIP:
        return onEntry ? startGzip() : B_COUNT_DOWN;
    case B_COUNT_DOWN:
        return countDown();
    case B_BAD_BURN:
        return badBurn(onEntry);
    case B_DONE:
        return doneState(onEntry, msg, done, exitCode);
    default:
        return state;
    }
}

int BurnInEndOfRun::insertUsb(bool onEntry)
{
    OxelLcd* lcd = oxel->lcd;
    // Polled each tick: once the drive exists the prompt, if it was shown, is closed and the
    // archive starts.
    if (Oxel::externalUSBExists()) {
        if (usbPromptShown) {
            lcd->close_lcdwin();
            usbPromptShown = false;
        }
        lcd->clear();
        lcd->update();
        return B_TAR;
    }
    // The prompt is shown only on entry; later ticks just wait for the drive.
    if (onEntry) {
        lcd->display_INSERT_USBDRIVE_win();
        lcd->update();
        usbPromptShown = true;
    }
    return INSERT_USB;
}

void BurnInEndOfRun::startProgram(const QString& program, const QStringList& arguments, void (BurnInEndOfRun::*done)(int))
{
    // Dropping earlier connections keeps a previous program's end from calling a handler again.
    process->disconnect();
    ArchivePrograms::start(process, this, program, arguments, [this, done](int exitCode) { (this->*done)(exitCode); });
}

int BurnInEndOfRun::startTar()
{
    // A record path that cannot be formed means there is nothing to archive.
    if (BurnInRecord::recordPath(serialNumber).isEmpty())
        return B_BAD_BURN;
    const ArchivePrograms::Paths programs = ArchivePrograms::find();
    tarProgram = programs.tar;
    gzipProgram = programs.gzip;
    // Only plain files directly in the burn-in folder go into the tar, in no set order.
    QStringList arguments{QStringLiteral("-cvf"), PathRoot::map(archivePath())};
    const QDir burnFolder(PathRoot::map(BurnInFsm::BURN_PATH));
    for (const QFileInfo& file : burnFolder.entryInfoList(QDir::Files, QDir::Unsorted)) {
        DPRINTF(LogLevel::DEBUG, "%s\n", CSTR(file.absoluteFilePath()));
        arguments.append(file.absoluteFilePath());
    }
    // The state is the machine's as it stands after the start: a program that cannot start at
    // all may have ended the archive already.
    const int startState = machineState;
    startProgram(tarProgram, arguments, &BurnInEndOfRun::doneTarring);
    DPRINTF(LogLevel::DEBUG, "Prog: %s\n", CSTR(tarProgram));
    for (const QString& argument : std::as_const(arguments))
        DPRINTF(LogLevel::DEBUG, "Arg: %s\n", CSTR(argument));
    // If the handler already changed the state during the start, that state is returned; otherwise
    // the machine stays on B_TAR for this tick.
    return machineState != startState ? machineState : int(B_TAR);
}

int BurnInEndOfRun::startGzip()
{
    const int startState = machineState;
    // The -f flag lets gzip replace an existing compressed archive.
    startProgram(gzipProgram, {QStringLiteral("-f"), PathRoot::map(archivePath())}, &BurnInEndOfRun::doneGZipping);
    return machineState != startState ? machineState : int(B_GZIP);
}

int BurnInEndOfRun::countDown()
{
    // The count-down only redraws; it ends when a finish handler sets machineState.
    timeDisplay.displayTimeRemaining(int(timeDisplay.getTimeSinceReference()));
    return B_COUNT_DOWN;
}

int BurnInEndOfRun::badBurn(bool onEntry)
{
    if (onEntry) {
        OxelLcd* lcd = oxel->lcd;
        lcd->clear();
        lcd->display_SYSTEM_CHECK();
        lcd->display_BAD_BURN_win();
        lcd->update();
    }
    // The bad burn has no exit; the window stays until the machine is restarted.
    return B_BAD_BURN;
}

int BurnInEndOfRun::doneState(bool onEntry, e_msg msg, bool& done, int& exitCode)
{
    OxelLcd* lcd = oxel->lcd;
    if (onEntry) {
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on exit").arg(QStringLiteral("B_DONE")));
        // Printer enable is restored from the configuration, defaulting to enabled.
        oxel->preferences->setIntPrinterEnable(Config().booleanValue(QStringLiteral("printer.internal.enable"), true));
        oxel->burnIn = false;
        lcd->clear();
        lcd->display_SYSTEM_CHECK();
        lcd->display_GOOD_BURN_win();
        lcd->update();
    }
    // The run ends on the run button or once the USB directory is gone, e.g. when the drive is
    // pulled.
    if (msg == RUN_BUTTON || !usbDir.exists()) {
        lcd->close_lcdwin();
        exitCode = EXIT_DONE;
        done = true;
    }
    return B_DONE;
}

void BurnInEndOfRun::doneTarring(int exitCode)
{
    DPRINTF(LogLevel::DEBUG, "%s(%i)\n", "doneTarring", exitCode);
    // A nonzero tar exit makes the run a bad burn; success moves on to compression.
    machineState = exitCode == 0 ? B_GZIP : B_BAD_BURN;
}

void BurnInEndOfRun::doneGZipping(int exitCode)
{
    DPRINTF(LogLevel::DEBUG, "%s(%i)\n", "doneGZipping", exitCode);
    // Only a clean gzip exit reaches the good-burn window.
    machineState = exitCode == 0 ? B_DONE : B_BAD_BURN;
}
