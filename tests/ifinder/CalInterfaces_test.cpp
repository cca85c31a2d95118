// Calibration-label positions: reset, number list, XML element and text form.
#include "ifinder/CalInterfaces.h"

#include "oxeldata/DomText.h"

#include <QDomDocument>

#include <gtest/gtest.h>

#include <sstream>

namespace {
// The document's text as the record files write it (indent 2).
QString written(const QDomDocument& doc)
{
    // The expected text in the XML test below depends on this indent: each child element line
    // starts with two spaces, and the closing root tag is followed by a newline.
    return DomText::toString(doc, 2);
}
}  // namespace

// init() always leaves exactly seven positions of -1 and a centerRow of 0, whatever the list held
// before: a two-entry list grows back to seven, and a twelve-entry list (seven plus five appended)
// shrinks to seven.
TEST(CalInterfaces, NewAndResetRecordsHoldSevenUnsetPositions)
{
    CalInterfaces fresh;
    EXPECT_EQ(fresh.positions, QList<float>(7, -1.0f));
    EXPECT_EQ(fresh.centerRow, 0.0f);

    CalInterfaces shortened;
    shortened.positions = {1, 2};
    shortened.centerRow = 12;
    shortened.init();
    EXPECT_EQ(shortened.positions, QList<float>(7, -1.0f));
    EXPECT_EQ(shortened.centerRow, 0.0f);

    CalInterfaces lengthened;
    lengthened.positions.append(QList<float>(5, 3.0f));
    lengthened.init();
    EXPECT_EQ(lengthened.positions.size(), 7);
}

// Each getter's digit is one above the index it reads, so getI2 reads positions[1] and getI6 reads
// positions[5]; on a two-entry list getI3 throws std::out_of_range rather than reading past the
// end.
TEST(CalInterfaces, AccessorsReadIndicesOneToFive)
{
    CalInterfaces record;
    record.positions = {10, 20, 30, 40, 50, 60, 70};
    EXPECT_EQ(record.getI2(), 20);
    EXPECT_EQ(record.getI3(), 30);
    EXPECT_EQ(record.getI4(), 40);
    EXPECT_EQ(record.getI5(), 50);
    EXPECT_EQ(record.getI6(), 60);

    record.positions = {10, 20};
    EXPECT_THROW(record.getI3(), std::out_of_range);
}

TEST(CalInterfaces, NumberListForms)
{
    // Whole floats print with no decimal point, 1234.5 keeps its one decimal, and 1234567 is cut
    // to six significant digits in exponent form, 1.23457e+06.
    const QList<float> values{-1, 1234, 1234.5f, 1234567, 0.25f, 83, 212.5f};
    EXPECT_EQ(CalInterfaces::numsToString(values, 7),
              QStringLiteral("-1,1234,1234.5,1.23457e+06,0.25,83,212.5"));
    // The count takes that many leading entries: 0 gives an empty string with no separators, and 8
    // throws std::out_of_range instead of stopping at the seventh value.
    EXPECT_EQ(CalInterfaces::numsToString(values, 3), QStringLiteral("-1,1234,1234.5"));
    EXPECT_EQ(CalInterfaces::numsToString(values, 0), QString());
    EXPECT_THROW(CalInterfaces::numsToString(values, 8), std::out_of_range);
}

// Each toXML or addElement call appends one empty element with a single value attribute under the
// given parent, in the order of the calls; centerRow is never part of that element.
TEST(CalInterfaces, XmlElementsAreAppendedInCallOrder)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("root"));
    doc.appendChild(root);

    CalInterfaces unset;
    CalInterfaces found;
    found.positions = {83, 212.5f, 400, 655, 900, 1830, 2400};
    found.centerRow = 99;  // not written
    unset.toXML(doc, root, QStringLiteral("Level1"));
    found.toXML(doc, root, QStringLiteral("Level2"));
    // addElement takes any tag name and writes the text exactly as given, spaces and commas
    // included.
    CalInterfaces::addElement(doc, root, QStringLiteral("any-tag"), QStringLiteral("a b, c"));

    EXPECT_EQ(written(doc),
              QStringLiteral("<root>\n"
                             "  <Level1 value=\"-1,-1,-1,-1,-1,-1,-1\"/>\n"
                             "  <Level2 value=\"83,212.5,400,655,900,1830,2400\"/>\n"
                             "  <any-tag value=\"a b, c\"/>\n"
                             "</root>\n"));
}

// The lines are the header, the seven positions in list order under fixed labels, centerRow, and a
// closing blank line; numbers take the numsToString form, so 1234567 prints as 1.23457e+06.
TEST(CalInterfaces, TextFormHasTenLines)
{
    CalInterfaces record;
    record.positions = {83, 212.5f, 400, 655, 900, 1830, 1234567};
    const QString expected = QStringLiteral(
        "Cal Label Interface Locations (pixels):\n"
        " meniscus:    83\n"
        " pltPlasma:   212.5\n"
        " lmPlt:       400\n"
        " gransLm:     655\n"
        " rbcGrans:    900\n"
        " floatBottom: 1830\n"
        " closure:     1.23457e+06\n"
        " centerRow:   0\n"
        "\n");
    EXPECT_EQ(record.formatInterfaces(), expected);

    // The stream operator must produce byte for byte the same text as formatInterfaces.
    std::ostringstream stream;
    stream << record;
    EXPECT_EQ(stream.str(), expected.toStdString());
}
