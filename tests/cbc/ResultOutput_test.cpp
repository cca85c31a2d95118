// Tests of the "resultSet" XML element and the text dump of a result set.
#include "cbc/OxelResultSet.h"
#include "CbcTestSupport.h"
#include "support/RecordXml.h"
#include "oxeldata/DomText.h"

#include <QDomDocument>
#include <QTextStream>

#include <gtest/gtest.h>

#include <sstream>

namespace {
// A set with every kind of stored validity the writers meet.
std::unique_ptr<OxelResultSet> mixedSet()
{
    // WBC 120 exceeds 99.9 and is Over. GRANS 0.7 falls in its 0.6..0.8 band and is L1Under.
    // LYMPHS and PLYMPHS stay unset and Unfound.
    auto set = makeResultSet(false);
    set->getResult(OxelResultSet::HCT)->set(41.24);
    set->getResult(OxelResultSet::HGB)->set(13.04);
    set->getResult(OxelResultSet::MCHC)->set(31.6);
    set->getResult(OxelResultSet::PLT)->set(253.4);
    set->getResult(OxelResultSet::WBC)->set(120.0);
    set->getResult(OxelResultSet::GRANS)->set(0.7);
    set->getResult(OxelResultSet::PGRANS)->set(61.256);
    return set;
}


QString textOf(OxelResult& result)
{
    QString text;
    QTextStream out(&text);
    // The stream is flushed so its buffered text lands in the string before it is returned.
    out << result;
    out.flush();
    return text;
}
}  // namespace

TEST(ResultOutput, ResultSetElementBytes)
{
    auto set = mixedSet();
    // valid is "true" only for Valid. Decimals follow the name: 0 for PLT (253.4 → "253"), 2 for
    // PGRANS and PLYMPHS (61.256 → "61.26"), 1 otherwise, so an unset −1 prints as "-1.0" or
    // "-1.00".
    const std::string expected =
        "<SampleData>\n"
        "  <resultSet name=\"cbcResults\">\n"
        "    <result name=\"HCT\" value=\"41.2\" valid=\"true\"/>\n"
        "    <result name=\"HGB\" value=\"13.0\" valid=\"true\"/>\n"
        "    <result name=\"MCHC\" value=\"31.6\" valid=\"true\"/>\n"
        "    <result name=\"PLT\" value=\"253\" valid=\"true\"/>\n"
        "    <result name=\"WBC\" value=\"120.0\" valid=\"false\"/>\n"
        "    <result name=\"GRANS\" value=\"0.7\" valid=\"false\"/>\n"
        "    <result name=\"LYMPHS\" value=\"-1.0\" valid=\"false\"/>\n"
        "    <result name=\"PGRANS\" value=\"61.26\" valid=\"true\"/>\n"
        "    <result name=\"PLYMPHS\" value=\"-1.00\" valid=\"false\"/>\n"
        "  </resultSet>\n"
        "</SampleData>\n";
    EXPECT_EQ(writtenUnderRoot(*set, QStringLiteral("cbcResults")).toStdString(), expected);
}

// The writer reads the stored field: no recomputation, no derived mapping, errors not applied.
TEST(ResultOutput, XmlWritesTheStoredValidity)
{
    auto set = mixedSet();
    set->setError(OxelResultSet::EQC_FAILURE);
    EXPECT_NE(writtenUnderRoot(*set, QStringLiteral("x")).toStdString().find("<result name=\"HCT\" value=\"41.2\" valid=\"true\"/>"),
              std::string::npos);

    // getValidity recomputes and stores NoReport in the field, which is why the second write shows
    // valid="false".
    set->getResult(OxelResultSet::HCT)->getValidity();
    EXPECT_NE(writtenUnderRoot(*set, QStringLiteral("x")).toStdString().find("<result name=\"HCT\" value=\"41.2\" valid=\"false\"/>"),
              std::string::npos);
}

TEST(ResultOutput, ResultDecimalsFollowTheCallersName)
{
    OxelResult result("HCT", "%4.1f", 15.0, 15.0, 65.0);
    result.set(61.256);
    const struct {
        const char* name;
        const char* value;
    } cases[] = {{"PLT", "61"}, {"PGRANS", "61.26"}, {"PLYMPHS", "61.26"}, {"HCT", "61.3"}, {"other", "61.3"}};
    for (const auto& c : cases) {
        QDomDocument doc;
        // The name passed in picks the decimals, not the result's own format, so a result built as
        // HCT writes "61" under the name PLT.
        result.toXML(doc, doc, QLatin1String(c.name));
        EXPECT_EQ(DomText::toString(doc, 2).toStdString(),
                  std::string("<result name=\"") + c.name + "\" value=\"" + c.value + "\" valid=\"true\"/>\n");
    }
}

TEST(ResultOutput, TextFormByValidity)
{
    OxelResult hct("HCT", "%4.1f", 15.0, 15.0, 65.0);
    hct.setUb(42.30382);
    OxelResult plt("PLT", "%4.0f", 20.0, 10.0, 999.0);
    OxelError force(100, OxelError::ASSAY, false, QStringLiteral("f"), OxelError::HIDDEN, OxelResult::ForceTrue);
    force.addAffectedParameter(&hct);

    // The text is the value or a validity word, then the ub; −99 is the default ub, and 42.30382
    // prints with six significant digits as 42.3038.
    EXPECT_EQ(textOf(plt), QStringLiteral("Unfound, -99"));
    hct.set(41.24);
    EXPECT_EQ(textOf(hct), QStringLiteral("41.24, 42.3038"));
    hct.set(70.0);
    EXPECT_EQ(textOf(hct), QStringLiteral("Over, 42.3038"));
    hct.set(10.0);
    EXPECT_EQ(textOf(hct), QStringLiteral("Under, 42.3038"));
    force.setError();
    // With the ForceTrue error active, the recomputed validity shows the raw value instead of
    // "Under".
    EXPECT_EQ(textOf(hct), QStringLiteral("10, 42.3038"));
    plt.set(15.5);
    // L1Under prints the value with a trailing asterisk.
    EXPECT_EQ(textOf(plt), QStringLiteral("15.5*, -99"));
    plt.setValidity(OxelResult::NoReport);
    plt.validityLocked = true;
    EXPECT_EQ(textOf(plt), QStringLiteral("No Report, -99"));
    plt.setValidity(OxelResult::valid(7));
    // The lock keeps the out-of-range code 7 in place, which prints as "Results Error".
    EXPECT_EQ(textOf(plt), QStringLiteral("Results Error, -99"));
}

TEST(ResultOutput, FormatCbcText)
{
    auto set = mixedSet();
    set->getResult(OxelResultSet::GRANS)->setUb(0.5);
    const QString expected = QStringLiteral(
        "CBC Results: \n"
        " HCT:                    41.24, -99\n"
        " Hb:                     13.04, -99\n"
        " MCHC:                   31.6, -99\n"
        " Total_WBC:              No Report, -99\n"
        " Grans:                  0.7*, 0.5\n"
        " %Grans:                 61.256, -99\n"
        " LMs:                    Unfound, -99\n"
        " %LMs:                   Unfound, -99\n"
        " PLTs:                   253.4, -99\n"
        "\n");
    // The labels and order here differ from the param order: PLT comes last. WBC shows "No Report"
    // because the derived result maps its Over.
    EXPECT_EQ(set->formatCbc(), expected);
    std::ostringstream stream;
    stream << *set;
    EXPECT_EQ(stream.str(), expected.toStdString());
}
