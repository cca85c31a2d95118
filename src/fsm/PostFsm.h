// The power-on self test: rotor, tube left behind, actuator, speed, calibration label, record.
#pragma once

#include "fsm/FsmBase.h"

#include <QtGlobal>

// Releases the rotor, enables, indexes and homes the drive, makes sure no tube was left in the
// rotor (a tube found: home, capture, disable, open the lid, wait for the operator to remove it
// and shut the lid, then start over), exercises the capture actuator twice, runs the drive's speed
// check and the calibration-label check, writes the self-test record, prints the QC printout and
// opens the lid. Exit codes: 35 passed (lid open), 36 failed after the abort sequence, 33 lid
// found open (fault 603), 34 bad state (fault 806). A failed speed check raises 207 and stays.
// The lid may be open only in the states that open it or wait for it (12 to 15, 27, 28, 33, 35).
class PostFsm : public FsmBase {
    Q_OBJECT
public:
    enum e_state {
        NONE = 0,
        RELEASE = 2,
        ENABLE = 3,
        WAIT_FOR_ENABLE = 4,
        POST_TUBECHECK = 5,
        HOME2 = 6,
        INIT = 7,
        PRE_HOME = 8,
        BYPASS = 9,
        RESTART = 10,
        RESTART_CAPTURE = 11,
        RESTART_DISABLE = 12,
        REMOVE_TUBE = 13,
        DOOR_CHK = 14,
        POST_MENU = 15,
        CAPTURE_ROTOR1 = 16,
        RELEASE_ROTOR1 = 17,
        CAPTURE_ROTOR2 = 18,
        RELEASE_ROTOR2 = 19,
        SPEED_CHECK_BYPASS = 20,
        SPEED_CHECK = 21,
        ABORT = 22,
        SPEED_CHECK_REINDEX = 23,
        CAL_CHK_BYPASS = 24,
        CAL_CHK = 25,
        CAL_CHK_PASS = 26,
        CAL_CHK_FAIL = 27,
        CAL_CHK_UNALIGNED = 28,
        CAL_CHK_PRINT = 29,
        HOME = 30,
        CAPTURE_END = 31,
        DISABLE_MOTOR = 32,
        DOOR_OPEN = 33,
        DISABLE = 34,
        SUCCESS = 35,
        FAILURE = 36,
    };
    // The top machine's self-test timer: 8 hours.
    static constexpr int POST_PERIOD_MILLISEC = 28'800'000;

    explicit PostFsm(Oxel* oxel);
    ~PostFsm() override;

    e_fsm_result fsm(e_msg msg, int& exitCode) override;
    void init() override;

    int currentState() const { return state; }
    quint8 lampLevel() const { return lampIntensity; }

    // The rotor steps: the command on the entry tick, then `next` once the actuator reports the
    // target position, else `current`.
    e_state captureRotor(e_state current, bool entry, e_state next);
    e_state releaseRotor(e_state current, bool entry, e_state next);

private:
    void runState(e_msg msg, int& exitCode);
    void runPreparation(e_msg msg);
    void runTubeRemoval(e_msg msg);
    void runChecks(e_msg msg);
    void runEnding(e_msg msg, int& exitCode);
    void finish(int code, int& exitCode);
    // The record gets `code` first in its error list, loses its pass flag and is written.
    void logFail(e_fault code);
    void postFail(e_fault code, const QString& place);
    void startAbort(unsigned steps, e_fault code, const QString& place);
    // Whether the lid switches last reported the lid shut.
    bool lidShut() const;
    void goHome();
    int homePosition() const;
    static QString stateName(int state);
    void logState(int which, const char* when) const;
    // A rotor step's line: its state named as the state-name map names it, which has no name for
    // RESTART_CAPTURE; that state writes its own named entry line before its step's unnamed ones.
    void logStep(e_state which, const char* when) const;
    // The states whose rotor step writes their entry and exit lines, and the unnamed ones.
    static bool logsItself(int which);

    // Whether DOOR_CHK opened the close-door window; kept from one self test to the next.
    static bool clrWin;

    FsmBase* child = nullptr;
    bool postBypass = false;
    bool speedCheckBypass = false;
    bool calImageBypass = false;
    bool analysisBypass = false;
    bool eqcPrintEnabled = true;
    quint8 lampIntensity = 60;
    int state = NONE;
    int prevState = NONE;
};
