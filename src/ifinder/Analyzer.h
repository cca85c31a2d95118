// The base of every step of one tube image analysis.
#pragma once

#include <QObject>

class FullAnalysis;

// One analysis step bound to the analysis that owns it; its start() runs the step.
class Analyzer : public QObject {
    Q_OBJECT
public:
    // Result codes of start().
    enum Result : int { DONE = 8, REPORTABLE = 9, FAILED = 10 };

    // Binds the step to the analysis and points the analysis's markers at the marker list.
    explicit Analyzer(FullAnalysis* owner);

    // 8 done, 9 ended by a terminal sample error, 10 failed or an exception was caught.
    virtual int start() = 0;

protected:
    FullAnalysis* super;
};
