// The conditions under which one tube or label image was taken and analysed.
#pragma once

#include <QDomDocument>
#include <QList>
#include <QObject>
#include <QString>

// Scale, temperatures, serial number, acquisition date and analysis versions of one image; the
// raw image file carries part of it in its header and the records write it as XML.
class ImageEnvironment : public QObject {
    Q_OBJECT
public:
    // The scale of an environment constructed without one. Not the system's default scale
    // (Oxel::DEFAULT_PPM, 44), which the sample record takes when its setting is absent.
    static constexpr double CONSTRUCTED_PPM = 44.75;
    // The value of a temperature that holds no reading.
    static constexpr double NO_TEMPERATURE = -10000.0;

    ImageEnvironment(const QString& numberText, double ppm);
    explicit ImageEnvironment(double ppm);
    explicit ImageEnvironment(const QString& numberText);
    ImageEnvironment();

    // Clears both flags, both temperatures and the analyzer list; scale, number and date stay.
    void reset();

    // Appends an "imageEnvironment" element named `name` with the analyzers, scale and
    // temperatures as its children.
    void toXML(QDomDocument& doc, QDomNode& parent, const QString& name) const;
    // Appends one "imageEnvironment" element with the attributes "name" and "value".
    static void environmentElement(QDomDocument& doc, QDomNode& parent, const QString& name,
                                   const QString& value);

    QList<QString> analyzers;
    double ppm;
    double exhaustCTemp = NO_TEMPERATURE;
    double intakeCTemp = NO_TEMPERATURE;
    QString numberText;
    QString dateText;
    bool fromFile = false;
    bool previouslySpun = false;
};
