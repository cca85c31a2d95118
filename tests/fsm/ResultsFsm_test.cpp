// The results machine: parking, the prespun question, the record files, the printouts, the keys
// while waiting, the result script, and the lid at the end.
#include "PrintingMachineRig.h"

#include "OxelKeys.h"
#include "OxelMenu.h"
#include "menus/MenuBase.h"
#include "fsm/ResultsFsm.h"
#include "platform/Platform.h"
#include "support/RecordXml.h"

#include <QDir>
#include <QFile>

#include <memory>
#include <optional>

namespace {

// Each test builds its own machine with start(). The fixture prepares three things: the data
// folder for the record file, a rotor home of 321 that the first park command is checked against,
// and an HCT result of 42 that the printout check looks for.
class Results : public PrintingMachineRig {
protected:
    void SetUp() override
    {
        PrintingMachineRig::SetUp();
        root.makeDir(Oxel::DATA_STORAGE_PATH);
        // The first drive command the machine sends is expected to be GoToPosition with this 321
        // as its first argument.
        machineData->home = 321;
        // Parking finishes on the first check. Tests that need the machine held in HOME clear this
        // again.
        motor.completeAll = true;
        // The printout test looks for "42" in the printed text, so it comes from this value.
        oxel.oxel().sampleData.cbcResults.getResult(OxelResultSet::HCT)->set(42.0);
    }
    void start()
    {
        // Assigning the new machine destroys any earlier one. A loop can therefore call start()
        // again without resetting first.
        machine = std::make_unique<ResultsFsm>(&oxel.oxel());
        machine->init();
    }
    // One tick 50 ms later; the tick result.
    FsmBase::e_fsm_result tick(e_msg msg = NO_MSG)
    {
        clock.advance(std::chrono::milliseconds(50));
        // A tick that does not end the machine leaves -1 here, so a stale exit code from an
        // earlier tick is never read.
        exitCode = -1;
        return machine->fsm(msg, exitCode);
    }
    // Ticks with `msg` until the machine's state is `state` (true) or a generous real time passed.
    bool tickUntil(int state, e_msg msg = NO_MSG)
    {
        // The state is checked after each tick. The wait ends on the first tick that lands in
        // `state`, or it fails once BOARD_WAIT_MS of real time has passed.
        return waitUntil([&] {
            tick(msg);
            return machine->currentState() == state;
        }, BOARD_WAIT_MS);
    }
    // Starts the machine and runs it until it waits for a key after the first printout.
    void runToWaiting()
    {
        start();
        ASSERT_TRUE(tickUntil(ResultsFsm::WAIT_FOR_KEY));
        // The printout count is asked for with at least one and must be exactly one. A second
        // printout at this point would fail the test.
        ASSERT_EQ(printouts(1).size(), 1);
    }
    // Presses the bumper bar while waiting and ticks until the machine ends; its exit code.
    int leaveWithBumperBar()
    {
        // The bumper bar is given on one tick, then up to ten plain ticks are run. If the machine
        // has not ended after them, -1 is returned.
        tick(BUMPER_BAR);
        for (int i = 0; i < 10; ++i)
            if (tick() == FsmBase::FSM_DONE)
                return exitCode;
        return -1;
    }
    void writeImageFile(const QString& name, const QByteArray& bytes)
    {
        // The image folder is created under the test root if it is missing. makeDir returns the
        // mapped path that the file is written into.
        QFile file(root.makeDir(Oxel::IMAGE_STORAGE_PATH) + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray readImageFile(const QString& name)
    {
        QFile file(PathRoot::map(Oxel::IMAGE_STORAGE_PATH + name));
        // A missing file reads as "missing", not as empty. The comparisons against a frame's text
        // then fail visibly.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
    }
    bool showsResults()
    {
        // The expected screen is drawn from the same results the machine shows. `shows` then
        // compares the real display against it.
        reference.display_RESULTS(oxel.oxel().sampleData.cbcResults);
        reference.update();
        return shows(reference);
    }
    // A count as the analysis leaves it: nine reportable values, each validity asked once, the
    // white-cell results locked as the count locks them; then `lateError`, found after the count
    // as the label check finds its error.
    void countWith(std::optional<OxelResultSet::errors> lateError)
    {
        SampleData& sample = oxel.oxel().sampleData;
        // The sample is reset before each count. A loop that calls this several times therefore
        // starts from the same state each time.
        sample.initialize();
        OxelResultSet& results = sample.cbcResults;
        const std::pair<OxelResultSet::param, double> values[] = {
            {OxelResultSet::HCT, 42.0},   {OxelResultSet::HGB, 14.0},   {OxelResultSet::MCHC, 33.3},
            {OxelResultSet::PLT, 250.0},  {OxelResultSet::WBC, 8.0},    {OxelResultSet::GRANS, 5.0},
            {OxelResultSet::LYMPHS, 3.0}, {OxelResultSet::PGRANS, 62.5}, {OxelResultSet::PLYMPHS, 37.5},
        };
        for (const auto& [param, value] : values) {
            OxelResult* result = results.getResult(param);
            result->set(value);
            // Validity is read once per value, as the analysis reads it, before any late error can
            // change it.
            result->getValidity();
        }
        for (const OxelResultSet::param derived : {OxelResultSet::WBC, OxelResultSet::PGRANS, OxelResultSet::PLYMPHS})
            results.getResult(derived)->validityLocked = true;
        if (lateError)
            results.setErrorAfterCount(*lateError);
    }
    // The results of the stored record, each as "NAME valid value".
    QStringList storedResults() const
    {
        // Each entry reads "NAME valid value". The fault test splits on spaces to pick out the
        // names whose second field is "true".
        return resultsInRecord(PathRoot::map(Oxel::DATA_STORAGE_PATH + QStringLiteral("sampledata.xml")));
    }

    // machine.reset() destroys the machine mid-run. The fault test uses it to end the machine
    // while it is still parking.
    std::unique_ptr<ResultsFsm> machine;
    int exitCode = -1;
};

}  // namespace

TEST_F(Results, AFreshTubeIsParkedShownStoredAndPrintedThenTheBumperBarEndsTheRun)
{
    start();
    // The first tick already issues the park command, so the machine is still running with the
    // rotor on its way home.
    ASSERT_EQ(tick(), FsmBase::FSM_RUNNING);
    EXPECT_EQ(motor.commands.first(), (RecordingMotor::Command{Motor::GoToPosition, 321, 5}));
    ASSERT_TRUE(tickUntil(ResultsFsm::WAIT_FOR_KEY));
    EXPECT_EQ(actuator.state.load(), OxelActuator::CAPTURED);
    // Only two drive commands go out: the park, then a disable once parked.
    EXPECT_EQ(motor.codes(), (QList<int>{Motor::GoToPosition, Motor::Disable}));
    EXPECT_TRUE(showsResults());
    // Only the results pause has been slept so far. The 1 s latch pause comes later, when the
    // bumper bar ends the run.
    EXPECT_EQ(clock.sleptMs(), ResultsFsm::RESULTS_PAUSE_MS);

    const QString record = Oxel::DATA_STORAGE_PATH + QStringLiteral("sampledata.xml");
    // The end time must parse with the record's own format and lie within a second of now.
    const QDateTime written = QDateTime::fromString(recordValue(record, QStringLiteral("endTime")), XmlData::dateTimeFormat);
    ASSERT_TRUE(written.isValid());
    EXPECT_LE(qAbs(written.secsTo(Platform::currentDateTime())), 1) << "the end time is the current one";
    // The expected 80 and 95 are the intake and exhaust readings that the rig sets in its own
    // SetUp.
    EXPECT_EQ(recordValue(record, QStringLiteral("endTempIntake")), SampleData::celsiusText(80));
    EXPECT_EQ(recordValue(record, QStringLiteral("endTempExhaust")), SampleData::celsiusText(95));
    // With no USB setting in the configuration, no copy goes to the internal USB folder.
    EXPECT_FALSE(QFile::exists(PathRoot::map(Oxel::INTERNAL_USB_PATH + QStringLiteral("sampledata.xml"))));
    const QList<QByteArray> printed = printouts(1);
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed.first().contains("42")) << "the printout holds the results";

    // Waiting: other keys and plain ticks change nothing.
    for (const e_msg msg : {NO_MSG, UP_BUTTON, ENTER_BUTTON, MOTOR_STEP})
        ASSERT_EQ(tick(msg), FsmBase::FSM_RUNNING);
    EXPECT_EQ(machine->currentState(), ResultsFsm::WAIT_FOR_KEY);
    // Ending the run sleeps the 1 s latch pause. The rig's sleep hook then reports the lid open,
    // which the next line checks.
    EXPECT_EQ(leaveWithBumperBar(), ResultsFsm::EXIT_CODE);
    EXPECT_FALSE(instrument.lid.closed());
    EXPECT_EQ(printouts().size(), 1);
}

TEST_F(Results, APrespunTubesResultsAreKeptWithTheRunButtonOrSkippedWithTheBumperBar)
{
    // A key, and whether the prespun tube's results are kept after it.
    struct Case {
        e_msg key;
        bool kept;
    };
    for (const Case c : {Case{RUN_BUTTON, true}, Case{BUMPER_BAR, false}}) {
        SCOPED_TRACE(c.key);
        // The record is deleted first so the skipped case can prove that no record was written.
        QFile::remove(PathRoot::map(Oxel::DATA_STORAGE_PATH + QStringLiteral("sampledata.xml")));
        writeImageFile(QStringLiteral("tubecheck.raw"), "tube check frame");
        // The keep case must copy the tube check frame over this earlier analysis frame. The skip
        // case must leave it untouched.
        writeImageFile(QStringLiteral("analysis.raw"), "earlier analysis frame");
        // A previously spun tube sends the machine to the ASSERT_PRESPUN question before the
        // results.
        oxel.oxel().sampleData.imgEnvironment.previouslySpun = true;
        // Baselines are taken because the printouts and slept time pile up across both loop
        // passes.
        const int printedBefore = printouts().size();
        const long long sleptBefore = clock.sleptMs();
        start();
        ASSERT_TRUE(tickUntil(ResultsFsm::ASSERT_PRESPUN));
        // The question screen is drawn one tick after the state is entered, so one more tick runs
        // before the check.
        tick();
        reference.display_RESCAN_SAMPLE();
        reference.update();
        EXPECT_TRUE(shows(reference));
        // The question waits for its answer.
        for (int i = 0; i < 5; ++i)
            tick(ESCAPE);
        ASSERT_EQ(machine->currentState(), ResultsFsm::ASSERT_PRESPUN);

        tick(c.key);
        if (c.kept) {
            // On the run button the tube check frame takes the analysis frame's place at once,
            // before any further tick.
            EXPECT_EQ(readImageFile(QStringLiteral("analysis.raw")), "tube check frame");
            ASSERT_TRUE(tickUntil(ResultsFsm::WAIT_FOR_KEY));
            EXPECT_TRUE(showsResults());
            EXPECT_TRUE(QFile::exists(PathRoot::map(Oxel::DATA_STORAGE_PATH + QStringLiteral("sampledata.xml"))));
            EXPECT_EQ(printouts(printedBefore + 1).size(), printedBefore + 1);
            EXPECT_EQ(leaveWithBumperBar(), ResultsFsm::EXIT_CODE);
        } else {
            // Up to ten ticks are allowed for the machine to finish. exitCode keeps the code from
            // the tick that returned FSM_DONE.
            int ticks = 0;
            while (tick() != FsmBase::FSM_DONE && ++ticks < 10) {
            }
            EXPECT_EQ(exitCode, ResultsFsm::EXIT_CODE);
            EXPECT_EQ(readImageFile(QStringLiteral("analysis.raw")), "earlier analysis frame");
            EXPECT_FALSE(QFile::exists(PathRoot::map(Oxel::DATA_STORAGE_PATH + QStringLiteral("sampledata.xml"))));
            EXPECT_EQ(printouts().size(), printedBefore);
            // 1000 ms is exactly the latch pause. The skipped results add no RESULTS_PAUSE_MS
            // sleep.
            EXPECT_EQ(clock.sleptMs() - sleptBefore, 1000) << "one latch pause, no results pause";
        }
        EXPECT_FALSE(instrument.lid.closed());
        // The lid is closed again so the next case starts from the same state as this one.
        ASSERT_TRUE(setLid(false));
    }
}

// The actuator's fault (417) ends the machine while it parks the rotor, before the results were
// shown: the count is stored with the validities that the normal road stores, so an error found
// after the count hides the results it spoils in the record too.
TEST_F(Results, ACountStoredBeforeAFaultHasTheValiditiesOfTheNormalRoad)
{
    struct Case {
        // An optional error set after the count, and the names that must be stored as valid.
        std::optional<OxelResultSet::errors> lateError;
        QStringList valid;
    };
    const QStringList all{"HCT", "HGB", "MCHC", "PLT", "WBC", "GRANS", "LYMPHS", "PGRANS", "PLYMPHS"};
    QStringList allButPlt = all;
    allButPlt.removeOne(QStringLiteral("PLT"));
    // With no late error all nine stay valid. EQC_FAILURE leaves none. HIGH_EXHAUST_TEMP spoils
    // only PLT. NO_GRANS_LM leaves just HCT and PLT.
    const Case cases[] = {
        {std::nullopt, all},
        {OxelResultSet::EQC_FAILURE, {}},
        {OxelResultSet::HIGH_EXHAUST_TEMP, allButPlt},
        {OxelResultSet::NO_GRANS_LM, {"HCT", "PLT"}},
    };
    const QString record = Oxel::DATA_STORAGE_PATH + QStringLiteral("sampledata.xml");
    for (const Case& c : cases) {
        // -1 marks the case with no late error in the trace.
        SCOPED_TRACE(c.lateError.value_or(OxelResultSet::errors(-1)));
        QFile::remove(PathRoot::map(record));
        countWith(c.lateError);
        // The park never completes, so the fault arrives while the machine is still in HOME,
        // before any result is shown.
        motor.completeAll = false;
        start();
        tick();
        FaultHandler::Instance()->generalFault(e_fault(417), QStringLiteral("actuator"));
        // The machine is destroyed and the faults cleared. The record read next must carry 417 as
        // its fault.
        machine.reset();
        resetFaults();
        EXPECT_EQ(recordValue(record, QStringLiteral("fault")), QStringLiteral("417"));
        const QStringList beforeFault = storedResults();
        QStringList valid;
        // Only the names whose stored validity field is "true" are collected, in record order, for
        // comparison with the case.
        for (const QString& result : beforeFault)
            if (result.section(QLatin1Char(' '), 1, 1) == QLatin1String("true"))
                valid.append(result.section(QLatin1Char(' '), 0, 0));
        EXPECT_EQ(valid.join(QLatin1Char(' ')), c.valid.join(QLatin1Char(' ')));

        // The same count then goes the normal way to the waiting state. Its whole stored result
        // list must match the one stored on the fault, value for value.
        QFile::remove(PathRoot::map(record));
        countWith(c.lateError);
        motor.completeAll = true;
        runToWaiting();
        EXPECT_EQ(beforeFault.join(QLatin1Char(',')), storedResults().join(QLatin1Char(',')))
            << "as the results machine stores the count";
        machine.reset();
        // Printouts are cleared because runToWaiting expects exactly one printout on each pass.
        printing.clear();
    }
}

TEST_F(Results, KeysWhileTheRotorIsParkedAreNotActedOn)
{
    // The park never completes, so the machine stays in HOME while the keys arrive.
    motor.completeAll = false;
    start();
    for (const e_msg msg : {RUN_BUTTON, BUMPER_BAR, ESCAPE, RUN_BUTTON, BUMPER_BAR})
        ASSERT_EQ(tick(msg), FsmBase::FSM_RUNNING);
    EXPECT_EQ(machine->currentState(), ResultsFsm::HOME);
    // With completeAll false, only GoToPosition now reports complete, and parking can finish.
    motor.completed.insert(Motor::GoToPosition);
    // Parked; the keys of the capture and disable ticks are not acted on either.
    ASSERT_TRUE(tickUntil(ResultsFsm::LCD_RESULTS, BUMPER_BAR));
    EXPECT_EQ(actuator.state.load(), OxelActuator::CAPTURED);
    EXPECT_TRUE(instrument.lid.closed());
}

TEST_F(Results, TheRunButtonPrintsAgainAndStartsTheResultScriptBeforeEveryPrintout)
{
    // The script logs its arguments; a shell would also run the command in the argument.
    const QString logFile = root.path() + QStringLiteral("/script.log");
    const QString injected = root.path() + QStringLiteral("/injected");
    QFile script(root.makeDir(QStringLiteral("/root/util")) + QStringLiteral("/rtrun.sh"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho \"$#:$1\" >> '" + logFile.toUtf8() + "'\n");
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    // The &quot; entities make "a b;touch <injected>" one quoted argument on the configured
    // command line.
    configure("<fsm.sample.rtScriptRun value=\"true\"/>\n"
              "<fsm.sample.rtScript value=\"/root/util/rtrun.sh &quot;a b;touch " + injected.toUtf8() + "&quot;\"/>\n");

    runToWaiting();
    // Three more run button presses follow the first printout. Each press must bring exactly one
    // more printout.
    for (int press = 2; press <= 4; ++press) {
        tick(RUN_BUTTON);
        ASSERT_TRUE(tickUntil(ResultsFsm::WAIT_FOR_KEY));
        EXPECT_EQ(printouts(press).size(), press);
    }
    // The expected line is one argument holding the whole text, semicolon included.
    const QString line = QStringLiteral("1:a b;touch ") + injected;
    QStringList lines;
    // The log is polled until it holds four lines or the wait bound passes.
    EXPECT_TRUE(waitUntil([&] {
        QFile log(logFile);
        lines = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                              : QStringList();
        return lines.size() >= 4;
    }, BOARD_WAIT_MS));
    EXPECT_EQ(lines, QStringList(4, line));
    // The touch inside the argument was never run as a command.
    EXPECT_FALSE(QFile::exists(injected));
}

TEST_F(Results, TheResultScriptsProgramIsAnInstrumentPathAndItsArgumentsAreNeverForAShell)
{
    struct Case {
        QString commandLine;
        QStringList command;
    };
    // The default script resolves to its path under the test root.
    const QString mapped = PathRoot::map(ResultsFsm::DEFAULT_SCRIPT);
    // If the root mapped to "/", the first case would match even with no mapping at all.
    ASSERT_NE(mapped, ResultsFsm::DEFAULT_SCRIPT) << "the test root must differ from /";
    // A bare name is searched on the instrument's PATH under the root: "rtrun.sh" is there,
    // "touch" (on the host's PATH) is not.
    const QString onPath = root.makeDir(QStringLiteral("/usr/bin")) + QStringLiteral("/rtrun.sh");
    QFile program(onPath);
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
    const QByteArray hostPath = qgetenv("PATH");
    // PATH is set to the instrument's entries for the cases, and the host's PATH is restored after
    // them. The relative "util" entry is not used to find a program.
    qputenv("PATH", "util:/usr/bin:/bin");
    // Quoted words stay one argument, and "$(reboot);x" arrives as plain text. A program not
    // found, or given as a relative path, yields an empty program while its arguments are kept.
    // Empty or blank input yields an empty list.
    const Case cases[] = {
        {ResultsFsm::DEFAULT_SCRIPT, {mapped}},
        {QStringLiteral("/root/util/rtrun.sh -v \"two words\""), {mapped, QStringLiteral("-v"), QStringLiteral("two words")}},
        {QStringLiteral("rtrun.sh $(reboot);x"), {onPath, QStringLiteral("$(reboot);x")}},
        {QStringLiteral("touch /tmp/x"), {QString(), QStringLiteral("/tmp/x")}},
        // ".." stops at the root, as at the board's "/": the program is the root's, never the host's.
        {QStringLiteral("/../../../../../../tmp/x/probe ../y"), {root.path() + QStringLiteral("/tmp/x/probe"), QStringLiteral("../y")}},
        {QStringLiteral("/root/util/../../../rtrun.sh"), {root.path() + QStringLiteral("/rtrun.sh")}},
        // A relative path would run a program of this PC from the working directory.
        {QStringLiteral("util/rtrun.sh"), {QString()}},
        {QStringLiteral("./rtrun.sh -v"), {QString(), QStringLiteral("-v")}},
        {QString(), {}},
        {QStringLiteral("   "), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResultsFsm::scriptCommand(c.commandLine), c.command) << c.commandLine.toStdString();
    qputenv("PATH", hostPath);
}

TEST_F(Results, TheRecordGoesToTheConfiguredUsbCopiesAndAlwaysToTheDataFolder)
{
    struct Case {
        QByteArray config;
        bool internal;
        bool external;
    };
    // Both USB folders exist, so a missing copy can only come from the configuration.
    root.makeDir(Oxel::INTERNAL_USB_PATH);
    root.makeDir(Oxel::EXTERNAL_USB_PATH);
    const Case cases[] = {
        {"", false, false},
        {"<xml.usb.internal value=\"true\"/>\n", true, false},
        {"<xml.usb.external value=\"true\"/>\n", false, true},
        {"<xml.usb.internal value=\"true\"/>\n<xml.usb.external value=\"true\"/>\n", true, true},
    };
    const QString name = QStringLiteral("sampledata.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config.toStdString());
        // All three files are removed before each case, so nothing left over from an earlier case
        // can satisfy the checks.
        for (const QString& dir : {Oxel::INTERNAL_USB_PATH, Oxel::EXTERNAL_USB_PATH, Oxel::DATA_STORAGE_PATH})
            QFile::remove(PathRoot::map(dir + name));
        configure(c.config);
        runToWaiting();
        QFile data(PathRoot::map(Oxel::DATA_STORAGE_PATH + name));
        ASSERT_TRUE(data.open(QIODevice::ReadOnly));
        const QByteArray written = data.readAll();
        EXPECT_TRUE(written.contains("<sampledata>"));
        // Each copy must exist exactly when its setting is true. When it exists, it must match the
        // data folder's record byte for byte.
        for (const auto& [dir, wanted] : {std::pair{Oxel::INTERNAL_USB_PATH, c.internal}, std::pair{Oxel::EXTERNAL_USB_PATH, c.external}}) {
            QFile copy(PathRoot::map(dir + name));
            EXPECT_EQ(copy.exists(), wanted) << dir.toStdString();
            if (wanted && copy.open(QIODevice::ReadOnly)) {
                EXPECT_EQ(copy.readAll(), written) << dir.toStdString();
            }
        }
        // Printouts are cleared because runToWaiting expects exactly one printout per case.
        printing.clear();
    }
}

TEST_F(Results, WithPrintingTurnedOffTheResultsStayOnTheScreenWithoutAPrintout)
{
    // With printouts turned off, the machine still reaches WAIT_FOR_KEY and keeps the results on
    // screen.
    configure("<printer.enableCbc value=\"false\"/>\n");
    start();
    ASSERT_TRUE(tickUntil(ResultsFsm::WAIT_FOR_KEY));
    EXPECT_TRUE(showsResults());
    EXPECT_TRUE(printouts().isEmpty());
}

TEST_F(Results, EscapeHandsTheKeysToTheMenusAndTheResultsComeBackWhenTheyAreLeft)
{
    OxelKeys keys;
    OxelMenu host;
    // e_msg is registered as a Qt metatype so it can be carried by queued signal connections.
    qRegisterMetaType<e_msg>("e_msg");
    oxel.oxel().keys = &keys;
    oxel.oxel().menu = &host;
    host.initialize(&lcd, &oxel.oxel().sampleData);
    // The held pointer deletes the main menu when the test ends.
    std::unique_ptr<MenuBase> mainMenu(host.currentMenu());

    runToWaiting();
    tick(ESCAPE);
    // The tick after ESCAPE puts the machine in RESULTS_MENU.
    tick();
    EXPECT_EQ(machine->currentState(), ResultsFsm::RESULTS_MENU);
    EXPECT_FALSE(showsResults()) << "the menus replace the results";
    // Keys go to the menus, not to the results machine.
    for (const e_msg msg : {BUMPER_BAR, RUN_BUTTON, ESCAPE})
        tick(msg);
    EXPECT_EQ(machine->currentState(), ResultsFsm::RESULTS_MENU);
    EXPECT_EQ(printouts().size(), 1);
    const long long sleptBefore = clock.sleptMs();
    // MENU_EXIT brings the machine back to WAIT_FOR_KEY. It redraws the results and sleeps the
    // results pause once more.
    tick(MENU_EXIT);
    EXPECT_EQ(machine->currentState(), ResultsFsm::WAIT_FOR_KEY);
    EXPECT_TRUE(showsResults());
    EXPECT_EQ(clock.sleptMs() - sleptBefore, ResultsFsm::RESULTS_PAUSE_MS);
    EXPECT_EQ(leaveWithBumperBar(), ResultsFsm::EXIT_CODE);
    // The machine is destroyed before the menu and keys pointers are cleared and the local objects
    // go out of scope.
    machine.reset();
    oxel.oxel().menu = nullptr;
    oxel.oxel().keys = nullptr;
}
