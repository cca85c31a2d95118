// The last step of a blood tube's analysis: image checks around the buffy coat and the float, then the count.
#pragma once

#include "ifinder/Analyzer.h"

#include <QString>

class Interface;

// Looks at the image once more after the interface search of a spun blood tube: corrects "Top of
// Grans", "Lm Plt" and "Plt Plasma" where a speckled lymph-mono band, platelets diffused into the
// plasma or platelets on the float misled the finders, raises sample errors 44, 81 and 80, and
// runs the blood count on the corrected record. Corrections go to the interface record only; the
// finders keep what they found.
class ErrorCheck : public Analyzer {
    Q_OBJECT
public:
    static constexpr double SPECKLE_CAP = 0.1;
    static constexpr int PLATELET_ERROR_THRESHOLD = 316;
    static const QString _VERSION;

    // Reads the analysis's finders as the interface search left them: for a tube that is not
    // porcine "Top of Grans" and "Bottom of Lms" are then the same finder, and a finder that was
    // not searched is not found.
    explicit ErrorCheck(FullAnalysis* super);

    // 8 when the checks and the count ran, 10 when a check or the count raised an exception (the
    // count then has not completed).
    int start() override;

    // Whether more than SPECKLE_CAP of the lymph-mono band's pixels are dark; sets both flags.
    bool areLmsSpeckled();
    // Moves "Top of Grans" to the scan ratio's minimum and "Lm Plt" to its maximum in the band.
    void littleDorvuFix();
    bool lmSignatureIsBad();
    // True when it moved "Plt Plasma" down to where the diffused platelets end.
    bool plateletDiffusionIsBad();
    bool isJunkOnTheFloat();
    // Counts platelet-coloured 2 x 2 blocks over the float top; may move "Plt Plasma".
    bool plateletsOnFloatTop();

    // Checks that the analysis does not run. Appends a 70 x 70 patch of the plasma above the float.
    void floatTopPatch();
    // Appends a patch of the red cells beside the float bottom, narrower when they are short.
    void floatBottomPatch();
    // Makes both float patches; true when the first float top patch's red is more than 3.5 or less
    // than 0.63 times the first float bottom patch's.
    bool floatSignatureIsBad();
    // True when no scan ratio from "Rbc Grans" toward the float bottom shows a sharp boundary (the
    // granulocytes stream); otherwise may move "Rbc Grans" to the sharpest one.
    bool areGransStreaming();
    // Moves "Bottom of Lms" to the scan ratio's minimum in its finder's window; always false.
    bool areDeadCellsOnGransLm();
    // True when the profile between the lymph-mono and granulocyte locations ends brighter than
    // 4/3 of its darkest value.
    bool deadCellsOnGransLm();

    bool fixTopOfGrans = false;
    bool fixLmPlt = false;

protected:
    // The blood count on the corrected record.
    virtual void runCount();

private:
    // The tube scan summed over the a + 1 columns ending at i, over the b + 1 columns from i.
    double ratioAt(int i, int a, int b) const;
    bool porcine() const;
};
