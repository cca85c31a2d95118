// What the analysis tool shows of one finished tube analysis: the text block, the marked picture,
// the records.
#include "TubeReport.h"

#include "BloodCountRows.h"
#include "MarkedPicture.h"

#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/Patch.h"

#include <QDomDocument>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// One interface of the record with its label (the record's own name, which the interface search
// overwrites when it copies "Bottom of Lms" into "Top of Grans"), whether it is a row across the
// tube rather than a column, and whether it bounds a layer of the buffy coat.
struct Entry {
    const TubeInterface* position;
    const char* label;
    bool row;
    bool buffy;
};

std::vector<Entry> entries(const BoxOInterfaces& b)
{
    return {{&b.tubeTop, "Tube Top", true, false},
            {&b.tubeBottom, "Tube Bottom", true, false},
            {&b.centerRow, "Center Row", true, false},
            {&b.buffyCenterRow, "Buffy Center Row", true, false},
            {&b.meniscus, "Meniscus", false, false},
            {&b.fillLine1, "Fill Line1", false, false},
            {&b.fillLine2, "Fill Line2", false, false},
            {&b.fillLine3, "Fill Line3", false, false},
            {&b.fillLine4, "Fill Line4", false, false},
            {&b.floatTop, "Float Top", false, false},
            {&b.pltPlasma, "Plt Plasma", false, true},
            {&b.pltControl, "Plt Control", false, true},
            {&b.controlLm, "Control Lm", false, true},
            {&b.lmPlt, "Lm Plt", false, true},
            {&b.bottomOfLms, "Bottom of Lms", false, true},
            {&b.topOfGrans, "Top of Grans", false, true},
            {&b.rbcGrans, "Rbc Grans", false, true},
            {&b.floatBottom, "Float Bottom", false, false},
            {&b.closure, "Closure", false, false}};
}

// Columns shown either side of the buffy coat in the magnified inset.
constexpr int INSET_MARGIN = 20;
// A meniscus offset beyond this many columns is no reading of the rule.
constexpr double MAX_MENISCUS_OFFSET = 1000;

const char* codeName(int code)
{
    static const char* const names[] = {"NO_ERROR", "ANALYZE",    "LUMOGEN", "CALROD",  "SYNTHETIC",
                                        "SPIN",     "ERROR",      "REPORTABLE", "NO_TUBE", "BAD_CAP"};
    return code >= 0 && code <= 9 ? names[code] : "UNKNOWN";
}

// The class the result code names; for the others the tube type the analysis set, with its number.
// An unspun tube, an empty rotor and a loose cap end the analysis before it sets a type, so the
// record's type then says nothing and is not shown.
QString className(int code, int tubeType, const OxelResultSet& results)
{
    static const char* const types[] = {"human blood", "porcine control", "synthetic control",
                                        "fluorescent reference tube", "calibration rod", "unclassified"};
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
        return QStringLiteral("%1 (tube type %2)")
            .arg(QLatin1String(tubeType >= 0 && tubeType <= 5 ? types[tubeType] : "unknown"))
            .arg(tubeType);
    }
}

// How far past the liquid's edge the meniscus rule puts the meniscus, in columns: the width of
// its last search times the scale, as the finder reported them; -1 without a report.
int meniscusOffset(const QString& report)
{
    auto last = [&report](const char* name) {
        const QRegularExpression line(QStringLiteral("^%1:\\s*(\\S+)$").arg(QLatin1String(name)),
                                      QRegularExpression::MultilineOption);
        double value = std::nan("");
        for (QRegularExpressionMatchIterator it = line.globalMatch(report); it.hasNext();)
            value = it.next().captured(1).toDouble();
        return value;
    };
    const double columns = last("meniscusWdth") * last("ppm");
    return columns >= 0 && columns < MAX_MENISCUS_OFFSET ? int(std::lround(columns)) : -1;
}

}  // namespace

namespace TubeReport {

QString text(const QString& path, int code, const FullAnalysis& analysis, OxelResultSet& results, double ppm)
{
    const BoxOInterfaces& interfaces = analysis.interfaces;
    QString block;
    QTextStream out(&block);
    out << path << '\n';
    out << "  class: " << className(code, interfaces.tubeType, results) << '\n';
    out << "  result: " << code << ' ' << codeName(code) << '\n';
    if (interfaces.tubeType == BoxOInterfaces::CALROD && analysis.getCalRodPPM() > 0)
        out << "  rod scale: " << QString::number(analysis.getCalRodPPM(), 'f', 3) << " pixels per mm, skew "
            << QString::number(analysis.angleSkew(), 'f', 3) << " degrees\n";
    if (const Patch* patch = analysis.getPatch(Patch::LUMOGEN))
        out << "  reference patch: red " << QString::number(patch->getMeanR(), 'f', 1) << ", green "
            << QString::number(patch->getMeanG(), 'f', 1) << ", blue " << QString::number(patch->getMeanB(), 'f', 1)
            << " (rows " << patch->getFirstRow() << " to " << patch->getFirstRow() + patch->getHeight() - 1
            << ", columns " << patch->getFirstCol() << " to " << patch->getFirstCol() + patch->getWidth() - 1 << ")\n";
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
    BloodCountRows::write(out, results, QStringLiteral("    "));
    out.flush();
    return block;
}

bool writePng(const QString& out, const QString& path, int code, const FullAnalysis& analysis,
              const OxelResultSet& results, double ppm, QString* error)
{
    const BoxOInterfaces& interfaces = analysis.interfaces;
    MarkedPicture picture(analysis.image, QStringLiteral("%1: %2, result %3 %4, %5 pixels per mm")
                                              .arg(path, className(code, interfaces.tubeType, results))
                                              .arg(code)
                                              .arg(QLatin1String(codeName(code)))
                                              .arg(ppm, 0, 'f', 2));
    double buffyFirst = INFINITY;
    double buffyLast = -INFINITY;
    for (const Entry& e : entries(interfaces)) {
        if (!e.position->valid())
            continue;
        QString label = QString::fromLatin1(e.label);
        const int offset = e.position == &interfaces.meniscus ? meniscusOffset(analysis.meniscusReport) : -1;
        if (offset >= 0)
            label += QStringLiteral(" (%1 col past the liquid's edge)").arg(offset);
        picture.mark({e.position->get(), label, e.row});
        if (e.buffy) {
            buffyFirst = std::min(buffyFirst, e.position->get());
            buffyLast = std::max(buffyLast, e.position->get());
        }
    }
    if (buffyFirst <= buffyLast) {
        const TubeInterface& row = interfaces.buffyCenterRow.valid() ? interfaces.buffyCenterRow : interfaces.centerRow;
        const int centre = row.valid() ? int(std::lround(row.get())) : analysis.image.get_NumRows() / 2;
        picture.inset(int(std::floor(buffyFirst)) - INSET_MARGIN, int(std::ceil(buffyLast)) + INSET_MARGIN, centre);
    }
    return picture.save(out, error);
}

bool writeXml(const BoxOInterfaces& interfaces, const OxelResultSet& results, const QString& path, QString* error)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("analysis"));
    doc.appendChild(root);
    results.toXML(doc, root, QStringLiteral("cbcResults"));
    interfaces.toXML(doc, root, QStringLiteral("interfaces"));
    return BoxOInterfaces::writeXMLFile(path, doc, error);
}

}  // namespace TubeReport
