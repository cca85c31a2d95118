// The centrifuge burn-in machine: batches of full measurement cycles on the production line.
#pragma once

#include "PoolTask.h"
#include "fsm/FsmBase.h"
#include "fsm/StepTimer.h"
#include "fsm/TimeDisplay.h"
#include "ifinder/Cal.h"

#include <QList>
#include <QMap>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class BurnInEndOfRun;
class FullAnalysis;
class OxelPrinter;
class RawImage;
namespace Img {
class PlanePool;
}

// One run is `lastCycle` cycles in batches of `burnsUntilLatchPops`. A cycle releases the rotor,
// optionally runs the pre-burn spin, classifies the tube, spins it, checks the calibration label,
// analyses the spun tube, drives the rotor home, captures it and merges the cycle's values into
// the burn-in record file; every step is printed on the internal printer. Inside a batch the next
// cycle starts `delay` seconds (machine clock) after the last one ended; at a batch end the
// gathered encoder corrections move the machine record's image positions and the lid latch pops.
// After the last cycle the end of run stores the positions and archives the burn-in folder onto
// the USB stick, and the machine ends with 106. Whatever a worker or the camera may still use
// when a cycle state is left early, or the machine is deleted, goes to the shared clean-up owner.
class BurnInFsm : public FsmBase {
    Q_OBJECT
public:
    enum e_state {
        B_ENTRY = 70,
        B_PRE_BURN = 71,
        B_POP_LATCH = 72,
        B_IDLE = 73,
        B_MENU = 74,
        RELEASE_ROTOR = 75,
        B_ENABLE_CENTRIFUGE = 76,
        B_TUBECHECK_BYPASS = 77,
        B_TUBE_CHECK_IMAGE = 78,
        B_TUBE_CHECK_ANALYZE = 79,
        B_SPIN_BYPASS = 81,
        B_RUN_PROFILE = 82,
        B_CAL_CHK_BYPASS = 83,
        B_CAL_CHK = 84,
        B_CAL_CHK_PASS = 85,
        B_CAL_CHK_FAIL = 86,
        B_LABEL_UNALIGNED = 87,
        B_REINDEX = 88,
        B_ANALYSIS_BYPASS = 89,
        B_ANALYSIS_TUBE_IMAGE = 90,
        B_ANALYSIS_CBC = 91,
        B_GO_HOME = 93,
        B_CAPTURE_ROTOR = 94,
        B_WAIT = 95,
        B_ERROR_SPEED = 96,
        B_ABORT_IMAGE = 97,
        B_ABORT = 98,
        B_POOR_ALIGNMENT = 99,
        TRY_AGAIN = 100,
        B_COUNT_DOWN = 101,
        INSERT_USB = 102,
        B_TAR = 103,
        B_GZIP = 104,
        B_BAD_BURN = 105,
        B_DONE = 106,
        B_DOOR_OPEN = 107,
        B_EXIT = 108,
    };
    // Settings that would stop the run from ever ending, or divide by zero, are replaced by these.
    static constexpr int DEFAULT_BURNS_UNTIL_LATCH_POPS = 10;
    static constexpr int DEFAULT_TIMES_TO_POP_LATCH = 3;
    // The 16-bit encoder positions wrap at one turn of the rotor.
    static constexpr int ENCODER_COUNTS = 2048;

    // Encoder counts; 0 at program start.
    static inline int encoderCorrection = 0;

    // The burn-in output folder, ending in "/": the internal USB path, the machine serial number,
    // "_VJ/". Empty until formed; nothing creates the folder.
    static inline QString BURN_PATH;

    // Forms BURN_PATH from the machine record's serial number. The serial number names files and
    // folders, so one that is empty or not already a safe file name is refused: it is logged,
    // BURN_PATH is left empty and false returned, and the caller takes its failure path.
    static bool formBurnPath(const QString& serialNumber);

    // What the worker runs on each tube analysis; the whole analysis by default. Tests set it to
    // give a result or an error that no drawn tube gives; main thread, set while no machine runs.
    using AnalysisRun = std::function<int(FullAnalysis&)>;
    static AnalysisRun analysisRun;

    // Forms BURN_PATH from the machine record's serial number; a refused one leaves the burn-in
    // images, the record and the archive unwritten, and the end of run fails.
    explicit BurnInFsm(Oxel* oxel);
    ~BurnInFsm() override;

    e_fsm_result fsm(e_msg msg, int& exitCode) override;
    void init() override;

    int currentState() const { return state; }
    int cycle() const { return cycleCounter; }
    int lastCycleNumber() const { return lastCycle; }
    int batchLength() const { return burnsUntilLatchPops; }
    bool isCycleAborted() const { return cycleAborted; }
    const QMap<QString, QString>& record() const { return cycleRecord; }
    const QList<int>& labelCorrectionList() const { return labelCorrections; }
    const QList<int>& tubeCorrectionList() const { return tubeCorrections; }
    // Whether B_WAIT's single shot is armed.
    bool startPending() const { return startCycleDue.has_value(); }

    // The integer mean, truncated toward zero; 0 for an empty list.
    static int listAvg(const QList<int>& list);
    // Every value in the general format with six significant digits, joined by ",".
    static QString floatListToString(const QList<float>& list);
    // `position` + 2048 + `correction` as a 16-bit value, then its remainder by 2048 with the
    // sign of the dividend: the position after a batch correction.
    static qint16 correctedPosition(qint16 position, int correction);
    // The batch-end rule: whether (`last` - `counter`) is a multiple of `batch` (truncating).
    static bool batchEnds(int last, int counter, int batch);

public slots:
    // Starts the next cycle (RELEASE_ROTOR) unless the run button cancelled it; always clears
    // that mark. Called by B_WAIT's single shot.
    void startCycle();

private:
    void logState(int which, const char* when) const;
    // Fires B_WAIT's single shot when its time has come on the machine clock.
    void serviceSingleShot();
    // The lid and run-button rule of the cycle states; true when it changed the state.
    bool applyDoorAndRunRule(e_msg msg);
    // What a cycle state left by the rule may still have running: the child (its label analysis
    // with it), the frame the camera fills and the analysis on the worker.
    void abandonCycleWork();
    void runState(e_msg msg, int& exitCode);

    // States 70 to 79.
    void preBurn(e_msg msg);
    void popLatch();
    void idle(e_msg msg);
    void menu(e_msg msg);
    void releaseRotor();
    void enableCentrifuge();
    void tubeCheckImage(e_msg msg);
    void tubeCheckAnalyze();
    // States 81 to 91.
    void runProfile(e_msg msg);
    void reindexThen(int nextState);
    void calCheck(e_msg msg);
    void calCheckPass();
    void calCheckFail();
    void analysisBypassChoice();
    void analysisTubeImage(e_msg msg);
    void analysisCbc();
    // States 93 to 100 and 107.
    void goHome();
    void captureRotor();
    void endCycle();
    void correctPositions();
    void abortCycle(e_msg msg);
    void tryAgain();
    void doorOpen();

    // With sample error 60 active: TRY_AGAIN back to `retry`, recording `key`, or
    // B_POOR_ALIGNMENT once the repositions are used up.
    void CheckForSkewAndHandle(e_state retry, const QString& key, const QString& value);
    void generate_sample_information();
    // A frame of the machine record's tube window taken by a new image child, saved in the
    // burn-in folder as `prefix` + cycle (+ "_" + try) + ".raw", or nowhere when the folder was
    // refused; a taken image goes on to `nextState`.
    void startTubeImage(const QString& prefix, int nextState);
    // The whole analysis of the frame (or of the stored image that `useKey` asks for) on the pool.
    void startAnalysis(const QString& useKey, const QString& fileKey);
    // Prints "key: value" centred and records the value under `key`.
    void recordTubeLine(const QString& key, double value);
    void print(bool centred, const QString& text);
    void releaseImage();
    void releaseAnalysis();

    OxelPrinter* printer = nullptr;
    FsmBase* acquireFsm = nullptr;
    FsmBase* calFsm = nullptr;
    FsmBase* runProfileFsm = nullptr;
    FsmBase* preBurnFsm = nullptr;
    FsmBase* menuFsm = nullptr;
    FsmBase* abortFsm = nullptr;
    e_fault speedFaultCode = e_fault(207);
    QList<int> labelCorrections;
    QList<int> tubeCorrections;
    bool tubeCheckBypass = false;
    bool spinBypass = false;
    bool calCheckBypass = false;
    bool analysisBypass = false;
    bool cycleAborted = false;
    bool skipStartCycle = false;
    // The cycle rule found the lid open: B_DOOR_OPEN raises fault 603 itself.
    bool lidFoundOpen = false;
    int burnsUntilLatchPops = DEFAULT_BURNS_UNTIL_LATCH_POPS;
    int timesToPopLatch = DEFAULT_TIMES_TO_POP_LATCH;
    int cycleCounter = 0;
    int lastCycle = 0;
    int maxTubeRepositions = 2;
    int delay = 90;
    int lampIntensity = 80;
    Cal cal;
    // The analysis in flight, its worker and the plane pool it draws on.
    std::unique_ptr<PoolTask<int>> analysisTask;
    std::unique_ptr<FullAnalysis> analysis;
    std::shared_ptr<Img::PlanePool> planePool;
    std::unique_ptr<RawImage> image;
    QString imageFileName;
    int repositionCount = 0;
    e_state retryState = e_state(UNMAPPED_STATE);
    QMap<QString, QString> cycleRecord;
    int state = B_ENTRY;
    int prevState = 69;
    TimeDisplay timeDisplay;
    StepTimer stepTimer;
    // When B_WAIT's single shot calls startCycle(), on the machine clock; empty when not armed.
    std::optional<std::chrono::nanoseconds> startCycleDue;
    // The machine record's serial number, which names the record file and the archive; one that
    // formBurnPath refused names nothing, and the end of run fails.
    QString serialNumber;
    std::unique_ptr<BurnInEndOfRun> endOfRun;
};
