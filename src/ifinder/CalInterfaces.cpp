// Calibration-label boundary positions: reset, number list, XML element and text form.
#include "ifinder/CalInterfaces.h"

#include <QDomElement>
#include <QTextStream>

#include <stdexcept>

CalInterfaces::CalInterfaces()
{
    init();
}

void CalInterfaces::init()
{
    // Clearing first makes the list exactly seven entries long, whatever callers did to it.
    positions.clear();
    centerRow = 0.0f;
    for (int i = 0; i < NUM_INTERFACES; ++i)
        positions.append(-1.0f);
}

float CalInterfaces::position(qsizetype index) const
{
    // This covers a list shortened by a caller. Reads through the getters and formatInterfaces
    // throw instead of reading past the end.
    if (index < 0 || index >= positions.size())
        throw std::out_of_range("CalInterfaces: no such position");
    return positions[index];
}

QString CalInterfaces::numsToString(QList<float> values, quint8 count)
{
    // A count larger than the list throws. A count of 0 gives the empty text.
    if (count > values.size())
        throw std::out_of_range("CalInterfaces::numsToString: count exceeds the list");
    QString text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        // With six significant digits, 1234.5678 becomes "1234.57" and -1 becomes "-1". Commas
        // carry no spaces.
        text += QString::number(double(values[i]), 'g', 6);
    }
    return text;
}

void CalInterfaces::addElement(QDomDocument& document, QDomNode& parent, const QString& name,
                               const QString& value)
{
    QDomElement element = document.createElement(name);
    element.setAttribute(QStringLiteral("value"), value);
    parent.appendChild(element);
}

void CalInterfaces::toXML(QDomDocument& document, QDomNode& parent, const QString& name) const
{
    // This throws std::out_of_range when a caller has left fewer than seven positions.
    addElement(document, parent, name, numsToString(positions, NUM_INTERFACES));
}

QString CalInterfaces::formatInterfaces() const
{
    QString text;
    QTextStream out(&text);
    out << "Cal Label Interface Locations (pixels):\n";
    // Indices 0 to 6 are read through position(), so a shortened list throws partway through and
    // no text is returned.
    out << " meniscus:    " << position(0) << '\n';
    out << " pltPlasma:   " << position(1) << '\n';
    out << " lmPlt:       " << position(2) << '\n';
    out << " gransLm:     " << position(3) << '\n';
    out << " rbcGrans:    " << position(4) << '\n';
    out << " floatBottom: " << position(5) << '\n';
    out << " closure:     " << position(6) << '\n';
    out << " centerRow:   " << centerRow << '\n';
    // The trailing empty line separates levels when several are printed one after another.
    out << '\n';
    out.flush();
    return text;
}

std::ostream& operator<<(std::ostream& stream, const CalInterfaces& interfaces)
{
    return stream << interfaces.formatInterfaces().toLocal8Bit().constData();
}
