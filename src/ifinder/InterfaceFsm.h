// The interface search of a spun tube: every finder in its order, with the buffy-coat windows.
#pragma once

#include "cbc/OxelResultSet.h"
#include "ifinder/Analyzer.h"

#include <QString>

#include <vector>

class Interface;

// Runs the analysis's finders on a spun blood or control tube, places the buffy-coat finders'
// windows from three prominent points of the buffy coat, tells a porcine control by its dark
// control band, checks the fill lines and sets a sample error for every interface it cannot find
// or that lies out of bounds.
class InterfaceFsm : public Analyzer {
    Q_OBJECT
public:
    static const QString _VERSION;

    // Bounds of the found landmarks, in columns.
    static constexpr double MENISCUS_HIGHEST = 525.4555;
    static constexpr double CLOSURE_LOWEST = 2353.085;
    static constexpr double CLOSURE_HIGHEST = 2520.565;
    // The closure lies at least this far beyond the float bottom.
    static constexpr double CLOSURE_BEYOND_FLOAT_BOTTOM = 50.0;
    // The buffy coat starts this far past the float top and ends this far before the float bottom;
    // with only one of them, the other lies a float length away.
    static constexpr double BUFFY_AFTER_FLOAT_TOP = 15.0;
    static constexpr double BUFFY_BEFORE_FLOAT_BOTTOM = 20.0;
    static constexpr int FLOAT_COLUMNS = 845;
    // A control band is darker than this share of the darker end of the platelet-to-LM profile.
    static constexpr double CONTROL_BAND_SHARE = 0.8;

    InterfaceFsm(FullAnalysis* super, OxelResultSet& resultSet);

    // 8 search complete, 9 a terminal sample error ended it, 10 an exception was caught.
    int start() override;

    // Measures the buffy coat's prominent points and sets the buffy-coat finders' windows.
    void setBuffyBoundaries();
    // Whether the four fill-line edges lie where they should from the closure.
    bool goodFillLines();
    // Whether the tube is a porcine control; sets the tube type and the control band windows.
    bool setPorcine();
    // Synthetic controls are not supported: always false.
    bool setSynthetic();
    // Narrows the finder's window to 20 columns either side of the first half-level crossing of
    // scan[from..to]; `offset` is the scan's first column.
    void idealize(Interface* finder, short offset, short from, short to, std::vector<double> scan);

    bool inPltsFail = false;
    double buffyScale = 0.0;

private:
    // The search itself; start() adds the exception handling.
    int search();
    // Sets the sample error; true when the result set reports it terminal.
    bool fail(OxelResultSet::errors error);
    // The second granulocyte finder becomes the first and "Top of Grans" a copy of "Bottom of Lms".
    void mergeGranulocyteFinders();

    OxelResultSet& resultSet;
};
