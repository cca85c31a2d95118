// What the analysis tool shows of one finished analysis: the text block, the marked picture, the records.
#include "AnalysisReport.h"

#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/Image.h"

#include <QDomDocument>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <cmath>
#include <vector>

namespace {

// One interface of the record with its label (the record's own name, which the interface search
// overwrites when it copies "Bottom of Lms" into "Top of Grans"), and whether it is a row across the
// tube rather than a column.
struct Entry {
    // Points into the BoxOInterfaces given to entries(), so an Entry is only good while that
    // record lives; both callers use the list within the same call.
    const TubeInterface* position;
    const char* label;
    bool row;
};

// Nineteen interfaces in a fixed order, the four rows first; the text block prints them in this
// order and the picture places column labels in it, so earlier labels take the upper strip lines.
std::vector<Entry> entries(const BoxOInterfaces& b)
{
    return {{&b.tubeTop, "Tube Top", true},
            {&b.tubeBottom, "Tube Bottom", true},
            {&b.centerRow, "Center Row", true},
            {&b.buffyCenterRow, "Buffy Center Row", true},
            {&b.meniscus, "Meniscus", false},
            {&b.fillLine1, "Fill Line1", false},
            {&b.fillLine2, "Fill Line2", false},
            {&b.fillLine3, "Fill Line3", false},
            {&b.fillLine4, "Fill Line4", false},
            {&b.floatTop, "Float Top", false},
            {&b.pltPlasma, "Plt Plasma", false},
            {&b.pltControl, "Plt Control", false},
            {&b.controlLm, "Control Lm", false},
            {&b.lmPlt, "Lm Plt", false},
            {&b.bottomOfLms, "Bottom of Lms", false},
            {&b.topOfGrans, "Top of Grans", false},
            {&b.rbcGrans, "Rbc Grans", false},
            {&b.floatBottom, "Float Bottom", false},
            {&b.closure, "Closure", false}};
}

const char* codeName(int code)
{
    static const char* const names[] = {"NO_ERROR", "ANALYZE",    "LUMOGEN", "CALROD",  "SYNTHETIC",
                                        "SPIN",     "ERROR",      "REPORTABLE", "NO_TUBE", "BAD_CAP"};
    // Indexes the ten names by code, e.g. 8 gives "NO_TUBE"; any code below 0 or above 9 gives
    // "UNKNOWN".
    return code >= 0 && code <= 9 ? names[code] : "UNKNOWN";
}

// The class the result code names; for the others the tube type the analysis set.
QString className(int code, int tubeType, const OxelResultSet& results)
{
    static const char* const types[] = {"human blood", "porcine control", "synthetic control",
                                        "fluorescent reference tube", "calibration rod", "unclassified"};
    // Looked up for every code but read only for SPIN, where an active float error turns "unspun
    // tube" into "float not descended"; a missing error counts as inactive.
    const OxelError* floatError = results.getError(OxelResultSet::FLOAT_NOT_DESCENDED);
    switch (code) {
    case FullAnalysis::SPIN:
        return floatError && floatError->active() ? QStringLiteral("float not descended")
                                                  : QStringLiteral("unspun tube");
    case FullAnalysis::NO_TUBE:
        return QStringLiteral("no tube");
    case FullAnalysis::BAD_CAP:
        return QStringLiteral("cap not seated");
    default:
        // The tube type indexes the six names, e.g. 2 gives "synthetic control"; outside 0 to 5 it
        // is "unknown".
        return QLatin1String(tubeType >= 0 && tubeType <= 5 ? types[tubeType] : "unknown");
    }
}

// Brightest value of the analysis image.
constexpr double FULL_SCALE = 3900.0;
// Marker colours by interface kind.
const QColor COLUMN_MARK(255, 255, 0);
const QColor ROW_MARK(0, 255, 255);

}  // namespace

namespace AnalysisReport {

QString text(const QString& path, int code, const BoxOInterfaces& interfaces, OxelResultSet& results, double ppm)
{
    QString block;
    QTextStream out(&block);
    out << path << '\n';
    out << "  class: " << className(code, interfaces.tubeType, results) << " (tube type " << interfaces.tubeType
        << ")\n";
    out << "  result: " << code << ' ' << codeName(code) << '\n';
    out << "  interfaces (column or row, mm at " << QString::number(ppm, 'f', 2) << " pixels per mm):\n";
    for (const Entry& e : entries(interfaces)) {
        out << "    " << QString::fromLatin1(e.label).leftJustified(18);
        if (e.position->valid())
            out << (e.row ? "row " : "col ") << QString::number(e.position->get(), 'f', 1).rightJustified(7) << "  "
                << QString::number(e.position->get() / ppm, 'f', 2).rightJustified(6) << " mm\n";
        else
            out << "not found\n";
    }
    out << "  sample errors:\n";
    const QList<const OxelError*> errors = results.getErrors();
    if (errors.isEmpty())
        out << "    none\n";
    for (const OxelError* error : errors)
        out << "    " << error->id() << ' ' << error->text() << '\n';
    out << "  blood count:\n";
    // The count's dump is re-indented line by line; SkipEmptyParts drops its blank lines.
    for (const QString& line : results.formatCbc().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out << "    " << line << '\n';
    // QTextStream buffers its output, so without this flush the last lines might not yet be in
    // `block`.
    out.flush();
    return block;
}

bool writeMarkedPng(const Img::Image& image, const BoxOInterfaces& interfaces, const QString& path)
{
    const int cols = image.get_NumCol();
    const int rows = image.get_NumRows();
    // An empty image writes no file.
    if (cols <= 0 || rows <= 0)
        return false;
    constexpr int LABEL_LINES = 6;
    // The font's line height is needed to size the label strip before the picture exists, so it is
    // measured on a 1x1 throwaway image whose painter is ended at once.
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter probePainter(&probe);
    const QFontMetrics metrics = probePainter.fontMetrics();
    probePainter.end();
    const int lineHeight = metrics.height();
    // Six label lines plus 4 pixels, e.g. 100 pixels for a 16-pixel line height; image row r lands
    // on picture row strip + r.
    const int strip = LABEL_LINES * lineHeight + 4;

    QImage picture(cols, strip + rows, QImage::Format_RGB32);
    picture.fill(Qt::black);
    // Fixed linear scale from 0..3900 to 0..255, clamped at both ends, e.g. 1950 gives 127; NaN
    // pixels come out black.
    auto level = [](double v) { return std::isnan(v) ? 0 : int(std::clamp(v * 255.0 / FULL_SCALE, 0.0, 255.0)); };
    for (short r = 0; r < rows; ++r) {
        const std::vector<double> red = image.getImageRow(Img::RED, r, 0, short(cols));
        const std::vector<double> green = image.getImageRow(Img::GREEN, r, 0, short(cols));
        const std::vector<double> blue = image.getImageRow(Img::BLUE, r, 0, short(cols));
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(strip + r));
        for (int c = 0; c < cols; ++c)
            line[c] = qRgb(level(red[size_t(c)]), level(green[size_t(c)]), level(blue[size_t(c)]));
    }

    QPainter painter(&picture);
    // Column labels go on the first line of the strip where they overlap no earlier label; a row
    // label goes right of the labels of rows too close to it.
    std::vector<int> lineEnds(LABEL_LINES, -1);
    // Each drawn row label's row and right end, so a later row label within one line height of it
    // is pushed right.
    std::vector<std::pair<int, int>> rowLabelEnds;
    for (const Entry& e : entries(interfaces)) {
        if (!e.position->valid())
            continue;
        // Rounded to the nearest pixel; rows are drawn at picture row strip + at, columns at x =
        // at.
        const int at = int(std::lround(e.position->get()));
        const QString label = QString::fromLatin1(e.label);
        if (e.row) {
            painter.setPen(ROW_MARK);
            painter.drawLine(0, strip + at, cols - 1, strip + at);
            int x = 2;
            // E.g. labels for rows 100 and 110 with a 16-pixel line height: the second starts 8
            // pixels right of the first one's end.
            for (const auto& [labelRow, end] : rowLabelEnds)
                if (std::abs(labelRow - at) < lineHeight)
                    x = std::max(x, end + 8);
            painter.drawText(x, strip + at - 2, label);
            rowLabelEnds.emplace_back(at, x + metrics.horizontalAdvance(label));
            continue;
        }
        const int width = metrics.horizontalAdvance(label);
        // Centred on the column but kept inside the picture, e.g. a 60-pixel label at column 10
        // starts at 0.
        const int left = std::clamp(at - width / 2, 0, std::max(0, cols - width));
        int slot = 0;
        // Lines start at -1 so an unused line is always free; when the first five are all taken
        // the sixth takes the label whatever lies there.
        while (slot < LABEL_LINES - 1 && lineEnds[size_t(slot)] >= left)
            ++slot;
        // The 4-pixel margin after the label keeps neighbouring labels apart on one line.
        lineEnds[size_t(slot)] = left + width + 4;
        const int baseline = (slot + 1) * lineHeight;
        painter.setPen(COLUMN_MARK);
        painter.drawText(left, baseline - metrics.descent(), label);
        // The marker runs from just under its label's baseline to the image's last row, crossing
        // any lower strip lines.
        painter.drawLine(at, baseline + 1, at, strip + rows - 1);
    }
    painter.end();
    return picture.save(path, "PNG");
}

bool writeXml(const BoxOInterfaces& interfaces, const OxelResultSet& results, const QString& path)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("analysis"));
    doc.appendChild(root);
    // The result set goes under "cbcResults" and the interfaces under "interfaces", both children
    // of the one root.
    results.toXML(doc, root, QStringLiteral("cbcResults"));
    interfaces.toXML(doc, root, QStringLiteral("interfaces"));
    // No reason text comes back on failure, only false.
    return BoxOInterfaces::writeXMLFile(path, doc);
}

}  // namespace AnalysisReport
