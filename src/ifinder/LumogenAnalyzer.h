// The analysis step for the fluorescent reference tube: its closure, centre row and colour patch.
#pragma once

#include "ifinder/Analyzer.h"

#include <QString>

// Finds the reference tube's closure on the tube's R + G profile, measures the tube's centre row
// 900 columns before it and places a 71 x 71 patch of type 4 there, whose mean colours the lamp
// and shutter check and the reference tube printout use. The patch goes to the analysis.
class LumogenAnalyzer : public Analyzer {
    Q_OBJECT
public:
    static const QString _VERSION;

    explicit LumogenAnalyzer(FullAnalysis* analysis);

    // 8 when the patch was placed; 10 when the closure was not found or an exception ended it.
    int start() override;

    // The brightest column from 2000 on; false, and the closure untouched, when column 2000 is.
    bool findClosure();
    // The centre row 900 columns before the closure, into the analysis's second skew point.
    void calculatePatchCenterline();
    // Appends the patch; always true.
    bool calculatePatch();

    qint16 patchRowStart = 0;
    qint16 patchRowEnd = 0;
    qint16 patchColStart = 0;
    qint16 patchColEnd = 0;
};
