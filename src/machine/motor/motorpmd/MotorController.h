// The rotor drive on the motion chip: configuration, chip commands, sequences and arithmetic.
#pragma once

#include "machine/motor/Motor.h"
#include "machine/motor/motorpmd/KSet.h"
#include "machine/motor/motorpmd/MCState.h"
#include "machine/motor/motorpmd/MotorPositionCheck.h"
#include "machine/motor/motorpmd/MotorSpeedCheck.h"
#include "machine/motor/motorpmd/PmdCmdSequence.h"
#include "machine/motor/motorpmd/PmdCommands.h"

#include <atomic>
#include <ctime>
#include <functional>

class PmdBatchCommand;
class PmdSio;

// The `Motor` back-end for the motion chip behind its serial link. Holds the configuration
// (speeds, hold times, check delays, three PID sets), one instance of each chip command, the
// fixed sequences built from them and the initialisation batch, and loads a motion into the
// sequences. A mode machine, ticked every fifth slice, turns each command into steps that post
// sequences and read their replies on later ticks. Runs on the main thread; only the link's
// thread executes a posted sequence.
class MotorController : public Motor {
    Q_OBJECT
public:
    // Seconds of the real-time clock: the wall clock (whole seconds) and the time in mode.
    using Clock = std::function<double()>;
    static constexpr const char* LINK_NAME = "MC58";
    static constexpr const char* PORT = "/dev/ttyS2";
    // Drive acceleration and deceleration, RPM per second (chip values 3 and 6).
    static constexpr float ACCELERATION_RPM = 511.6f;
    static constexpr float DECELERATION_RPM = 1023.2f;
    // Event-status bit of a capture of the index mark.
    static constexpr unsigned short EVENT_CAPTURE = 0x0008;

    // `clock` times the modes; `linkClock` the link's waits for the chip (PmdSio's default when
    // null).
    explicit MotorController(Clock clock = nullptr, Clock linkClock = nullptr);
    // The link thread is stopped with the drive (the program never deletes it).
    ~MotorController() override;

    // Reads the configuration, opens and starts the link, builds the sequences and starts the
    // chip's initialisation.
    bool init() override;
    void setLink(PacketLink*) override {}
    // Records the command and hands it to the mode machine; a value outside 1 to 10 is refused.
    bool command(MotorCommand cmd, int a, int b) override;
    bool commandComplete(MotorCommand cmd) override;
    bool isEnabled() override;
    bool isDisabled() override;
    int position() override { return actualPosition & 0x7FF; }
    int speed() override { return int(speedCheck.latestSpeed()); }
    bool speedCheckError() override;
    int runTimeRemaining() override;
    void motorSlice_20Hz() override;

    void getConfigurationValues();
    // Appends the commands to the sequences; call once.
    void initCommandSequences();
    void setPIDCoefficients(const KSet& k);
    PmdCmdSequence* rampUp(float velocity, float acceleration);
    PmdCmdSequence* rampDownToStop(float deceleration);
    PmdCmdSequence* rampDownToStop() { return rampDownToStop(17.053333f); }
    PmdCmdSequence* gotoPosition(float velocity, float acceleration, float deceleration, int position);
    void setPositionErrorScalar(float scale);
    // The nearest position ahead of the actual one whose low 11 bits are `desired`'s.
    int calculateTargetPosition(int desired);
    // The time in mode by which a move to `target` must have ended: travel at 30 RPM plus 3 s.
    float calculateStalledTime(MCState* state, int target);

    // The one program-wide initialisation batch.
    static PmdBatchCommand& cmdInitialize();

    time_t now() const { return time_t(clock()); }

    // The mode machine.
    void runMotorFsm();
    void initFsm();
    void initPmdController();
    bool doCaptureIndex();
    bool doEnable();
    bool doDisable();
    bool doGoToPosition(int position);
    bool doRunProfile();
    bool doRunSpeedCheck();
    bool doAbort();
    bool doGetPosition();
    bool doRunSpeedCal(int rpm, int seconds);
    bool doReinitialize();
    // Raises the fault of the first error bit set and returns whether any was.
    bool checkEventStatus(short eventStatus);

    // Configuration (RPM, seconds).
    float mixSpeed = 0, mixHoldTime = 0, mixCheckDelay = 0;
    float spinSpeed = 0, spinHoldTime = 0, spinCheckDelay = 0;
    float checkSpeed = 0, checkHoldTime = 0, checkCheckDelay = 0;
    float mixRampTime = 0, spinRampTime = 0, stopRampTime = 0, checkRampTime = 0;
    KSet kLowSpeed, kHighSpeed, kHold;

    // State kept with the mode machine; read by other machines through the Motor queries.
    std::atomic<bool> busy{false};
    std::atomic<bool> failed{false};
    std::atomic<int> lastCommand{0};
    int sliceCount = 0;
    std::atomic<bool> pmdInit{false}, motorIndexed{false}, motorEnabled{false};
    std::atomic<bool> enableInProgress{false}, disableInProgress{false};
    int capturedIndex = 0, desiredPosition = 0, targetPosition = 0;
    float stallTime = 0;
    std::atomic<bool> abortRequested{false};
    std::atomic<int> speedCheckResult{0};
    std::atomic<int> actualPosition{0};
    int positionErrorLimit = 0;
    std::atomic<time_t> endTime{0};
    MotorSpeedCheck speedCheck;
    MotorPositionCheck positionCheck;
    PmdSio* sio = nullptr;
    PmdCmdSequence* currentSequence = nullptr;
    MCState mcstate;
    float calSpeed = 0, calTime = 0;

    // Chip commands.
    PmdSetPosition cmdSetPosition{0};
    PmdSetVelocity cmdSetVelocity{0};
    PmdSetAcceleration cmdSetAcceleration{0};
    PmdSetDeceleration cmdSetDeceleration{0};
    PmdSetPositionLoop cmdKp{0, 256}, cmdKd{0, 256}, cmdKi{0, 256}, cmdKout{0, 256}, cmdKvff{0, 256},
        cmdKaff{0, 256}, cmdIlimit{0, 256};
    PmdSetMotorBias cmdSetMotorBias{0};
    PmdSetPositionErrorLimit cmdSetPositionErrorLimit{0};
    PmdGetActivityStatus cmdGetActivityStatus;
    PmdSetActualPosition cmdSetActualPosition{0};
    PmdGetActualPosition cmdGetActualPosition;
    PmdGetPositionError cmdGetPositionError;
    PmdClearPositionError cmdClearPositionError;
    PmdGetCaptureValue cmdGetCaptureValue;
    PmdGetEventStatus cmdGetEventStatus;
    PmdResetEventStatus cmdResetEventStatus{0};
    PmdSetOperatingMode cmdSetOperatingMode{false};
    PmdSetProfileMode cmdSetProfileMode{false};
    PmdSetStopMode cmdSetStopMode{false};
    PmdGetTime cmdGetTime;
    PmdUpdate cmdUpdate;

    // Sequences.
    PmdCmdSequence seqInitialize, seqSetActualPosition, seqGetActualPosition, seqGetCaptureValue,
        seqSetPositionErrorLimit, seqEnable, seqDisable, seqGetMotionStatus, seqGetRunStatus, seqRampUp,
        seqRampDownToStop, seqGotoPosition;

private:
    // Where a step stands with its sequence on this tick.
    enum class Exchange { Waiting, Failed, Ready };
    // The step protocol: on entry, once the link holds no sequence, `prepare` loads and returns the
    // sequence, which is posted; then Ready once the link has finished it, Failed when the link
    // gave a command of it up.
    Exchange exchange(MCState& s, const std::function<PmdCmdSequence*()>& prepare);
    void stateEntry(MCState& s, const char* name);
    void stateMsg(MCState& s, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void fail(MCState& s, const char* message);
    void raise(int code, const char* function);
    // The LAST step of the modes that end idle, or in DISABLE when an abort was asked for.
    void endMode(MCState& s, int faultCode);

    void modeInit(MCState& s);
    void modeIndex(MCState& s);
    void modePosition(MCState& s);
    void modeGetPosition(MCState& s);
    void modeEnable(MCState& s);
    void modeDisable(MCState& s);
    void modeSpeedProfile(MCState& s);
    void modeSpeedCheck(MCState& s);
    void modeSpeedCal(MCState& s);
    void modeDecelToStop(MCState& s);
    // The LAST step of the run modes: idle, the mode's fault after a failure.
    void endRun(MCState& s, int faultCode);

    void msInitPmdController(MCState& s, int next);
    void msSetCurrentPosition(MCState& s, int next, int value);
    void msGetCurrentPosition(MCState& s, int next);
    // Reads the index capture and re-arms it; with `required`, a read that finds no capture since
    // the last one fails the step.
    void msGetIndexCapture(MCState& s, int next, bool required);
    void msPositionMotor(MCState& s, int next, int target);
    void msAwaitPositionComplete(MCState& s, int next, int target, int failStep);
    void msSetPositionErrorLimit(MCState& s, int next, int limit);
    void msRampToSpeed(MCState& s, int next, float revPerSecond);
    void msRampToStop(MCState& s, int next);
    void msAwaitStop(MCState& s, int next);
    void msWaitAtSpeed(MCState& s, int next, float until);
    void msCalCheck(MCState& s, int next, float until) { msWaitAtSpeed(s, next, until); }
    void msErrorCheck(MCState& s, int next);

    // Deadlines of the running phase, seconds in mode.
    struct Phase {
        float atSpeed = 0, holdEnd = 0, checkEnd = 0;
    } phase;
    Clock clock;
    Clock linkClock;
};
