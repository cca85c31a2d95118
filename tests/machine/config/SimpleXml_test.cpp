// Tests of the token-preserving settings document: round trip, typed getters and setters.
#include "machine/config/SimpleXml.h"

#include "machine/ByteArrayPrinter.h"
#include "support/LogCapture.h"
#include "support/StderrCapture.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTextStream>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

namespace {

// A document that keeps its own tokens and hash.
class Document : public SimpleXml {
public:
    // Calls clean() while keys and list still exist, because the base class reaches them only
    // through the pointers hash() and tokens() return.
    ~Document() override { clean(); }
    // The base class keeps the name-to-attribute map here; the tests read it directly, for example
    // keys.value(key)->value after a setter.
    QHash<QString, XmlAttribute*>* hash() override { return &keys; }
    QList<XmlToken*>* tokens() override { return &list; }

    // Reads `xml`; returns the read error text, empty when the read succeeded.
    QString read(const QByteArray& xml)
    {
        // The reader works on the bytes given, so each call parses a whole document on its own.
        QXmlStreamReader reader(xml);
        // processXmlStream writes its diagnostics here and they are dropped; only the error text
        // from streamReadError reaches the caller.
        QString diagnostics;
        QTextStream stream(&diagnostics);
        processXmlStream(&reader, stream);
        QString error;
        // On a failed read the tokens and keys built so far are discarded, which is why the
        // malformed-input tests find list and keys empty.
        if (streamReadError(&reader, error))
            clean();
        return error;
    }
    // Serialises the kept tokens into a byte array through a stream writer over an in-memory
    // buffer.
    QByteArray write()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter writer(&buffer);
        // With auto-formatting off the writer adds no indentation or line breaks, so the layout in
        // the output comes only from the character tokens kept from the input.
        writer.setAutoFormatting(false);
        // writeXmlStream starts at this token index and advances it as it writes; after a
        // two-token list it is left at 2.
        int index = 0;
        writeXmlStream(&writer, index);
        return buffer.data();
    }

    // Maps each element name that has a value attribute to that attribute; a later element of the
    // same name replaces the earlier one.
    QHash<QString, XmlAttribute*> keys;
    // The tokens in document order: declaration, elements, characters, comments and document end.
    QList<XmlToken*> list;
};

// Builds a document holding one element, key, under a config root; the read's error text is
// ignored, and every key and value the tests pass here, the empty value included, makes
// well-formed XML.
Document documentWith(const QString& key, const QString& value)
{
    Document document;
    document.read(QStringLiteral("<config><%1 value=\"%2\"/></config>").arg(key, value).toUtf8());
    return document;
}

// The writer puts this declaration first whatever declaration, if any, the input had.
const QByteArray DECLARATION = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// The stream writer ends the document with a line feed of its own.
const QByteArray END = "\n";

}  // namespace

TEST(SimpleXml, RoundTripKeepsCommentsLayoutAndNestingAndChangesOnlyTheSetValues)
{
    // Mixes spaces and a tab, comments, an entity in an attribute, attributes before and after
    // value, and an element two levels deep, so the round trip is checked on each.
    const QByteArray body =
        "<config>\n"
        "  <!-- rotor drive: 1 PMD chip, 2 motor board -->\n"
        "  <motor.type value=\"2\"></motor.type>\n"
        "  <printer>\n"
        "\t<printer.speed value=\"LOW\" note=\"a &amp; b\"/>\n"
        "    <!-- nested two deep -->\n"
        "    <camera><camera.gain unit=\"dB\" value=\"1.5\"/></camera>\n"
        "  </printer>\n"
        "  <lastSeen value=\"x\"/>\n"
        "</config>";
    Document document;
    ASSERT_EQ(document.read(DECLARATION + body), QString());

    // An unchanged write equals the input except that an element with nothing between its start
    // and end tags comes back self-closing; the &amp; entity is kept because the writer escapes
    // the ampersand again.
    EXPECT_EQ(document.write(), DECLARATION + QByteArray(body).replace("></motor.type>", "/>") + END);

    // Setters find an element by name alone, so camera.gain is changed although it is nested
    // inside printer and camera.
    document.setIntegerValue(QStringLiteral("motor.type"), 1);
    document.setDoubleValue(QStringLiteral("camera.gain"), 2.25);
    QByteArray expected = DECLARATION + body;
    expected.replace("<motor.type value=\"2\"></motor.type>", "<motor.type value=\"1\"/>");
    // The unit attribute keeps its place before value; only the value text changes.
    expected.replace("unit=\"dB\" value=\"1.5\"", "unit=\"dB\" value=\"2.25\"");
    expected += END;
    EXPECT_EQ(document.write(), expected);
}

TEST(SimpleXml, DeclarationIsTheWritersWhateverTheFileHad)
{
    // Covers a file with no declaration and one naming another encoding; both are written back
    // with the UTF-8 declaration.
    for (const QByteArray& head : {QByteArray(), QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>")}) {
        Document document;
        ASSERT_EQ(document.read(head + "<config><a value=\"1\"/></config>"), QString());
        EXPECT_EQ(document.write(), DECLARATION + "<config><a value=\"1\"/></config>" + END) << head.constData();
    }
}

// Integer text is parsed with C prefix rules: a leading 0 means octal, 0x or 0X hex, and a minus
// sign may come first; for example 077 is 7*8+7 = 63 and -0x10 is -16. Digits invalid in the base
// (08), trailing text, a point, a 0b prefix, empty text and values beyond int all give the default
// -1, while 2147483647, the int maximum, is accepted.
TEST(SimpleXml, IntegerValueFollowsCNumberBases)
{
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"010", 8},  {"0x1F", 31},  {"0X1f", 31},        {"12", 12},   {"0", 0},   {"-010", -8},
        {"08", -1},  {"", -1},      {"0x", -1},          {"1.5", -1},  {"0b1", -1}, {"12abc", -1},
        {"077", 63}, {"-0x10", -16}, {"99999999999", -1}, {"2147483647", 2147483647},
    };
    for (const auto& c : cases) {
        Document document = documentWith(QStringLiteral("motor.type"), QLatin1String(c.text));
        EXPECT_EQ(document.integerValue(QStringLiteral("motor.type"), -1), c.expected) << c.text;
    }
}

TEST(SimpleXml, GettersLogWhatTheyFindAndReturnTheDefaultOnFailure)
{
    LogCapture log(LogLevel::ALL);
    StderrCapture err;
    Document document = documentWith(QStringLiteral("motor.type"), QStringLiteral("08"));
    // 08 is invalid octal, so the default 1 comes back and an ERROR line is logged.
    EXPECT_EQ(document.integerValue(QStringLiteral("motor.type"), 1), 1);
    EXPECT_EQ(document.integerValue(QStringLiteral("missing"), 7), 7);
    // The double getter reads 08 as decimal eight, so the same text fails as an integer but
    // succeeds as a double.
    EXPECT_EQ(document.doubleValue(QStringLiteral("motor.type"), 2.5), 8.0);
    EXPECT_EQ(document.stringValue(QStringLiteral("missing"), QStringLiteral("LOW")), QStringLiteral("LOW"));
    EXPECT_TRUE(document.booleanValue(QStringLiteral("missing"), true));
    const QString out = QString::fromUtf8(err.take());
    EXPECT_TRUE(out.contains(QStringLiteral(": tag/value = motor.type/08\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral(": ERROR: failed to convert value to integer: tag/value = motor.type/08\n")));
    // A missing key logs the default in its own type's text form: 7, LOW and true.
    EXPECT_TRUE(out.contains(QStringLiteral(": NOT FOUND: tag/default = missing/7\n")));
    EXPECT_TRUE(out.contains(QStringLiteral(": NOT FOUND: tag/default = missing/LOW\n")));
    EXPECT_TRUE(out.contains(QStringLiteral(": NOT FOUND: tag/default = missing/true\n")));
}

// The same eight getter calls are captured at four thresholds: at WARN and at TRACE only the
// stringValue found line and the booleanValue not-found line appear, at ALL all nine lines appear
// in call order, and at ERROR none.
TEST(SimpleXml, GetterLinesAreWholeAndWrittenAtTheirLevels)
{
    Document document = documentWith(QStringLiteral("motor.type"), QStringLiteral("08"));
    // Each getter once on a key that is there and once on one that is not.
    const auto readAll = [&] {
        document.stringValue(QStringLiteral("motor.type"), QStringLiteral("x"));
        document.stringValue(QStringLiteral("missing"), QStringLiteral("LOW"));
        document.integerValue(QStringLiteral("motor.type"), 1);
        document.integerValue(QStringLiteral("missing"), 7);
        document.doubleValue(QStringLiteral("motor.type"), 2.5);
        document.doubleValue(QStringLiteral("missing"), 2.5);
        document.booleanValue(QStringLiteral("motor.type"), true);
        document.booleanValue(QStringLiteral("missing"), true);
    };
    // The lines without their stamp and source line number, which move with the code.
    const auto linesAt = [&](int threshold) {
        LogCapture log(threshold);
        StderrCapture err;
        readAll();
        // Matches a stamp of three digits, a point and six digits, then a space, the source line
        // number and a colon, leaving text such as SimpleXml.cpp:stringValue: tag/value =
        // motor.type/08.
        static const QRegularExpression head(QStringLiteral("^\\d{3}\\.\\d{6} \\d+:"));
        QStringList lines = QString::fromUtf8(err.take()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString& line : lines) {
            // Each captured line must begin with the stamp, so a line broken up or joined with
            // another fails here.
            EXPECT_TRUE(head.match(line).hasMatch()) << line.toStdString();
            line.remove(head);
        }
        return lines;
    };
    const QStringList warn = {
        QStringLiteral("SimpleXml.cpp:stringValue: tag/value = motor.type/08"),
        QStringLiteral("SimpleXml.cpp:booleanValue: NOT FOUND: tag/default = missing/true"),
    };
    EXPECT_EQ(linesAt(LogLevel::WARN), warn);
    EXPECT_EQ(linesAt(LogLevel::TRACE), warn);
    EXPECT_EQ(linesAt(LogLevel::ALL), (QStringList{
        QStringLiteral("SimpleXml.cpp:stringValue: tag/value = motor.type/08"),
        QStringLiteral("SimpleXml.cpp:stringValue: NOT FOUND: tag/default = missing/LOW"),
        QStringLiteral("SimpleXml.cpp:integerValue: tag/value = motor.type/08"),
        QStringLiteral("SimpleXml.cpp:integerValue: ERROR: failed to convert value to integer: tag/value = motor.type/08"),
        QStringLiteral("SimpleXml.cpp:integerValue: NOT FOUND: tag/default = missing/7"),
        QStringLiteral("SimpleXml.cpp:doubleValue: tag/value = motor.type/08"),
        QStringLiteral("SimpleXml.cpp:doubleValue: NOT FOUND: tag/default = missing/2.500000"),
        QStringLiteral("SimpleXml.cpp:booleanValue: tag/value = motor.type/08"),
        QStringLiteral("SimpleXml.cpp:booleanValue: NOT FOUND: tag/default = missing/true"),
    }));
    EXPECT_TRUE(linesAt(LogLevel::ERROR).isEmpty());
}

// A point is the only decimal separator and exponents are accepted (-2e3 is -2000); a comma,
// letters and empty text give the default -1.
TEST(SimpleXml, DoubleValueUsesAPointAndRejectsOtherText)
{
    const struct {
        const char* text;
        double expected;
    } cases[] = {{"1.5", 1.5}, {"-2e3", -2000.0}, {"1,5", -1.0}, {"abc", -1.0}, {"", -1.0}};
    for (const auto& c : cases) {
        Document document = documentWith(QStringLiteral("gain"), QLatin1String(c.text));
        EXPECT_EQ(document.doubleValue(QStringLiteral("gain"), -1.0), c.expected) << c.text;
    }
}

// Only the first character counts: t or T gives true, anything else false, so Tuesday is true
// while 1, yes and a leading space are false.
TEST(SimpleXml, BooleanValueLooksAtTheFirstCharacterOnly)
{
    const struct {
        const char* text;
        bool expected;
    } cases[] = {{"true", true},  {"True", true},   {"TRUE", true},  {"t", true},      {"1", false},
                 {"yes", false},  {"false", false}, {"", false},     {" true", false}, {"Tuesday", true}};
    for (const auto& c : cases) {
        Document document = documentWith(QStringLiteral("flag"), QLatin1String(c.text));
        // The default passed is the opposite of the expected result, so each case shows the value
        // was read, even the empty one, rather than defaulted.
        EXPECT_EQ(document.booleanValue(QStringLiteral("flag"), !c.expected), c.expected) << c.text;
    }
}

// With two elements of one name the key refers to the second, so the getter returns LOW and the
// setter changes only that element.
TEST(SimpleXml, LastElementOfANameWinsAndTheEarlierOneIsWrittenBackUnchanged)
{
    Document document;
    ASSERT_EQ(document.read("<c><printer.speed value=\"HIGH\"/><printer.speed value=\"LOW\"/></c>"), QString());
    EXPECT_EQ(document.stringValue(QStringLiteral("printer.speed"), QString()), QStringLiteral("LOW"));
    document.setStringValue(QStringLiteral("printer.speed"), QStringLiteral("MEDIUM"));
    EXPECT_EQ(document.write(), DECLARATION + "<c><printer.speed value=\"HIGH\"/><printer.speed value=\"MEDIUM\"/></c>" + END);
}

// The root has only value2, not value, so it never becomes a key: its getter returns the default,
// and setters on it or on an absent key add nothing and change no output.
TEST(SimpleXml, ElementWithoutValueAndMissingKeysAreNeitherReadNorSet)
{
    Document document;
    const QByteArray xml = "<config value2=\"x\"><a value=\"1\"/></config>";
    ASSERT_EQ(document.read(xml), QString());
    EXPECT_EQ(document.stringValue(QStringLiteral("config"), QStringLiteral("def")), QStringLiteral("def"));
    document.setStringValue(QStringLiteral("config"), QStringLiteral("changed"));
    document.setIntegerValue(QStringLiteral("absent"), 5);
    // Only the a element made a key.
    EXPECT_EQ(document.keys.size(), 1);
    EXPECT_FALSE(document.keys.contains(QStringLiteral("absent")));
    EXPECT_EQ(document.write(), DECLARATION + xml + END);
}

// Double text keeps six significant digits and switches to exponent form for small values:
// 0.123456789 becomes 0.123457 and 0.0000001 becomes 1e-07.
TEST(SimpleXml, SettersStoreTheirTextForms)
{
    Document document = documentWith(QStringLiteral("v"), QStringLiteral("0"));
    const QString key = QStringLiteral("v");
    document.setDoubleValue(key, 0.123456789);
    EXPECT_EQ(document.keys.value(key)->value, QStringLiteral("0.123457"));
    document.setDoubleValue(key, 0.0000001);
    EXPECT_EQ(document.keys.value(key)->value, QStringLiteral("1e-07"));
    document.setIntegerValue(key, -42);
    EXPECT_EQ(document.keys.value(key)->value, QStringLiteral("-42"));
    document.setBooleanValue(key, true);
    EXPECT_EQ(document.keys.value(key)->value, QStringLiteral("true"));
    // The stored text is kept raw; the writer escapes <, & and the quotes, so a write and a fresh
    // read give back the same string.
    document.setStringValue(key, QStringLiteral("a<b & \"c\""));
    EXPECT_EQ(document.stringValue(key, QString()), QStringLiteral("a<b & \"c\""));
    Document reread;
    ASSERT_EQ(reread.read(document.write()), QString());
    EXPECT_EQ(reread.stringValue(key, QString()), QStringLiteral("a<b & \"c\""));
}

TEST(SimpleXml, TextContentAndMalformedXmlFailTheReadAndLeaveTheDocumentEmpty)
{
    Document document;
    // Non-whitespace text inside an element fails the read; the message gives the line and the
    // characters with whitespace removed, so " some word " appears as someword.
    EXPECT_EQ(document.read("<config>\n  <a value=\"1\"> some word </a>\n</config>"),
              QStringLiteral("XML error: (line 2) extraneous characters: someword"));
    EXPECT_TRUE(document.list.isEmpty());
    EXPECT_TRUE(document.keys.isEmpty());

    EXPECT_TRUE(document.read("<config><a value=\"1\"></config>").startsWith(QStringLiteral("XML error: (line 1) ")));
    EXPECT_TRUE(document.list.isEmpty());
    // A root that is never closed fails too; only the prefix is checked here.
    EXPECT_TRUE(document.read("<config><a value=\"1\"/>").startsWith(QStringLiteral("XML error: ")));
}

TEST(SimpleXml, NestingDeeperThanTheLimitFailsTheRead)
{
    // The key sits in the innermost of `levels` nested elements.
    const auto nested = [](int levels) {
        // levels-1 wrappers plus the key element, so the key sits exactly levels deep.
        return QByteArray("<a>").repeated(levels - 1) + "<key value=\"7\"/>" + QByteArray("</a>").repeated(levels - 1);
    };
    Document document;
    EXPECT_EQ(document.read(nested(SimpleXml::MAX_DEPTH)), QString());
    EXPECT_EQ(document.integerValue(QStringLiteral("key"), 0), 7);
    // Starts the next read from an empty document, since a successful read keeps its tokens until
    // clean is called.
    document.clean();
    EXPECT_EQ(document.read(nested(SimpleXml::MAX_DEPTH + 1)),
              QStringLiteral("XML error: (line 1) elements nested deeper than 256"));
    EXPECT_TRUE(document.list.isEmpty());
    // Far deeper input fails the same way instead of exhausting the stack.
    EXPECT_FALSE(document.read(nested(100000)).isEmpty());
    EXPECT_TRUE(document.keys.isEmpty());
    // The limit counts open elements, not elements read: a read after a failed one starts afresh.
    EXPECT_EQ(document.read(nested(SimpleXml::MAX_DEPTH)), QString());
}

TEST(SimpleXml, WritingStopsAtTheEndOfAListWithoutDocumentEnd)
{
    Document document;
    document.list.append(new XmlDocumentStart);
    document.list.append(new XmlElementStart(QStringLiteral("config")));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    int index = 0;
    // The list has no DocumentEnd token; writing ends at the end of the list and leaves index at
    // its size.
    document.writeXmlStream(&writer, index);
    EXPECT_EQ(index, 2);
}

TEST(SimpleXml, TokenDescriptions)
{
    QString out;
    XmlElementStart element(QStringLiteral("a"));
    element.addAttribute(new XmlAttribute(QStringLiteral("value"), QStringLiteral("1")));
    // An element lists its attributes on following lines indented four spaces as name = value.
    EXPECT_EQ(element.toString(out), QStringLiteral("ElementStart: a\n    value = 1"));
    // Character text is shown in brackets with a line feed written as ^.
    EXPECT_EQ(XmlCharacters(QStringLiteral("\n  ")).toString(out), QStringLiteral("Characters:  [^  ]"));
    EXPECT_EQ(XmlComment(QStringLiteral(" c ")).toString(out), QStringLiteral("Comment:     [ c ]"));
    EXPECT_STREQ(XmlDocumentEnd().type(), "DocumentEnd");
}
