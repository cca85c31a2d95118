// Samples run on the whole instrument: a normal run to the stored and printed count, an operator
// abort during the spin that the instrument recovers from, and a lid opened during the spin that
// disables it.
#include "InstrumentRig.h"

#include <QXmlStreamReader>

namespace {

class SampleRun : public InstrumentRig {
protected:
    // The name="value" pairs of the first result set in the stored sample records.
    QStringList storedCount()
    {
        QFile file(root.path() + QStringLiteral("/root/data/sampledata.xml"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QXmlStreamReader xml(&file);
        QStringList rows;
        int depth = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && depth > 0)
                ++depth;
            if (xml.isStartElement() && depth == 0 && xml.name() == QLatin1String("resultSet"))
                depth = 1;
            else if (xml.isStartElement() && depth == 2)
                rows << xml.attributes().value(QLatin1String("name")).toString() + QLatin1Char('=') +
                            xml.attributes().value(QLatin1String("value")).toString();
            if (xml.isEndElement() && depth > 0 && --depth == 0)
                break;
        }
        return rows;
    }
    QStringList printouts(const QString& pattern) const
    {
        return QDir(root.path() + QStringLiteral("/sim/printouts")).entryList({pattern}, QDir::Files);
    }
};

QString spinEntry() { return QStringLiteral("SPIN: on entry"); }

}  // namespace

TEST_F(SampleRun, NormalSampleIsShownStoredAndPrinted)
{
    ASSERT_NO_FATAL_FAILURE(startReadyInstrument());
    const QString readyScreen = lastScreen();
    ASSERT_NO_FATAL_FAILURE(startSample());
    ASSERT_TRUE(waitForState("ANALYSIS")) << "the tube was not spun";
    ASSERT_TRUE(waitForState("RESULTS")) << "the analysis did not end in a count";
    ASSERT_TRUE(waitFor([&] { return !printouts(QStringLiteral("*.png")).isEmpty(); })) << "nothing was printed";
    EXPECT_EQ(printouts(QStringLiteral("*.txt")).size(), printouts(QStringLiteral("*.png")).size());
    EXPECT_NE(lastScreen(), readyScreen) << "the results screen was not drawn";

    ASSERT_TRUE(pressUntil(QStringLiteral("bumper"), QStringLiteral("BUMPER_BAR - unlatching the door")));
    ASSERT_TRUE(waitForState("IDLE")) << "the instrument did not return to the ready state";
    const QStringList count = storedCount();
    ASSERT_FALSE(count.isEmpty()) << "no result set in sampledata.xml";
    EXPECT_FALSE(count.filter(QRegularExpression(QStringLiteral("=\\d"))).isEmpty()) << count.join(u' ').toStdString();
}

// The run button during the spin aborts the run (fault 607): the abort sequence makes the rotor
// safe and opens the lid, and the instrument is ready for the next sample.
TEST_F(SampleRun, OperatorAbortDuringTheSpinRecoversForTheNextSample)
{
    ASSERT_NO_FATAL_FAILURE(startReadyInstrument());
    ASSERT_NO_FATAL_FAILURE(startSample());
    ASSERT_TRUE(waitForLog(spinEntry()));
    press(QStringLiteral("run"));
    ASSERT_TRUE(waitForLog(QStringLiteral("Fault Number: 607")));
    ASSERT_TRUE(waitForState("FAULT"));
    ASSERT_TRUE(waitForState("IDLE")) << "the abort did not end at the ready state";
    EXPECT_FALSE(waitForLog(QStringLiteral("GOING TO DISABLE SYSTEM MODE"), 0));

    ASSERT_NO_FATAL_FAILURE(startSample());
    EXPECT_TRUE(waitForLog(spinEntry())) << "the next sample did not run";
    EXPECT_EQ(program.state(), QProcess::Running);
}

// The lid opened during the spin is fault 603: the rotor is stopped and the system disabled, and
// only its menus answer.
TEST_F(SampleRun, LidOpenedDuringTheSpinDisablesTheSystem)
{
    ASSERT_NO_FATAL_FAILURE(startReadyInstrument());
    ASSERT_NO_FATAL_FAILURE(startSample());
    ASSERT_TRUE(waitForLog(spinEntry()));
    command(QStringLiteral("lid open"));
    ASSERT_TRUE(waitForLog(QStringLiteral("Fault Number: 603")));
    ASSERT_TRUE(waitForState("FAULT"));
    ASSERT_TRUE(waitForLog(QStringLiteral("GOING TO DISABLE SYSTEM MODE")));
    // The whole screen: on a loaded machine one update can reach the simulator as several screens.
    const QString systemError = settledScreen();

    // The disabled system takes the keys from the tick it logs its entry on.
    press(QStringLiteral("run"));
    ASSERT_TRUE(waitForState("DISABLE_MENU"));
    ASSERT_TRUE(waitFor([&] { return lastScreen() != systemError; })) << "the menus were not drawn";
    press(QStringLiteral("escape"));
    ASSERT_TRUE(waitForLog(QStringLiteral("GOING TO DISABLE SYSTEM MODE")));
    EXPECT_TRUE(waitFor([&] { return lastScreen() == systemError; })) << "the system error was not shown again";
    EXPECT_FALSE(waitForLog(statePattern("IDLE"), 0)) << "a disabled system went back to the ready state";
}
