// Whole burn-in runs on the simulated instrument: cycles, batch ends, the record file and the
// archive on the stick.
#include "BurnInRig.h"

#include "platform/PathRoot.h"

#include <QProcess>
#include <QTemporaryDir>

namespace {

class BurnInRun : public BurnInRig {
protected:
    // The record file's node of a cycle that passed every step without a reposition, as the
    // merge writes a new node: its values in descending key order. The drive reads the label at
    // 905, the tube at 855 and comes home to 1950; what the analyses measure stands as numbers.
    static QString passedCycle(int number, const QString& tubeType)
    {
        const QString level = QStringLiteral("{number},{number},{number},{number},{number},{number},{number}");
        return QStringLiteral("   <Cycle%1>\n"
                              "      <tubecheckSkew value=\"{number}\"/>\n"
                              "      <tubecheckCenterline value=\"{number}\"/>\n"
                              "      <calTime value=\"{date}\"/>\n"
                              "      <calBurnPosition value=\"905\"/>\n"
                              "      <analysisSkew value=\"{number}\"/>\n"
                              "      <analysisLocation value=\"855\"/>\n"
                              "      <analysisCenterline value=\"{number}\"/>\n"
                              "      <TubeType value=\"%2\"/>\n"
                              "      <StartTDS value=\"{date}\"/>\n"
                              "      <StartIntake value=\"80\"/>\n"
                              "      <StartExhaust value=\"95\"/>\n"
                              "      <Level3 value=\"%3\"/>\n"
                              "      <Level2 value=\"%3\"/>\n"
                              "      <Level1 value=\"%3\"/>\n"
                              "      <HomePos value=\"1950\"/>\n"
                              "      <EndingIntake value=\"80\"/>\n"
                              "      <EndingExhaust value=\"95\"/>\n"
                              "      <EQC value=\"Passed\"/>\n"
                              "   </Cycle%1>\n")
            .arg(number)
            .arg(tubeType, level);
    }
    // The files of `dir`, by name, with their contents.
    static QMap<QString, QByteArray> filesIn(const QString& dir)
    {
        QMap<QString, QByteArray> files;
        for (const QFileInfo& info : QDir(dir).entryInfoList(QDir::Files)) {
            QFile file(info.absoluteFilePath());
            if (file.open(QIODevice::ReadOnly))
                files.insert(info.fileName(), file.readAll());
        }
        return files;
    }
    // Unpacks the gzipped archive into `into`; the folder the archive's files were taken from.
    static QString unpack(const QString& archive, const QString& into, const QString& folder)
    {
        QProcess tar;
        tar.start(QStringLiteral("tar"), {QStringLiteral("-xzf"), archive, QStringLiteral("-C"), into});
        EXPECT_TRUE(tar.waitForFinished(60000));
        EXPECT_EQ(tar.exitCode(), 0) << tar.readAllStandardError().toStdString();
        // tar keeps the absolute paths without their leading "/".
        return into + QLatin1Char('/') + QDir(folder).absolutePath().mid(1);
    }
};

}  // namespace

TEST_F(BurnInRun, AShortRunMeasuresEachCycleRecordsItAndArchivesTheFolderOnTheStick)
{
    configureBurnIn("<burnIn.fullCycle.burnsUntilLatchPops value=\"2\"/>\n"
                    "<burnIn.fullCycle.timesToPopLatch value=\"2\"/>\n");
    setTube(QStringLiteral("unspun_tube"), 3);
    ASSERT_TRUE(SimStorage::stickIn());
    BurnInFsm& burnIn = start();
    EXPECT_EQ(burnIn.lastCycleNumber(), 4);

    QList<QMap<QString, QString>> records;
    for (int batch = 0; batch < 2; ++batch) {
        SCOPED_TRACE(batch);
        ASSERT_TRUE(operatorStartsBatch());
        // The first cycle of the batch waits for the next, which starts by itself.
        ASSERT_TRUE(tickToState(BurnInFsm::B_WAIT));
        records.append(burnIn.record());
        ASSERT_TRUE(tickToState(BurnInFsm::RELEASE_ROTOR));
        ASSERT_TRUE(tickToState(BurnInFsm::B_POP_LATCH));
        records.append(burnIn.record());
        EXPECT_EQ(config.integerValue(QStringLiteral("burnIn.fullCycle.count"), 0), 2 * batch + 2);
    }
    EXPECT_EQ(records[0].value(QStringLiteral("TubeType")), QStringLiteral("Unspun Tube"));
    EXPECT_EQ(records[1].value(QStringLiteral("TubeType")), QStringLiteral("Prespun Tube"));
    for (const auto& record : records) {
        EXPECT_EQ(record.value(QStringLiteral("EQC")), QStringLiteral("Passed"));
        EXPECT_EQ(record.value(QStringLiteral("StartIntake")), QStringLiteral("80"));
        EXPECT_EQ(record.value(QStringLiteral("EndingExhaust")), QStringLiteral("95"));
        EXPECT_EQ(record.value(QStringLiteral("HomePos")), QString::number(machineData->home));
    }

    ASSERT_TRUE(tickToState(BurnInFsm::B_DONE));
    tick(RUN_BUTTON);
    ASSERT_TRUE(done);
    EXPECT_EQ(exitCode, 106);

    // The end of the run put the final positions first at the top.
    EXPECT_TRUE(matchesPattern(QString::fromUtf8(recordText()),
                               QStringLiteral("<burnin>\n"
                                              "   <FinalTubePosition value=\"855\"/>\n"
                                              "   <FinalLabelPosition value=\"905\"/>\n") +
                                   passedCycle(1, QStringLiteral("Unspun Tube")) +
                                   passedCycle(2, QStringLiteral("Prespun Tube")) +
                                   passedCycle(3, QStringLiteral("Prespun Tube")) +
                                   passedCycle(4, QStringLiteral("Prespun Tube")) + QStringLiteral("</burnin>\n")));
    const QMap<QString, QByteArray> stored = filesIn(burnFolder);
    for (int n = 1; n <= 4; ++n)
        for (const char* image : {"burnTubeCheck_", "burnCal_", "burnTubeAnalysis_"})
            EXPECT_TRUE(stored.contains(image + QString::number(n) + QStringLiteral(".raw"))) << image << n;
    EXPECT_TRUE(stored.contains(QStringLiteral("config.xml")));

    QTemporaryDir unpacked;
    const QString archive = PathRoot::map(QStringLiteral("/mnt/usbstick/") + SERIAL + QStringLiteral("_VJ.tar.gz"));
    ASSERT_TRUE(QFile::exists(archive));
    EXPECT_EQ(filesIn(unpack(archive, unpacked.path(), burnFolder)), stored);
    EXPECT_EQ(raised, QList<int>());
    EXPECT_FALSE(config.booleanValue(QStringLiteral("fsm.burnIn"), true));
    EXPECT_EQ(config.integerValue(QStringLiteral("encoder.location.tubeRead"), 0), machineData->tube);
}
