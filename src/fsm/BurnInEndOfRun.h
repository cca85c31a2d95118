// The end of a centrifuge burn-in run: configuration, record, USB archive and the stick's mount point.
#pragma once

#include "fsm/FsmMessage.h"

#include <QDir>
#include <QMap>
#include <QObject>
#include <QProcess>
#include <QString>

class Oxel;
class TimeDisplay;

// The burn-in machine's states 101 to 106 and 108. The machine calls exitEntry() on the entry
// tick of B_EXIT and tick() on every tick of the other states, and assigns the state returned.
// The archive programs' ends set the machine's state directly between ticks: B_COUNT_DOWN is
// left only that way. The machine logs its own state entries as for every state.
class BurnInEndOfRun : public QObject {
    Q_OBJECT
public:
    enum e_state {
        B_COUNT_DOWN = 101,
        INSERT_USB = 102,
        B_TAR = 103,
        B_GZIP = 104,
        B_BAD_BURN = 105,
        B_DONE = 106,
        B_EXIT = 108,
    };
    // The machine's exit code after B_DONE.
    static constexpr int EXIT_DONE = 106;

    // `machineState` is the burn-in machine's state, `cycleRecord` its cycle record, both kept
    // by reference; `serialNumber` names the record file and the archive.
    BurnInEndOfRun(Oxel* oxel, int& machineState, QMap<QString, QString>& cycleRecord, TimeDisplay& timeDisplay,
                   QString serialNumber);
    ~BurnInEndOfRun() override;

    // True for the states above.
    static bool owns(int state);

    // B_EXIT's entry tick: burn-in mode off, the encoder positions plus the given corrections
    // stored and written, the final positions recorded, the separator printed, config.xml
    // refreshed from configout.xml and copied into the burn-in folder, the mount point cleaned.
    // Returns INSERT_USB, or B_BAD_BURN when the serial number cannot name the burn-in files.
    int exitEntry(int tubeCorrection, int labelCorrection);
    // One tick of any state above but B_EXIT's entry; returns the next state. In B_DONE, on the
    // Run button or once the stick's folder is gone, sets `done` and `exitCode` (EXIT_DONE).
    int tick(int state, bool onEntry, e_msg msg, bool& done, int& exitCode);

    // Force-unmounts the mounts of USB disks whose device node is gone.
    static void cleanMountEntries();
    // When no stick is mounted, deletes every entry of the stick's mount folder; the folder and
    // its hidden entries stay. An unreadable mount table deletes nothing.
    static void cleanMountPoint();
    // Deletes the folder tree at `path` (an instrument path): never through a link, never into a
    // mount point or another file system; hidden entries stay, and with them their folders.
    // Always true.
    static bool deleteFolder(const QString& path);

    // The archive on the stick: mount folder + "/" + serial + "_VJ.tar" (an instrument path).
    QString archivePath() const;

public slots:
    // The end of "tar": B_GZIP on a normal exit with 0, B_BAD_BURN otherwise.
    void doneTarring(int exitCode);
    // The end of "gzip": B_DONE on a normal exit with 0, B_BAD_BURN otherwise.
    void doneGZipping(int exitCode);

private:
    // Starts `program` on `process`, whose connections to the program before are dropped first;
    // its end reaches `done` with its exit code, or ArchivePrograms::NOT_RUN after a crash or a
    // failure to start.
    void startProgram(const QString& program, const QStringList& arguments, void (BurnInEndOfRun::*done)(int));
    int insertUsb(bool onEntry);
    int startTar();
    int startGzip();
    int countDown();
    int badBurn(bool onEntry);
    int doneState(bool onEntry, e_msg msg, bool& done, int& exitCode);
    void recordFinalPositions(int tubePosition, int labelPosition);
    void copyConfiguration();

    Oxel* oxel;
    int& machineState;
    QMap<QString, QString>& cycleRecord;
    TimeDisplay& timeDisplay;
    QString serialNumber;
    // The stick's mount folder.
    QDir usbDir;
    // Runs tar and then gzip, one after the other; a child of this object, which deletes it.
    QProcess* process = nullptr;
    bool usbPromptShown = false;
    // The programs' absolute paths, found once when the archive begins.
    QString tarProgram;
    QString gzipProgram;
};
