// Band lengths of a spun tube, their plausibility checks and the blood count computed from them.
#pragma once

#include <QString>

#include <ostream>

class BoxOInterfaces;
class OxelResultSet;
class TubeInterface;

// Turns the interfaces of one analysed tube into band lengths in millimetres and those into the
// blood count. One per analysis.
class CBC {
public:
    static const QString cbc_sw_version;
    static constexpr int LOG_LEVEL = 64;

    // Calibration per species: element 0 human blood and synthetic controls, 1 porcine controls.
    static constexpr double G_HCT_INTERCEPT[2] = {2.9434, 3.4622};
    static constexpr double G_HCT_SLOPE[2] = {1.0097, 0.982};
    static constexpr double G_HGB_INTERCEPT[2] = {1.8033, 0.7682};
    static constexpr double G_HGB_SLOPE[2] = {0.962, 1.0213};
    static constexpr double G_GRANS_INTERCEPT[2] = {-1.044, -1.713};
    static constexpr double G_GRANS_SLOPE[2] = {1.167, 1.2582};
    static constexpr double G_LYMPHS_INTERCEPT[2] = {1.1017, 0.5529};
    static constexpr double G_LYMPHS_SLOPE[2] = {0.8407, 0.9607};
    static constexpr double G_PLT_INTERCEPT[2] = {-11.013, -16.531};
    static constexpr double G_PLT_SLOPE[2] = {1.0222, 1.0482};

    // Plausibility limits in millimetres (band gaps in pixels). A value equal to a limit passes.
    static constexpr double FILL_MAX_LENGTH = 53.96475;
    static constexpr double FILL_MIN_LENGTH = 45.86459;
    static constexpr double FLOAT_MAX_LENGTH = 19.529;
    // One unit in the last place below 18.571, so that a float of 18.571 mm passes.
    static constexpr double FLOAT_MIN_LENGTH = 18.570999999999998;
    static constexpr double L1_MAX_LENGTH = 15.77661;
    static constexpr double L1_MIN_LENGTH = 2.817436;
    static constexpr double I7_MAX_FROM_CLOSURE = 35.08061;
    static constexpr double I7_MIN_FROM_CLOSURE = 21.61344;
    static constexpr double MIN_BAND_GAP = 4.0;

    explicit CBC(double pixelsPerMm);

    // Millimetres from `lower` up to `upper`; 0.0 when either is unset, negative or out of order.
    double get_length(const TubeInterface& upper, const TubeInterface& lower) const;
    void calc_lengths(const BoxOInterfaces& interfaces);
    // False, with a diagnostic on standard error, when every length is exactly 0.0.
    bool verifyBandLength() const;
    QString formatBandlength() const;
    // Pixels per millimetre from the columns of the two edges of a printed fill line, 3.4798 mm
    // apart.
    static double calculateFillLinePPM(double first, double second);

    // The checks before the count; true when a terminal sample error was set.
    bool errorCheck(OxelResultSet& results, const BoxOInterfaces& interfaces) const;
    bool detectL_Errors(const BoxOInterfaces& interfaces, OxelResultSet& results) const;

    // Computes the blood count into the result set. Exceptions (memory exhausted) are not caught
    // here; the analysis step that runs the count handles them.
    void processCBC(OxelResultSet& cbcResults, const BoxOInterfaces& interfaces);
    // The count proper, from the band lengths held here and the species chosen by processCBC:
    // raw values, calibration and the derived results.
    void computeCount(OxelResultSet& cbcResults);

    double getMmPerPixel() const { return mmPerPixel; }
    void setMmPerPixel(double value) { mmPerPixel = value; }
    int getSpeciesIndex() const { return speciesIndex; }

    double len_RbcCloseToFloatBot = -1.0;  // L1
    double len_RbcOnFloat = -1.0;          // L2
    double len_Grans = -1.0;               // L3
    double len_Lm = -1.0;                  // L4
    double len_Plts = -1.0;                // L5
    double len_PlasmaToMeniscus = -1.0;    // L7
    double len_PlasmaOnFloat = -1.0;       // L6
    double len_float = -1.0;
    double len_Control = -1.0;
    double len_lmGransOverlap = -1.0;
    double tube_fill_len = -1.0;

private:
    double mmPerPixel;
    int speciesIndex = 0;
};

// formatBandlength() in the local 8-bit encoding.
std::ostream& operator<<(std::ostream& stream, const CBC& cbc);
