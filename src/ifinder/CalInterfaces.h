// The seven band boundaries found on one level of the calibration label.
#pragma once

#include <QDomDocument>
#include <QDomNode>
#include <QList>
#include <QString>

#include <cstdint>
#include <ostream>

// One label level's boundaries, meniscus (I1) to closure (I7), in label image columns; -1 when not found.
class CalInterfaces {
public:
    static constexpr quint8 NUM_INTERFACES = 7;

    CalInterfaces();
    void init();

    float getI2() const { return position(1); }
    float getI3() const { return position(2); }
    float getI4() const { return position(3); }
    float getI5() const { return position(4); }
    float getI6() const { return position(5); }

    // The first `count` values, 'g' notation with 6 significant digits, comma-separated.
    static QString numsToString(QList<float> values, quint8 count);
    // Appends an empty element `name` whose only attribute "value" holds `value`.
    static void addElement(QDomDocument& document, QDomNode& parent, const QString& name, const QString& value);

    void toXML(QDomDocument& document, QDomNode& parent, const QString& name) const;
    QString formatInterfaces() const;

    QList<float> positions;
    float centerRow = 0.0f;

private:
    // Callers reach `positions` directly and may shorten it; a read past its end throws.
    float position(qsizetype index) const;
};

std::ostream& operator<<(std::ostream& stream, const CalInterfaces& interfaces);
