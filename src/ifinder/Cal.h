// What one check of the calibration label found: three levels of positions and results.
#pragma once

#include "cbc/OxelResultSet.h"
#include "ifinder/CalInterfaces.h"

#include <QDateTime>
#include <QDomDocument>
#include <QDomNode>
#include <QString>

// The calibration record: per label level the measured positions and the results computed from
// them, plus the check's version, lamp intensity, time and pass flag. Plain data, copied whole.
class Cal {
public:
    static inline const QString CAL_LABEL_TAG = QStringLiteral("calLabel");
    static inline const QString dateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

    Cal();
    void init();

    // Appends one "calLabel" element named `name`; the result sets are not written.
    void toXML(QDomDocument& doc, QDomNode& parent, const QString& name) const;

    CalInterfaces level1Interfaces;
    CalInterfaces level2Interfaces;
    CalInterfaces level3Interfaces;
    OxelResultSet level1Results{QStringLiteral("cal")};
    OxelResultSet level2Results{QStringLiteral("cal")};
    OxelResultSet level3Results{QStringLiteral("cal")};
    QString version;
    // 255 when unset.
    quint8 lampIntensity = 255;
    QDateTime postTime;
    bool passed = false;
};
