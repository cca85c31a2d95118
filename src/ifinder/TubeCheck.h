// The classification of a first tube image: what stands in the rotor and where the tube lies.
#pragma once

#include "ifinder/Analyzer.h"

#include <QString>

#include <vector>

class Interface;

// A small state machine run once per analysis: each step reads the image and stores the next
// state, until a terminal state gives the outcome code. On the way it records the tube's edges
// and centre rows, the closure of an unspun tube, the brightness profile and, for a spun tube,
// the search windows of the float, buffy-coat and fill-line finders.
class TubeCheck : public Analyzer {
    Q_OBJECT
public:
    enum State : int {
        TUBE_TOP = 1,
        TUBE_BOTTOM = 2,
        VERIFY_SPUN_TUBE_PROFILE = 3,
        FILL_LINE_LOCALE = 4,
        IS_IT_CALROD = 5,
        IS_THERE_A_TUBE = 6,
        FIND_CENTERLINE = 7,
        IS_IT_LUMOGEN = 8,
        DID_THE_FLOAT_DESCEND = 10,
        FIND_LUMOGEN = 11,
        FIND_CALROD = 12,
        NO_TUBE_PRESENT = 13,
        TUBE_PRESENT_UNSPUN = 14,
        TUBE_PRESENT_SPUN = 15,
        CAP_NOT_SEATED = 16,
        FLOAT_DID_NOT_DESCEND = 17,
    };

    // Outcome codes of start().
    enum Outcome : int {
        SPUN = 0,
        UNSPUN = 1,
        LUMOGEN = 2,
        CALROD = 3,
        NO_TUBE = 4,
        EXCEPTION = 5,
        BAD_CAP = 6,
        FLOAT_NOT_DESCENDED = 7,
    };

    static const QString _VERSION;
    static constexpr int PLASMA_FORGIVENESS = 60;
    static constexpr int NON_PLASMA_FORGIVENESS = 20;
    static constexpr int BUFFY_FORGIVENESS = 100;
    static constexpr int FLOAT_NUB_WIDTH = 40;
    static constexpr int FLOAT_TOP_TO_CLOSURE_EXPECTED_RANGE = 3000;
    static constexpr int MIN_UNDESCENDED_FLOAT_PLASMA_WIDTH = 800;

    explicit TubeCheck(FullAnalysis* analysis);

    // Runs the machine from FIND_CENTERLINE to a terminal state and returns its outcome; 5 when
    // a step threw or the state left the table.
    int start() override;
    // Runs the step of the current state; returns the state after it. Virtual so a test can feed
    // the machine a state outside its table.
    virtual int theFSM();
    // The log text of a state.
    static QString stateName(int state);

    // Tube edges, presence and float descent.
    void findTubeTop();
    void findTubeBottom();
    bool isThereATube();
    bool descencedFloat();
    // The fluorescent reference tube: green dominates red and blue along the middle stretch.
    bool isALumogen();
    // Places the fill-line finders' windows around the two rises through `level` below `start`.
    int setSpunFillLocales(int start, double level);
    // Patch-spread tests the machine does not run.
    bool isTubeSpun();
    bool checkStandardDev(int column);

    // Spun-tube profile verification and the walks it runs on the profile.
    void verifySpunTubeProfile();
    bool profileLow(Interface* finder, int& column, int runLength, double level);
    bool profileLow2(Interface* finder, int& column, int runLength);
    bool profileHigh(Interface* finder, int& column, int runLength, double level);
    bool finalProfile(int& column, int runLength, double level);
    bool findFloatTop(Interface* finder, int& column, int runLength, double level);
    bool doubleCheckFloatTop(int column);
    static double getMaxNegSlope(std::vector<double>& profile);

    int fillSearchStart = 900;
    double profileLevel = 0.0;
    int state = FIND_CENTERLINE;

private:
    // How a band walk treats a column that does not qualify.
    enum class Reset { RESTART, FORGIVE, STOP };
    template <typename Qualifies, typename OnReset, typename OnNewRun>
    bool walkRun(const std::vector<double>& profile, Interface* finder, int& column, int runLength,
                 Qualifies qualifies, OnReset onReset, OnNewRun onNewRun);
    void appendTrace(const char* tag);
    // The Center Row value as an image row (truncated), or `fallback` when it was never found.
    int centreRow(int fallback) const;
};
