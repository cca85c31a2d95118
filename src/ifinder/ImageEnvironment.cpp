// The conditions under which one tube or label image was taken and analysed.
#include "ifinder/ImageEnvironment.h"

// Only ppm and numberText are set here; every other member keeps whatever default the class gives
// it.
ImageEnvironment::ImageEnvironment(const QString& numberText, double ppm)
    : ppm(ppm), numberText(numberText)
{
}

// The shorter constructors fill in "0" for numberText and CONSTRUCTED_PPM for ppm.
ImageEnvironment::ImageEnvironment(double ppm) : ImageEnvironment(QStringLiteral("0"), ppm) {}

ImageEnvironment::ImageEnvironment(const QString& numberText) : ImageEnvironment(numberText, CONSTRUCTED_PPM) {}

ImageEnvironment::ImageEnvironment() : ImageEnvironment(QStringLiteral("0"), CONSTRUCTED_PPM) {}

// Clears the flags, the temperatures and the analyzer tags; ppm and numberText are kept.
void ImageEnvironment::reset()
{
    fromFile = false;
    previouslySpun = false;
    exhaustCTemp = NO_TEMPERATURE;
    intakeCTemp = NO_TEMPERATURE;
    analyzers.clear();
}

// Tags are joined with commas and the trailing comma is chopped, so tags a and b give "a,b" and no
// tags give an empty value. Numbers carry 6 significant digits, and numberText and the flags are
// not written.
void ImageEnvironment::toXML(QDomDocument& doc, QDomNode& parent, const QString& name) const
{
    QString analyzerText;
    for (const QString& tag : analyzers)
        analyzerText += tag + QLatin1Char(',');
    analyzerText.chop(1);

    QDomElement element = doc.createElement(QStringLiteral("imageEnvironment"));
    element.setAttribute(QStringLiteral("name"), name);
    environmentElement(doc, element, QStringLiteral("analyzers"), analyzerText);
    environmentElement(doc, element, QStringLiteral("ppm"), QString::number(ppm, 'g', 6));
    environmentElement(doc, element, QStringLiteral("intakeCTemp"), QString::number(intakeCTemp, 'g', 6));
    environmentElement(doc, element, QStringLiteral("exhaustCTemp"), QString::number(exhaustCTemp, 'g', 6));
    parent.appendChild(element);
}

// Each setting is a child element also named imageEnvironment, told apart by its name attribute,
// with its text held in the value attribute.
void ImageEnvironment::environmentElement(QDomDocument& doc, QDomNode& parent, const QString& name,
                                          const QString& value)
{
    QDomElement element = doc.createElement(QStringLiteral("imageEnvironment"));
    element.setAttribute(QStringLiteral("name"), name);
    element.setAttribute(QStringLiteral("value"), value);
    parent.appendChild(element);
}
