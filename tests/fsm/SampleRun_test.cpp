// Whole sample runs, one per road, from the run button to the next sample.
#include "SampleRunRig.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using Exits = QList<RunChain::Exit>;
const QString RUN_SAMPLE = QStringLiteral("RunSampleFsm");
const QString ANALYSIS = QStringLiteral("AnalysisFsm");
const QString RESULTS = QStringLiteral("ResultsFsm");

class SampleRun : public SampleRunRig {
protected:
    // The result set that the analysis tool finds in `raw`, in the form resultsIn() reads.
    QStringList toolResults(const QString& raw)
    {
        QTemporaryDir dir;
        const QString xml = dir.filePath(QStringLiteral("tool.xml"));
        QProcess tool;
        tool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/oxelanalyze"),
                   {raw, QStringLiteral("--xml"), xml});
        EXPECT_TRUE(tool.waitForFinished(120000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        return resultsIn(xml);
    }
    QString dataFile(const QString& name) const { return PathRoot::map(Oxel::DATA_STORAGE_PATH + name); }
};

}  // namespace

TEST_F(SampleRun, AnUnspunTubeIsSpunCountedShownStoredAndPrinted)
{
    setTube(QStringLiteral("unspun_tube"), 3);
    const uint16_t runsBefore = system.runCount;
    startRun();
    ASSERT_TRUE(runToResults());
    EXPECT_EQ(chain->exits, (Exits{{RUN_SAMPLE, 121}, {ANALYSIS, 104}}));
    EXPECT_EQ(system.runCount, runsBefore + 1) << "one spin";

    const SampleData& sample = oxel.oxel().sampleData;
    EXPECT_GT(sample.cbcResults.getResult(OxelResultSet::HCT)->get(), 0);
    EXPECT_FALSE(sample.cbcResults.errorFlag()) << sample.resErrorText().toStdString();
    EXPECT_TRUE(showsResults());
    const QList<QByteArray> printed = printing.printouts(1);
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed.first().contains(
        QString::number(sample.cbcResults.getResult(OxelResultSet::HCT)->get(), 'f', 1).toLatin1()));

    // The stored count is the one the analysis tool finds in the run's analysis image.
    const QStringList stored = resultsIn(dataFile(QStringLiteral("sampledata.xml")));
    ASSERT_EQ(stored.size(), 9);
    EXPECT_EQ(stored, toolResults(dataFile(QStringLiteral("analysis.raw"))));

    EXPECT_EQ(press(BUMPER_BAR), RunChain::NEW_SAMPLE);
    EXPECT_EQ(chain->exits.last(), (RunChain::Exit{RESULTS, 14}));
    EXPECT_FALSE(instrument.lid.closed());
}
