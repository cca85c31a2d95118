// Band lengths of a spun tube, measured between neighbouring interfaces.
#include "cbc/Cbc.h"

#include "ConsoleBatch.h"

#include "ifinder/BoxOInterfaces.h"

#include <QTextStream>

const QString CBC::cbc_sw_version = QStringLiteral("cb.p.02.10.20130227");

// The inverse is stored so that each length in get_length is one multiplication; formatBandlength
// inverts it back for display.
CBC::CBC(double pixelsPerMm) : mmPerPixel(1.0 / pixelsPerMm) {}

// 0.0 stands both for a band that cannot be measured and for an empty one.
double CBC::get_length(const TubeInterface& upper, const TubeInterface& lower) const
{
    if (!upper.valid() || !lower.valid())
        return 0.0;
    // The negated comparisons also reject NaN positions, because every comparison with NaN is
    // false.
    if (!(upper.get() >= 0.0) || !(lower.get() >= 0.0))
        return 0.0;
    // The upper interface must have the strictly larger position, so equal positions give 0.0;
    // upper 300 and lower 100 at 10 pixels per millimetre give 20.0 mm.
    if (!(upper.get() > lower.get()))
        return 0.0;
    return (upper.get() - lower.get()) * mmPerPixel;
}

void CBC::calc_lengths(const BoxOInterfaces& in)
{
    // Each band lies between its two bounding interfaces; a missing interface sets that band to
    // 0.0, replacing the -1.0 it started at.
    len_RbcCloseToFloatBot = get_length(in.closure, in.floatBottom);
    len_RbcOnFloat = get_length(in.floatBottom, in.rbcGrans);
    len_Grans = get_length(in.rbcGrans, in.topOfGrans);
    len_PlasmaOnFloat = get_length(in.pltPlasma, in.floatTop);
    len_PlasmaToMeniscus = get_length(in.floatTop, in.meniscus);
    len_float = get_length(in.floatBottom, in.floatTop);
    len_Control = get_length(in.controlLm, in.pltControl);
    len_lmGransOverlap = get_length(in.topOfGrans, in.bottomOfLms);
    // Whichever lymph-mono boundary exists decides, not the tube type.
    if (in.lmPlt.valid()) {
        len_Lm = get_length(in.bottomOfLms, in.lmPlt);
        len_Plts = get_length(in.lmPlt, in.pltPlasma);
    } else if (in.controlLm.valid() && in.pltControl.valid()) {
        len_Lm = get_length(in.bottomOfLms, in.controlLm);
        len_Plts = get_length(in.pltControl, in.pltPlasma);
    } else {
        // With neither boundary set, len_Lm and len_Plts keep their previous values (-1.0 on a new
        // object), and only this console line marks it.
        ConsoleBatch::print("Bad Lms Interfaces\n");
    }
    tube_fill_len = get_length(in.closure, in.meniscus);
}

bool CBC::verifyBandLength() const
{
    // One nonzero length is enough to pass, and -1.0 counts as nonzero; len_Control and
    // len_lmGransOverlap are not tested.
    for (double length : {len_RbcCloseToFloatBot, len_RbcOnFloat, len_Grans, len_Lm, len_Plts, len_PlasmaOnFloat,
                          len_PlasmaToMeniscus, len_float, tube_fill_len}) {
        if (length != 0.0)
            return true;
    }
    // The line is fixed text, whatever file and line this check sits at.
    const QString text = QStringLiteral("File: cbc/Cbc Line: 883Error critical bandlength is 0\n") + formatBandlength();
    // Converted to the local 8-bit encoding and written as raw bytes to the batch console.
    const QByteArray bytes = text.toLocal8Bit();
    ConsoleBatch::write(bytes.constData(), std::size_t(bytes.size()));
    return false;
}

QString CBC::formatBandlength() const
{
    QString text;
    QTextStream out(&text);
    out << "Band Lengths (mm):      cbc software version: " << cbc_sw_version << '\n';
    // Printed as pixels per millimetre, the inverse of the stored scale.
    out << "pixel to mm conversion : " << 1.0 / mmPerPixel << '\n';
    out << " len_RbcCloseToFloatBot: " << len_RbcCloseToFloatBot << '\n';
    out << " len_RbcOnFloat:         " << len_RbcOnFloat << '\n';
    out << " len_Grans:              " << len_Grans << '\n';
    out << " len_Lm:                 " << len_Lm << '\n';
    out << " len_Control             " << len_Control << '\n';
    out << " len_Plts:               " << len_Plts << '\n';
    out << " len_PlasmaOnFloat:      " << len_PlasmaOnFloat << '\n';
    out << " len_PlasmaToMeniscus:   " << len_PlasmaToMeniscus << '\n';
    out << " len_float:              " << len_float << '\n';
    out << " tube_fill_len:          " << tube_fill_len << '\n';
    out << '\n';
    out.flush();
    return text;
}

double CBC::calculateFillLinePPM(double first, double second)
{
    // Edges at columns 100 and 134.798 give 34.798 / 3.4798 = 10 pixels per millimetre.
    return (second - first) / 3.4798;
}

std::ostream& operator<<(std::ostream& stream, const CBC& cbc)
{
    return stream << cbc.formatBandlength().toLocal8Bit().constData();
}
