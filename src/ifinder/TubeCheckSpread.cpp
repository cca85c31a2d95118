// The tube check's patch-spread tests of a spun tube, which the machine does not run.
#include "ifinder/TubeCheck.h"

#include "Log.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/Patch.h"

#include <QDebug>


namespace {

// The seven 400-wide patches start at columns 0, 400, and so on up to 2400.
constexpr int PATCH_ROW = 80;
constexpr int PATCH_HEIGHT = 40;
constexpr int SPUN_PATCH_WIDTH = 400;
constexpr int SPUN_PATCH_COUNT = 7;
constexpr int UNCERTAIN_SPREAD = 500;
constexpr int NEIGHBOUR_PATCH_WIDTH = 80;
constexpr int NEIGHBOUR_FIRST_OFFSET = 120;
constexpr int NEIGHBOUR_END_OFFSET = 40;
constexpr double NEIGHBOUR_RATIO = 2.0;

// The summed standard deviations of red, green and blue over one patch.
double spread(Img::Image& image, int firstColumn, int width)
{
    Patch patch(PATCH_ROW, firstColumn, PATCH_HEIGHT, width, image);
    double red = 0.0, green = 0.0, blue = 0.0;
    patch.getSd(red, green, blue);
    return red + green + blue;
}

}  // namespace

// Compares each later patch's spread with the first patch's spread, truncated to an int. A higher
// spread counts as unspun, a lower one as spun, and an equal one counts as neither. Since n is 7,
// there are six comparisons: at least 5 lower means spun, and the uncertain branch only logs.
bool TubeCheck::isTubeSpun()
{
    for (const QString& line : {QString(), QString(40, QLatin1Char('-')), QStringLiteral("Is it a spun tube"),
                                QString(40, QLatin1Char('-')), QString()})
        LOG_CON_FILE(LogLevel::INFO, line);
    std::vector<double> spreads;
    for (int k = 0; k < SPUN_PATCH_COUNT; ++k) {
        const int column = k * SPUN_PATCH_WIDTH;
        spreads.push_back(spread(super->image, column, SPUN_PATCH_WIDTH));
        qDebug().noquote() << QStringLiteral("%1, %2").arg(column).arg(spreads.back());
    }
    const int reference = int(spreads.front());
    int unspun = 0;
    int spun = 0;
    for (size_t i = 1; i < spreads.size(); ++i) {
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("sdList.size()/startPtSd/sdList.at(i) = %1/%2/%3")
                                          .arg(spreads.size())
                                          .arg(reference)
                                          .arg(spreads[i]));
        if (reference < spreads[i]) {
            ++unspun;
            LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("Incrementing unspunCnt"));
        } else if (reference > spreads[i]) {
            ++spun;
            LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("Incrementing spunCnt"));
        }
    }
    const int n = int(spreads.size());
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("sdList.size() = %1").arg(n));
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("unspunCnt = %1").arg(unspun));
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("spunCnt = %1").arg(spun));
    // When spun is 5 or more, unspun is at most 1, so the second test always holds whenever the
    // first does.
    if (spun >= n - 2 && unspun < n - 2) {
        LOG_FILE(LogLevel::FATAL, QStringLiteral(" ----- SPUN TUBE -----"));
        return true;
    }
    if (spun < n - 2 && unspun < n - 2) {
        LOG_FILE(LogLevel::FATAL, QStringLiteral(" ----- I HAVE NO IDEA WHAT THIS TUBE IS -----"));
        if (unspun >= n - 3 && reference < UNCERTAIN_SPREAD)
            LOG_FILE(LogLevel::FATAL, QStringLiteral(" -----UNSPUN TUBE , I THINK-----"));
        else if (spun >= n - 3 && reference > UNCERTAIN_SPREAD)
            LOG_FILE(LogLevel::FATAL, QStringLiteral(" ----- SPUN TUBE , I THINK-----"));
    }
    // Most patches spreading more than the first is an unspun tube, never a spun one.
    return false;
}

// The loop makes exactly two 80-wide patches, starting at column - 120 and column - 40. For column
// 1000 these are 880 and 960; spreads of 30 and 70 give a ratio of 2.33, so the result is true. A
// zero first spread makes the division infinite or NaN.
bool TubeCheck::checkStandardDev(int column)
{
    qDebug() << "-------------------------------------";
    std::vector<double> spreads;
    for (int first = column - NEIGHBOUR_FIRST_OFFSET; first < column + NEIGHBOUR_END_OFFSET;
         first += NEIGHBOUR_PATCH_WIDTH) {
        spreads.push_back(spread(super->image, first, NEIGHBOUR_PATCH_WIDTH));
        qDebug().noquote() << QStringLiteral("^^^ %1, %2").arg(first).arg(spreads.back());
    }
    return spreads.at(1) / spreads.at(0) > NEIGHBOUR_RATIO;
}
