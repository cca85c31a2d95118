// What a rendered scene is known to hold: its class, boundaries, rows and band colours.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

// A colour in 12-bit units.
struct Rgb {
    double r = 0;
    double g = 0;
    double b = 0;
};

// One uniform band of the scene along the tube, columns first..last, with its colour at the
// tube's centre row, or at `row` when that is set.
struct TruthBand {
    QString name;
    int first = 0;
    int last = 0;
    Rgb colour;
    int row = -1;
};

// The truth kept beside a rendered raw image file, as a small JSON file.
struct SceneTruth {
    // "spunTube", "unspunTube", "floatNotDescended", "referenceTube", "emptyRotor", "calRod" or
    // "calLabel"
    QString kind;
    // The tube check's outcome for the scene (0 spun, 1 unspun, 2 reference tube, 3 rod, 4 no
    // tube, 7 float not descended); -1 where it does not apply.
    int tubeCheck = -1;
    int width = 0;
    int height = 0;
    QString bayer = QStringLiteral("gr");
    // Pixels per millimetre: the scene's own scale where it has one (a calibration rod), else
    // the scale written into the frame's header.
    double ppm = 0;
    // Degrees the scene is turned by, counter-clockwise as the image shows it.
    double skew = 0;
    double noiseSigma = 0;
    // The frame's fixed gain when it was rendered with one; 0 when its brightest value was set to
    // 3900.
    double exposure = 0;
    quint32 seed = 0;
    // Boundary columns by the interface record's names ("closure", "meniscus", "fillLine1", ...).
    QMap<QString, double> boundaries;
    // Rows by name ("tubeTop", "tubeBottom", "centerRow", "structure1", ...).
    QMap<QString, int> rows;
    QList<TruthBand> bands;
    // Configuration texts the scene implies, by key ("label.level1.widths", ...).
    QMap<QString, QString> settings;
    // Other known quantities by name ("tiltDegrees", ...).
    QMap<QString, double> values;

    QByteArray toJson() const;
    static bool fromJson(const QByteArray& json, SceneTruth& truth);
    // Written through a temporary file and a rename.
    bool write(const QString& path) const;
    static bool read(const QString& path, SceneTruth& truth);
};
