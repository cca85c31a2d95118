// The sample run machine: from the run button to a tube ready for the analysis or the results.
#pragma once

#include "fsm/FsmBase.h"
#include "ifinder/Cal.h"

#include <QString>

class OxelResultSet;

// Releases the rotor, enables the drive and stamps the sample record, has the tube check classify
// the tube, spins an unspun tube, re-indexes the rotor, checks the calibration label when
// configured and records its three pass flags. Ends with the number of its final state: 121 ready
// for the analysis, 115 a prespun tube already analysed, 120 a reference article, 119 no tube or
// cap not seated (lid opened by the operator), 126 lid found open (fault 603), 127 after an abort
// sequence. The run button outside the spin raises fault 607 and the machine stays put.
class RunSampleFsm : public FsmBase {
    Q_OBJECT
public:
    enum e_state {
        RELEASE_ROTOR = 101,
        ENABLE_CENTRIFUGE = 102,
        TUBE_CHECK_BYPASS = 103,
        TUBE_CHECK = 104,
        SPIN_BYPASS = 105,
        CAL_CHK_BYPASS = 107,
        CAL_CHK = 108,
        CAL_CHK_PASS = 109,
        CAL_CHK_FAIL = 110,
        CAL_CHK_UNALIGNED = 111,
        REINDEX = 112,
        SPIN = 113,
        CAL_SKIPPED = 114,
        PRESPUN = 115,
        CAP_NOT_SEATED = 116,
        NO_TUBE = 117,
        BUMPER_TO_EXIT = 118,
        DID_DOOR_OPEN = 119,
        NON_SAMPLE_TUBE = 120,
        FINISHED = 121,
        IMAGE_FAILED = 123,
        ABORT = 124,
        POOR_ALIGNMENT = 125,
        DOOR_OPEN = 126,
        ABORT_COMPLETE = 127,
    };
    // States from this one on make no door check.
    static constexpr int FIRST_UNCHECKED_STATE = 122;

    explicit RunSampleFsm(Oxel* oxel);
    ~RunSampleFsm() override;

    e_fsm_result fsm(e_msg msg, int& exitCode) override;
    void init() override;
    // Stamps the sample record with the start time, the temperatures and, when configured, a
    // sample ID made of the serial number and the start time.
    void generate_sample_information();

    int currentState() const { return state; }
    bool isAborting() const { return aborting; }
    // The record the label check fills; its three levels decide the pass flags.
    Cal& calRecord() { return cal; }

    // Whether a label level passed: its result set holds the level-failure error, inactive.
    static bool levelPassed(const OxelResultSet& level);

private:
    void runState(e_msg msg, int& exitCode);
    void logState(int which, const char* when) const;
    void finish(int& exitCode);
    void startAbort(unsigned steps, e_fault faultAtEnd, const QString& location, int completeState);
    // The three pass flags from the label's levels; `checkFailed` on the failed check's road.
    void setEqcFlags(bool checkFailed);
    void listEqcErrors() const;

    FsmBase* tubeCheckFsm = nullptr;
    FsmBase* runProfileFsm = nullptr;
    FsmBase* calFsm = nullptr;
    FsmBase* abortFsm = nullptr;
    Cal cal;
    bool tubeCheckBypass = false;
    bool spinBypass = false;
    bool calCheckBypass = true;
    bool aborting = false;
    int state = RELEASE_ROTOR;
    int prevState = 100;
};
