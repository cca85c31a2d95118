// The record of the interfaces found in one tube image, with the tube type.
#pragma once

#include "ifinder/TubeInterface.h"

#include <QString>

#include <ostream>

class QDomDocument;
class QDomNode;

// The nineteen boundaries and landmarks of one tube image and the tube type. Plain data: the
// analysis thread writes it, the machines read it once the analysis has finished.
class BoxOInterfaces {
public:
    enum TubeType : int { HUMAN_BLOOD = 0, PORCINE = 1, SYNTHETIC = 2, LUMOGEN = 3, CALROD = 4, UNCLASSIFIED = 5 };

    BoxOInterfaces();

    // Every interface unset and the tube unclassified; the path and version texts stay.
    void init();

    // Appends to `parent` the "interfacefsmpath" element and then the "interfaces" element named
    // `name`.
    void toXML(QDomDocument& doc, QDomNode& parent, const QString& name) const;
    // A new document with a root element `rootTag` holding toXML(…, ""), written to the file by
    // writeXMLFile; its result.
    bool writeXML(const QString& fileName, const QString& rootTag) const;
    // Writes the document's text, indented by 2, as OutputFile::write does: a regular file through
    // a temporary file that replaces it only when every byte reached it (false, with the reason in
    // `error` when given, and the old file untouched, otherwise), a device or a named pipe in place,
    // a path naming an open descriptor (/dev/stdout) through that descriptor.
    static bool writeXMLFile(const QString& fileName, QDomDocument& doc, QString* error = nullptr);
    // The positions and the tube type as text, for diagnostics.
    QString formatInterfaces() const;

    // Rows across the tube.
    TubeInterface tubeTop{QStringLiteral("Tube Top"), 0.0, 200.0};
    TubeInterface tubeBottom{QStringLiteral("Tube Bottom"), 0.0, 200.0};
    // Columns along the tube, closure at the high end.
    TubeInterface closure{QStringLiteral("Closure"), 0.0, 2592.0};
    TubeInterface meniscus{QStringLiteral("Meniscus"), 0.0, 2592.0};
    TubeInterface floatTop{QStringLiteral("Float Top"), 0.0, 2592.0};
    TubeInterface floatBottom{QStringLiteral("Float Bottom"), 0.0, 2592.0};
    TubeInterface pltPlasma{QStringLiteral("Plt Plasma"), 0.0, 2592.0};
    TubeInterface rbcGrans{QStringLiteral("Rbc Grans"), 0.0, 2592.0};
    TubeInterface bottomOfLms{QStringLiteral("Bottom of Lms"), 0.0, 2592.0};
    TubeInterface lmPlt{QStringLiteral("Lm Plt"), 0.0, 2592.0};
    TubeInterface pltControl{QStringLiteral("Plt Control"), 0.0, 2592.0};
    TubeInterface controlLm{QStringLiteral("Control Lm"), 0.0, 2592.0};
    // Rows of the tube's axis, over the whole tube and at the buffy coat.
    TubeInterface centerRow{QStringLiteral("Center Row"), 0.0, 200.0};
    TubeInterface buffyCenterRow{QStringLiteral("Buffy Center Row"), 0.0, 200.0};
    // Differs from bottomOfLms only in a control tube.
    TubeInterface topOfGrans{QStringLiteral("Top of Grans"), 0.0, 2592.0};
    // Upper and lower edges of the upper and the lower printed fill line.
    TubeInterface fillLine1{QStringLiteral("Fill Line1"), 500.0, 800.0};
    TubeInterface fillLine2{QStringLiteral("Fill Line2"), 500.0, 800.0};
    TubeInterface fillLine3{QStringLiteral("Fill Line3"), 700.0, 1000.0};
    TubeInterface fillLine4{QStringLiteral("Fill Line4"), 700.0, 1000.0};

    int tubeType = UNCLASSIFIED;
    QString fsmPath;
    QString version;
};

// formatInterfaces() in the local 8-bit encoding.
std::ostream& operator<<(std::ostream& stream, const BoxOInterfaces& interfaces);
