// Tests of the machine record: values gathered from configuration, EEPROM and boards, the file's
// fourteen children and the thrown-tube count.
#include "oxeldata/MachineData.h"

#include "Oxel.h"
#include "RecordConfig.h"
#include "SimInstrument.h"
#include "machine/MachineInfo.h"
#include "machine/SystemInfo.h"
#include "machine/link/LinkFixture.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A fixed clock that make() puts in place of the record's own, so the dateTime line of every
// written file is known in advance.
QDateTime fixedNow()
{
    return QDateTime(QDate(2026, 12, 14), QTime(9, 7, 5));
}

// The simulated I/O board with its EEPROM behind the program's link, the system information on
// it, and the boards' machine information as a reply would have filled it.
class MachineDataTest : public ::testing::Test {
protected:
    // The data folder is made first because each record reads and writes its file there. The
    // system information is then tied to the program's link, so its run count and other EEPROM
    // values go through the simulated board.
    MachineDataTest()
    {
        root.makeDir(QStringLiteral("/root/data"));
        program = std::make_unique<ProgramLink>(QStringLiteral("sio"));
        // serial is declared before system, so it is already initialized when the body runs and
        // the SystemInfo receives "000000000".
        system = std::make_unique<SystemInfo>(QStringLiteral("sys"), serial);
        system->setLink(program->link.get());
    }
    ~MachineDataTest() override
    {
        // The link goes before the record whose receivers it serves.
        program.reset();
        system.reset();
    }
    // Builds a record from the fixture's configuration, system information and I/O board. A null
    // motor gives a record without a motor board, with empty motor fields. now is replaced after
    // construction, so only the record's later writes use fixedNow.
    std::unique_ptr<MachineData> make(MachineInfo* motor = nullptr)
    {
        auto record = std::make_unique<MachineData>(Oxel::DATA_STORAGE_PATH, &settings.config, system.get(), &io, motor);
        record->now = fixedNow;
        return record;
    }
    // Writes raw bytes, so a test can place a file the record would never write itself, such as
    // one cut short or with a non-numeric count.
    void put(const QByteArray& content) const
    {
        QFile out(PathRoot::map(QStringLiteral("/root/data/machinedata.xml")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    // An absent file reads as "<missing>", so a comparison fails with visible text instead of
    // matching an empty file.
    QByteArray get() const
    {
        QFile in(PathRoot::map(QStringLiteral("/root/data/machinedata.xml")));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }

    // root is declared before settings because settings is built from it; reordering these members
    // would hand RecordConfig an unbuilt root.
    ScopedRoot root;
    RecordConfig settings{root};
    SimInstrument instrument{false};
    QString serial = QStringLiteral("000000000");
    std::unique_ptr<ProgramLink> program;
    std::unique_ptr<SystemInfo> system;
    // The I/O board's information, passed to every record. Tests set its version and hardware id
    // before calling make().
    MachineInfo io{QStringLiteral("io")};
};

TEST_F(MachineDataTest, FileFromAnEmptyConfigurationWithoutMotorBoard)
{
    ASSERT_TRUE(program->connected);
    // Clears the shared read document so a document read by an earlier test cannot feed this
    // record.
    XmlData::read_domDocument = QDomDocument();
    // Two runs counted on an earlier day, so the EEPROM holds a run count of 2.
    ASSERT_TRUE(system->incrementRunCount());
    ASSERT_TRUE(system->incrementRunCount());
    // With the in-memory count cleared, the 2 in the file can only come from what the EEPROM
    // holds.
    system->runCount = 0;
    // The version is printed in hundredths: 110 becomes "1.10". In the motor test, 9 becomes
    // "0.09" and 5 becomes "0.05".
    io.swVersion = 110;
    // Each byte is written as a blank and two lowercase hex digits, giving " 00 1a 2b 3c 4d 5e".
    const unsigned char id[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    std::copy(id, id + 6, io.hardwareId);

    auto record = make();
    EXPECT_TRUE(record->populated);
    // Without a motor board both motor fields are written as empty values. The rest of the tree
    // follows the fixed order of the fourteen children.
    ASSERT_TRUE(record->writeXML(record->fileName, QStringLiteral("machinedata")));
    EXPECT_EQ(get().toStdString(),
              "<machinedata>\n"
              "  <dateTime value=\"20261214 09:07:05\"/>\n"
              "  <runCount value=\"2\"/>\n"
              "  <serialNumber value=\"000000000\"/>\n"
              "  <softwareVersion value=\"20170510  7.02\"/>\n"
              "  <ioBoardSoftwareVersion value=\"1.10\"/>\n"
              "  <ioHardwareID value=\" 00 1a 2b 3c 4d 5e\"/>\n"
              "  <motorBoardSoftwareVersion value=\"\"/>\n"
              "  <motorHardwareID value=\"\"/>\n"
              "  <cbcVersion value=\"cb.p.02.10.20130227\"/>\n"
              "  <interfaceFinderVersions value=\"ac.01.09.20131107\"/>\n"
              "  <thrownTubes value=\"0\"/>\n"
              "  <encoderPosition>\n"
              "    <home value=\"1950\"/>\n"
              "    <tube value=\"855\"/>\n"
              "    <calLabel value=\"905\"/>\n"
              "  </encoderPosition>\n"
              "  <imageRect name=\"tubeImagePosition\">\n"
              "    <firstRow value=\"850\"/>\n"
              "    <firstCol value=\"0\"/>\n"
              "    <height value=\"200\"/>\n"
              "    <width value=\"2592\"/>\n"
              "  </imageRect>\n"
              "  <imageRect name=\"calImagePosition\">\n"
              "    <firstRow value=\"740\"/>\n"
              "    <firstCol value=\"1200\"/>\n"
              "    <height value=\"400\"/>\n"
              "    <width value=\"836\"/>\n"
              "  </imageRect>\n"
              "</machinedata>\n");
}

TEST_F(MachineDataTest, ConfiguredValuesKeepTheirLowSixteenBits)
{
    // The worked cases: 70000 - 65536 = 4464; 40000 read as signed sixteen bits is 40000 - 65536 =
    // -25536; "0x10" is read as hex, 16; -3 stays as it is; 65536 keeps nothing and gives 0. The
    // tube position is not configured and keeps 855.
    settings.load("<mfg.serialNo.machine value=\"12345\"/>\n"
                  "<camera.tubeImage.firstRow value=\"70000\"/>\n"
                  "<camera.tubeImage.width value=\"40000\"/>\n"
                  "<camera.calImage.height value=\"0x10\"/>\n"
                  "<encoder.location.home value=\"-3\"/>\n"
                  "<encoder.location.calRead value=\"65536\"/>\n");
    auto record = make();
    EXPECT_EQ(record->serialNumber, QStringLiteral("12345"));
    EXPECT_EQ(record->tubeRect.firstRow, 4464);
    EXPECT_EQ(record->tubeRect.width, -25536);
    EXPECT_EQ(record->calRect.height, 16);
    EXPECT_EQ(record->home, -3);
    EXPECT_EQ(record->calLabel, 0);
    EXPECT_EQ(record->tube, 855);
}

TEST_F(MachineDataTest, SerialNumberOfTheSystemInformationWinsUnlessItIsTheBlankOne)
{
    // The configuration says 12345, but the system information's "777" is what the record keeps.
    settings.load("<mfg.serialNo.machine value=\"12345\"/>\n");
    system->serialNumber = QStringLiteral("777");
    EXPECT_EQ(make()->serialNumber, QStringLiteral("777"));
}

TEST_F(MachineDataTest, MotorBoardVersionsWhenTheBoardIsThere)
{
    MachineInfo motor(QStringLiteral("motor"));
    motor.swVersion = 5;
    io.swVersion = 9;
    auto record = make(&motor);
    EXPECT_EQ(record->motorBoardSoftwareVersion, QStringLiteral("0.05"));
    // The motor board's hardware id was never set, and it prints as six ff bytes.
    EXPECT_EQ(record->motorHardwareID, QStringLiteral(" ff ff ff ff ff ff"));
    EXPECT_EQ(record->ioBoardSoftwareVersion, QStringLiteral("0.09"));
}

TEST_F(MachineDataTest, ThrownTubesReadBackAndIncrementedIntoTheFile)
{
    // The file is in place before make(), because the count is read when the record is built.
    put("<machinedata>\n  <thrownTubes value=\"7\"/>\n</machinedata>\n");
    auto record = make();
    EXPECT_EQ(record->thrownTubes, 7);
    // The new clock affects only the write made by the increment, so the file's leading dateTime
    // shows the time of that write.
    record->now = [] { return QDateTime(QDate(2026, 12, 15), QTime(1, 2, 3)); };
    record->incrementThrownTubeCount();
    EXPECT_EQ(record->thrownTubes, 8);
    const QByteArray text = get();
    EXPECT_TRUE(text.contains("  <thrownTubes value=\"8\"/>\n")) << text.toStdString();
    EXPECT_TRUE(text.startsWith("<machinedata>\n  <dateTime value=\"20261215 01:02:03\"/>\n"));

    // A fresh start reads 8 back.
    EXPECT_EQ(make()->thrownTubes, 8);
}

TEST_F(MachineDataTest, ThrownTubesAreZeroWithoutANumberInTheFile)
{
    // The three contents are: no thrownTubes element, a value that is not a number, and a file
    // with no closing root. Each one gives 0.
    for (const QByteArray& content : {QByteArray("<machinedata/>"), QByteArray("<machinedata><thrownTubes value=\"7x\"/></machinedata>"),
                                      QByteArray("<machinedata><thrownTubes value=\"7\"/>")}) {
        // Cleared on every pass, so each content is read on its own and not from the document of
        // the pass before.
        XmlData::read_domDocument = QDomDocument();
        put(content);
        EXPECT_EQ(make()->thrownTubes, 0) << content.toStdString();
    }
}

// A corrupt file is moved aside under a dated name at construction, so the record that machine
// start writes does not replace it.
TEST_F(MachineDataTest, CorruptFileIsKeptBesideTheRecord)
{
    const QByteArray broken = "<machinedata><thrownTubes value=\"7\"/>";
    put(broken);
    EXPECT_EQ(make()->thrownTubes, 0);
    const QDir folder(PathRoot::map(QStringLiteral("/root/data")));
    // Exactly one matching entry means the broken file was renamed and no new machinedata.xml was
    // written by construction alone.
    const QStringList kept = folder.entryList({QStringLiteral("machinedata.xml*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^machinedata\\.xml\\.corrupt-\\d{8}-\\d{6}$")).match(kept[0]).hasMatch())
        << kept[0].toStdString();
    QFile in(folder.filePath(kept[0]));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The kept file holds the broken bytes unchanged.
    EXPECT_TRUE(in.readAll() == broken);
}

TEST(ImageRect, PrintWritesOnlyAtLevelAll)
{
    ImageRect rect;
    // The arguments go in the order firstRow, firstCol, height, width, as the expected lines show.
    rect.set(1, 2, 3, -4);
    const QStringList expected{QStringLiteral("firstRow = 1"), QStringLiteral("firstCol = 2"), QStringLiteral("height   = 3"),
                               QStringLiteral("width    = -4")};
    // The window's lines among the log file's, without their location suffix.
    auto printed = [](const LogCapture& log) {
        QStringList out;
        // Each kept line is cut before " :". A line without that suffix gives indexOf -1, and
        // left(-1) keeps the whole line.
        for (const QString& line : log.lines())
            if (line.startsWith(QLatin1String("first")) || line.startsWith(QLatin1String("height")) ||
                line.startsWith(QLatin1String("width")))
                out << line.left(line.indexOf(QLatin1String(" :")));
        return out;
    };
    {
        // This inner capture is destroyed before the ALL-level one is made, so the two never
        // collect at the same time.
        LogCapture log(LogLevel::TRACE);
        rect.print();
        EXPECT_TRUE(printed(log).isEmpty());
    }
    LogCapture log(LogLevel::ALL);
    rect.print();
    EXPECT_EQ(printed(log), expected);
}

}  // namespace
