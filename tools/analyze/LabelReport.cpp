// What the analysis tool shows of one finished calibration-label analysis: the text block, the
// marked picture, the record.
#include "LabelReport.h"

#include "BloodCountRows.h"
#include "LabelPositionNames.h"
#include "MarkedPicture.h"

#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/Cal.h"
#include "ifinder/CalInterfaces.h"

#include <QDomDocument>
#include <QTextStream>

namespace {

// outcomeText indexes these by the outcome's value, so they cover the values 0 to 3 in this order.
const char* const OUTCOMES[4] = {"PASSED", "LEVEL_FAILED", "LABEL_NOT_FOUND", "ANALYSIS_ERROR"};
// Rows above and below a level's row over which its positions are marked.
constexpr int LEVEL_HALF_HEIGHT = 30;

// Only these two outcomes have per-level positions and results to show; the text's level blocks
// and the picture's level marks wait on it.
bool levelsAnalysed(FullCal::e_cal_vals outcome)
{
    return outcome == FullCal::PASSED || outcome == FullCal::LEVEL_FAILED;
}

QString outcomeText(FullCal::e_cal_vals outcome)
{
    // The value then its name, e.g. a value of 2 prints "2 LABEL_NOT_FOUND".
    return QStringLiteral("%1 %2").arg(int(outcome)).arg(QLatin1String(OUTCOMES[outcome]));
}

void levelBlock(QTextStream& out, int number, const CalInterfaces& positions, OxelResultSet& results)
{
    const OxelError* failure = results.getError(OxelResultSet::CAL_LABEL_LEVEL_FAILURE);
    const QList<const OxelError*> errors = results.getErrors();
    // A level reads FAILED only when the level-failure error exists and is also among the errors
    // getErrors returns.
    out << "  level " << number << ": " << (failure && errors.contains(failure) ? "FAILED" : "passed") << '\n';
    out << "    positions (column):\n";
    for (int k = 0; k < CalInterfaces::NUM_INTERFACES; ++k)
        out << "      I" << k + 1 << ' ' << QString::fromLatin1(LABEL_POSITION_NAMES[k]).leftJustified(12)
            << QString::number(double(positions.positions.value(k, -1.0f)), 'f', 1).rightJustified(7) << '\n';
    out << "    sample errors:\n";
    if (errors.isEmpty())
        out << "      none\n";
    for (const OxelError* error : errors)
        out << "      " << error->id() << ' ' << error->text() << '\n';
    out << "    results:\n";
    // Prints the level's count with the heading note on its first line.
    BloodCountRows::write(out, results, QStringLiteral("      "));
}

}  // namespace

namespace LabelReport {

QString text(const QString& path, FullCal::e_cal_vals outcome, FullCal& label, Cal& current, double ppm,
             const QString& preset)
{
    QString block;
    QTextStream out(&block);
    out << path << '\n';
    out << "  class: calibration label\n";
    out << "  result: " << outcomeText(outcome) << '\n';
    out << "  scale: " << QString::number(ppm, 'f', 2) << " pixels per mm\n";
    out << "  preset positions: " << preset << '\n';
    out << "  label edges: top row " << label.labelTop << " (second scan " << label.labelTop2 << "), bottom row "
        << label.labelBottom << " (second scan " << label.labelBottom2 << "), left column " << label.labelLeft
        << ", right column " << label.labelRight << '\n';
    out << "  level rows: " << label.levelRow1 << ' ' << label.levelRow2 << ' ' << label.levelRow3 << '\n';
    const int encoder = label.recommendedEncoderCorrection();
    out << "  corrections: encoder " << encoder << " counts (angle " << QString::number(label.angle, 'g', 5)
        << " degrees), camera " << label.recommendedCameraColCorrection() << " columns, "
        << label.recommendedCameraRowCorrection() << " rows\n";
    if (levelsAnalysed(outcome))
        for (int l = 0; l < 3; ++l) {
            const FullCal::levels level = FullCal::levels(l);
            // Level positions and results are read from `current`; `label` supplies only the
            // edges, rows and corrections printed above.
            levelBlock(out, l + 1, FullCal::levelInterfaces(current, level), FullCal::levelResults(current, level));
        }
    out.flush();
    return block;
}

bool writePng(const QString& out, const QString& path, FullCal::e_cal_vals outcome, const FullCal& label,
              Cal& current, double ppm, QString* error)
{
    // The two-string arg fills %1 and %2, and the last arg fills %3 with the scale to two
    // decimals.
    MarkedPicture picture(label.image, QStringLiteral("%1: calibration label, result %2, %3 pixels per mm")
                                           .arg(path, outcomeText(outcome))
                                           .arg(ppm, 0, 'f', 2));
    auto markFound = [&picture](short at, const char* name, bool row) {
        // A negative edge is one not found and is not marked; MarkedPicture::mark also drops any
        // position off the image.
        if (at >= 0)
            picture.mark({double(at), QLatin1String(name), row});
    };
    markFound(label.labelTop, "Label Top", true);
    markFound(label.labelBottom, "Label Bottom", true);
    markFound(label.labelLeft, "Label Left", false);
    markFound(label.labelRight, "Label Right", false);
    if (levelsAnalysed(outcome)) {
        const short rows[3] = {label.levelRow1, label.levelRow2, label.levelRow3};
        for (int l = 0; l < 3; ++l) {
            picture.mark({double(rows[l]), QStringLiteral("Level %1").arg(l + 1), true});
            const QList<float>& positions = FullCal::levelInterfaces(current, FullCal::levels(l)).positions;
            // Positions below 0 were not found and get no mark.
            for (int k = 0; k < positions.size(); ++k)
                if (positions[k] >= 0)
                    picture.mark({double(positions[k]), QStringLiteral("I%1").arg(k + 1), false,
                                  rows[l] - LEVEL_HALF_HEIGHT, rows[l] + LEVEL_HALF_HEIGHT});
        }
    }
    // Any failure reason from the picture comes back in `error`.
    return picture.save(out, error);
}

bool writeXml(const Cal& current, const QString& path, QString* error)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("analysis"));
    doc.appendChild(root);
    // The calibration record goes under "calLabel", then each level's result set as its own
    // sibling element.
    current.toXML(doc, root, QStringLiteral("calLabel"));
    current.level1Results.toXML(doc, root, QStringLiteral("level1Results"));
    current.level2Results.toXML(doc, root, QStringLiteral("level2Results"));
    current.level3Results.toXML(doc, root, QStringLiteral("level3Results"));
    // The record file writer of BoxOInterfaces serves here too, passing its reason on in `error`.
    return BoxOInterfaces::writeXMLFile(path, doc, error);
}

}  // namespace LabelReport
