// The tube check's verification of a spun tube along its brightness profile.
#include "ifinder/TubeCheck.h"

#include "Log.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/Interface.h"
#include "ifinder/interfaces/FloatBottom.h"
#include "ifinder/interfaces/FloatTop.h"
#include "ifinder/interfaces/PltPlasma.h"
#include "ifinder/interfaces/RbcGrans.h"

#include <QDebug>

#include <algorithm>

namespace {

// Reference window at the meniscus end, whose brightest value sets the contrast.
constexpr int REFERENCE_FIRST = 700;
// The reference window is inclusive, so at() throws when the profile has fewer than 830 columns.
constexpr int REFERENCE_LAST = 829;
constexpr double LEVEL_FRACTION = 0.4;
constexpr double CONTRAST_FRACTION = 0.85;
constexpr int FLOAT_TOP_RUN = 60;
constexpr int FILL_SEARCH_OFFSET = 100;
constexpr int FLOAT_BOTTOM_FIRST = 735;
constexpr int FLOAT_BOTTOM_LAST = 835;
constexpr int BUFFY_SCAN_OFFSET = 60;
constexpr double LEAST_BUFFY_RANGE = 3000.0;
constexpr int NON_PLASMA_RUN = 20;
constexpr int SECOND_CHANCE_RUN = 10;
constexpr int BUFFY_RUN = 100;
constexpr int LONGEST_BUFFY = 845;
constexpr int FINAL_RUN = 20;
constexpr double GOR_SCALE = 1000.0;

QString number(double value)
{
    return QString::number(value, 'g', 6);
}

}  // namespace

// Runs the stages in order. Each failing stage either sets the next state itself or returns
// leaving the state its helper set, and only a profile that passes every stage reaches
// FILL_LINE_LOCALE.
void TubeCheck::verifySpunTubeProfile()
{
    LOG_TRACE_BEGIN();
    appendTrace("VERIFY_SPUN_TUBE_PROFILE,");
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("Found a centerline ....... verifying"));
    BoxOInterfaces& record = super->interfaces;
    if (!record.centerRow.valid()) {
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("... centerline not Valid"));
        state = NO_TUBE_PRESENT;
        return;
    }
    Img::Image& image = super->image;
    const short row = short(int(record.centerRow.get()));
    const short last = short(image.get_NumCol() - 1);
    super->rpgProfile = Interface::getRPG(0, last, image, row, 0);
    std::vector<double>& profile = super->rpgProfile;
    if (profile.empty()) {
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("... no tube present"));
        state = NO_TUBE_PRESENT;
        return;
    }

    const double minimum = *std::min_element(profile.begin(), profile.end());
    double referenceMax = profile.at(REFERENCE_FIRST);
    for (int c = REFERENCE_FIRST + 1; c <= REFERENCE_LAST; ++c)
        referenceMax = std::max(referenceMax, profile.at(c));
    // With a minimum of 1000 and a reference maximum of 6000 the level is 3000. The test below
    // fires exactly when the minimum exceeds three quarters of the reference maximum: a minimum of
    // 5000 gives 5400, which is more than 5100, so the tube goes to the LUMOGEN test.
    profileLevel = minimum + LEVEL_FRACTION * (referenceMax - minimum);
    if (profileLevel > CONTRAST_FRACTION * referenceMax) {
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("NOT ENOUGH INTENSITY DIFFERENCE, look for lumogen"));
        state = IS_IT_LUMOGEN;
        return;
    }

    int column = REFERENCE_FIRST;
    if (!findFloatTop(super->floatTop.get(), column, FLOAT_TOP_RUN, profileLevel)) {
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("Profile Failed at: istartCol = %1").arg(column));
        return;
    }
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("$%$%$ startCol = %1").arg(column));
    // Here column is the last column of the float top's dark run. The fill search starts 100
    // columns before it, and the float bottom's window lies 735 to 835 columns after it.
    fillSearchStart = column - FILL_SEARCH_OFFSET;
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("Fill Search Start = ") + QString::number(fillSearchStart));
    super->floatBottom->setWindow(short(column + FLOAT_BOTTOM_FIRST), short(column + FLOAT_BOTTOM_LAST));

    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("CHECK INTENSITY RANGE TO SEE IF BUFFY IS POSSIBLE"));
    {
        std::vector<double> buffyScan = Interface::getScan(short(column + BUFFY_SCAN_OFFSET), last, image, row);
        double low = 0.0, high = 0.0;
        Interface::getRange(buffyScan, low, high);
        qDebug() << "scan goes from: " << column + BUFFY_SCAN_OFFSET << " to the end of the image";
        qDebug() << "max - min: " << high - low;
        LOG_CON_FILE(LogLevel::TRACE,
                     QStringLiteral("scan goes from: %1 to the end of the image").arg(column + BUFFY_SCAN_OFFSET));
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("max - min: %1").arg(number(high - low)));
        // Past the float top, a total range under 3000 leaves no room for a buffy coat.
        if (high - low < LEAST_BUFFY_RANGE) {
            state = IS_IT_LUMOGEN;
            return;
        }
    }
    // Later walks use 85% of the level.
    profileLevel *= CONTRAST_FRACTION;

    if (!profileLow(super->pltPlasma.get(), column, NON_PLASMA_RUN, profileLevel)) {
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("Died NON_PLASMA: %1").arg(column));
        // profileLow has advanced column in place. fillSearchStart + 100 restores the column where
        // the float top ended, so the second chance starts from the same place as the first.
        int secondChance = fillSearchStart + FILL_SEARCH_OFFSET;
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("AT START: %1, %2").arg(column).arg(secondChance));
        if (!profileLow2(super->pltPlasma.get(), secondChance, SECOND_CHANCE_RUN)) {
            LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("Failed 2nd profile at: %1").arg(secondChance));
            return;
        }
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("Passed 2nd profile at: %1").arg(secondChance));
        column = secondChance;
    }

    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("START BUFFY SEARCH"));
    const short buffyStart = short(column);
    // profileHigh moves column to where the bright run ended, which becomes the buffy coat's end.
    if (!profileHigh(super->rbcGrans.get(), column, BUFFY_RUN, profileLevel)) {
        qDebug() << "Couldn't find RBC/Grans search area";
        return;
    }
    qDebug() << "Buff End: " << column;
    const short buffyEnd = short(column);
    const int buffyLength = buffyEnd - buffyStart;
    if (buffyLength <= 0) {
        qDebug() << "Didn't find a discernable buffy coat";
        state = IS_THERE_A_TUBE;
        return;
    }

    // Somewhere in the buffy region red must outweigh green.
    qDebug() << "setup gor";
    bool redDominant = false;
    for (int c = buffyStart; c <= buffyEnd && !redDominant; ++c) {
        const double green = image.getImagePoint(Img::GREEN, row, short(c));
        const double red = image.getImagePoint(Img::RED, row, short(c));
        // For a positive red value this holds exactly when green is below red. A column with zero
        // red gives infinity or NaN and never counts. The loop stops at the first red-dominant
        // column.
        redDominant = GOR_SCALE * green / red < GOR_SCALE;
    }
    qDebug() << "finished gor test";
    if (!redDominant) {
        qDebug() << "Failed GOR Test";
        state = IS_IT_LUMOGEN;
        return;
    }
    if (buffyLength > LONGEST_BUFFY) {
        state = IS_THERE_A_TUBE;
        return;
    }
    // A copy is passed so that buffyEnd is unchanged. On failure, finalProfile has already set
    // IS_THERE_A_TUBE.
    int end = buffyEnd;
    if (finalProfile(end, FINAL_RUN, profileLevel)) {
        state = FILL_LINE_LOCALE;
        LOG_TRACE_END();
    }
}
