// The calibration record: reset values, copies and its "calLabel" element.
#include "ifinder/Cal.h"

#include "support/RecordXml.h"
#include "oxeldata/DomText.h"

#include <QDomDocument>

#include <gtest/gtest.h>

namespace {

// Seven unset positions in numsToString form, as a reset level writes them; both element tests
// substitute it through arg().
const QString unsetLevel = QStringLiteral("-1,-1,-1,-1,-1,-1,-1");
}  // namespace

// A default Cal writes its reset state in a fixed child order inside one calLabel element named by
// the caller: empty version and postTime, lamp intensity 255, passed as "failed", then three
// levels of unset positions.
TEST(Cal, FreshRecordWritesItsResetValues)
{
    const Cal cal;
    EXPECT_EQ(writtenUnderRoot(cal, QStringLiteral("x"), QStringLiteral("postdata")),
              QStringLiteral("<postdata>\n"
                             "  <calLabel name=\"x\">\n"
                             "    <version value=\"\"/>\n"
                             "    <lampIntensity value=\"255\"/>\n"
                             "    <postTime value=\"\"/>\n"
                             "    <passed value=\"failed\"/>\n"
                             "    <Level1 value=\"%1\"/>\n"
                             "    <Level2 value=\"%1\"/>\n"
                             "    <Level3 value=\"%1\"/>\n"
                             "  </calLabel>\n"
                             "</postdata>\n")
                  .arg(unsetLevel));
}

TEST(Cal, FilledRecordWritesEveryField)
{
    Cal cal;
    cal.version = QStringLiteral("cl.01.02.20131107");
    cal.lampIntensity = 200;
    // postTime is written as a date, a space and a time with seconds, not in any ISO form with a T
    // separator.
    cal.postTime = QDateTime(QDate(2013, 11, 7), QTime(14, 5, 9));
    // A passed flag of true is written as "successful".
    cal.passed = true;
    cal.level1Interfaces.positions = {83, 212.5f, 400, 655, 900, 1830, 2400};
    // Only index 6 of level 3 changes, so Level3 writes six -1 values then 2401, and Level2 stays
    // fully unset: each level keeps its own positions.
    cal.level3Interfaces.positions[6] = 2401;

    const QString text = writtenUnderRoot(cal, QStringLiteral("current"), QStringLiteral("postdata"));
    EXPECT_EQ(text, QStringLiteral("<postdata>\n"
                                   "  <calLabel name=\"current\">\n"
                                   "    <version value=\"cl.01.02.20131107\"/>\n"
                                   "    <lampIntensity value=\"200\"/>\n"
                                   "    <postTime value=\"2013-11-07 14:05:09\"/>\n"
                                   "    <passed value=\"successful\"/>\n"
                                   "    <Level1 value=\"83,212.5,400,655,900,1830,2400\"/>\n"
                                   "    <Level2 value=\"%1\"/>\n"
                                   "    <Level3 value=\"-1,-1,-1,-1,-1,-1,2401\"/>\n"
                                   "  </calLabel>\n"
                                   "</postdata>\n")
                        .arg(unsetLevel));

    // A copy writes the same element; init() brings back the reset values.
    const Cal copy = cal;
    // The copy must write identical text, so a copy carries every field the element holds.
    EXPECT_EQ(writtenUnderRoot(copy, QStringLiteral("current"), QStringLiteral("postdata")), text);
    // The error on level1Results is set before init() so the check after it shows that init() also
    // clears the result sets, which the written element does not show.
    cal.level1Results.setError(OxelResultSet::NO_CLOSURE);
    cal.init();
    // After init() the record writes the same element as a freshly built Cal, so every written
    // field goes back to its reset value.
    EXPECT_EQ(writtenUnderRoot(cal, QStringLiteral("current"), QStringLiteral("postdata")),
              writtenUnderRoot(Cal(), QStringLiteral("current"), QStringLiteral("postdata")));
    EXPECT_FALSE(cal.level1Results.errorFlag());
    EXPECT_TRUE(cal.version.isEmpty());
    EXPECT_FALSE(cal.postTime.isValid());
}

// Each toXML call appends a new calLabel under the parent instead of replacing an earlier one, so
// records with different names stand side by side in call order.
TEST(Cal, RecordsAreAppendedAsSiblings)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("postdata"));
    doc.appendChild(root);
    Cal().toXML(doc, root, QStringLiteral("current"));
    Cal().toXML(doc, root, QStringLiteral("previous"));
    const QDomNodeList records = root.elementsByTagName(QStringLiteral("calLabel"));
    ASSERT_EQ(records.count(), 2);
    EXPECT_EQ(records.at(0).toElement().attribute(QStringLiteral("name")), QStringLiteral("current"));
    EXPECT_EQ(records.at(1).toElement().attribute(QStringLiteral("name")), QStringLiteral("previous"));
}
