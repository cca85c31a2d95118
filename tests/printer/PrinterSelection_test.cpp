// Which printer the composer selects: the cycle over the enabled printers and the held printer.
#include "printer/ComposerRig.h"

#include "oxeldata/SampleData.h"
#include "support/FaultLog.h"
#include "support/LogCapture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// One expected outcome of a selectPrinter call: the value it returns, the driver it leaves in
// OxelPrinter::printer and the cycle position it leaves in OxelPrinter::e_current_printer.
struct Step {
    bool result;
    Printer* selected;  // the driver selected after the step
    int position;       // e_current_printer after the step
};

class PrinterSelection : public ::testing::Test {
protected:
    Printer* internal() { return &rig.internal; }
    Printer* external() { return &rig.external; }

    // Calls selectPrinter once per step, in order, and checks all three outcomes after each call.
    // Each call starts from the state the previous one left, so a vector describes one sequence of
    // calls and not separate cases.
    void expectSteps(const std::vector<Step>& steps)
    {
        for (size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rig.composer.selectPrinter(), steps[i].result);
            EXPECT_EQ(OxelPrinter::printer, steps[i].selected);
            EXPECT_EQ(OxelPrinter::e_current_printer, steps[i].position);
        }
    }

    LogCapture log;
    ComposerRig rig;
};

}  // namespace

TEST_F(PrinterSelection, WithoutAHeldPrinterSelectionsWalkTheEnabledPrinters)
{
    struct Case {
        bool internalEnabled, externalEnabled;
        std::vector<Step> steps;
    };
    Printer* in = internal();
    Printer* ex = external();
    // Traced for both printers enabled: the first call selects the internal driver at position 2,
    // the second the external one at 3, the third returns false and moves to 1 with the external
    // driver still selected, and the fourth starts the cycle again. With neither printer enabled,
    // every call returns false and nothing is selected.
    const Case cases[] = {
        {true, true, {{true, in, 2}, {true, ex, 3}, {false, ex, 1}, {true, in, 2}}},
        {false, true, {{true, ex, 3}, {false, ex, 1}, {true, ex, 3}}},
        {true, false, {{true, in, 2}, {false, in, 1}, {true, in, 2}}},
        {false, false, {{false, nullptr, 1}, {false, nullptr, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "internal " << c.internalEnabled << ", external " << c.externalEnabled);
        // init runs again for each case so that its steps start from a fresh cycle. The enable
        // flags are set only after init, so the cases expect selectPrinter to read them at each
        // call.
        rig.composer.init(&rig.prefs, &rig.lang, in, ex);
        rig.prefs.intPrinterEnable = c.internalEnabled;
        rig.prefs.extPrinterEnable = c.externalEnabled;
        expectSteps(c.steps);
        // Walking the cycle never holds a printer.
        EXPECT_EQ(rig.composer.holdPrinter, 0);
    }
    // Checked once after all cases: at least one return to the start of the cycle must have logged
    // this text.
    EXPECT_TRUE(log.contains(QStringLiteral("AT THE LAST PRINTER")));
}

TEST_F(PrinterSelection, AHeldPrinterIsTakenEveryTimeAndADisabledOneEndsTheSelection)
{
    struct Case {
        OxelPrinter::e_printer held;
        bool internalEnabled, externalEnabled;
        bool result;
        Printer* selected;
    };
    const Case cases[] = {
        {OxelPrinter::INTERNAL, true, true, true, internal()},
        {OxelPrinter::EXTERNAL, true, true, true, external()},
        // A held printer that is disabled: false at once, nothing newly selected.
        {OxelPrinter::INTERNAL, false, true, false, nullptr},
        {OxelPrinter::EXTERNAL, true, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "held " << int(c.held));
        rig.composer.init(&rig.prefs, &rig.lang, internal(), external());
        rig.prefs.intPrinterEnable = c.internalEnabled;
        rig.prefs.extPrinterEnable = c.externalEnabled;
        // Holds c.held before any selection. The loop below calls selectPrinter three times to
        // show that the hold persists and the cycle does not move on; the position stays the held
        // printer's value even when the call returns false.
        rig.composer.setPrinter(c.held);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(rig.composer.selectPrinter(), c.result);
            EXPECT_EQ(OxelPrinter::printer, c.selected);
            EXPECT_EQ(OxelPrinter::e_current_printer, int(c.held));
        }
    }
}

TEST_F(PrinterSelection, OnlyTheTwoPrintersCanBeHeld)
{
    // Holds EXTERNAL first, so that each rejected value below can be seen leaving that hold
    // unchanged.
    rig.composer.setPrinter(OxelPrinter::EXTERNAL);
    // START and PAST_LAST are not printers. Each of these calls must keep EXTERNAL held and log
    // fault 800, which gives two faults in all.
    for (const OxelPrinter::e_printer p : {OxelPrinter::START, OxelPrinter::PAST_LAST}) {
        rig.composer.setPrinter(p);
        EXPECT_EQ(rig.composer.holdPrinter, OxelPrinter::EXTERNAL);
    }
    const auto faults = loggedFaults(log);
    ASSERT_EQ(faults.size(), 2);
    for (const auto& fault : faults) {
        EXPECT_EQ(fault.first, 800);
        EXPECT_TRUE(fault.second.startsWith(QStringLiteral("holdPrinter = 3| "))) << fault.second.toStdString();
        EXPECT_TRUE(fault.second.contains(QStringLiteral("OxelPrinter.cpp:setPrinter")));
    }
}

TEST_F(PrinterSelection, InternalOnlyPrintoutsHoldTheInternalPrinterWhenItIsEnabled)
{
    rig.prefs.extPrinterEnable = true;
    rig.prefs.intPrinterEnable = false;
    // With the internal printer disabled, the check returns false, holds nothing, selects nothing
    // and sends the printer no bytes.
    EXPECT_FALSE(rig.composer.internalPrinterIsValid());
    EXPECT_EQ(rig.composer.holdPrinter, 0);
    EXPECT_EQ(OxelPrinter::printer, nullptr);
    EXPECT_TRUE(rig.internal.bytes.isEmpty());

    // Once the internal printer is enabled, the same check returns true, holds INTERNAL and sends
    // the printer a six-byte sequence.
    rig.prefs.intPrinterEnable = true;
    EXPECT_TRUE(rig.composer.internalPrinterIsValid());
    EXPECT_EQ(rig.composer.holdPrinter, OxelPrinter::INTERNAL);
    EXPECT_EQ(rig.internal.bytes, rawBytes({0x1B, 0x21, 0x01, 0x1B, 0x7B, 0x00}));
    // From now on a selection for either printer takes the internal one.
    EXPECT_TRUE(rig.composer.selectPrinter());
    EXPECT_EQ(OxelPrinter::printer, internal());
}

TEST_F(PrinterSelection, AnExternalPrinterWithoutItsNodeIsSelectedButNotSetUp)
{
    // Removes the mapped device node first. The printout then still selects the external driver
    // but leaves the state OFFLINE, and it does not create the node.
    QFile::remove(PathRoot::map(QStringLiteral("/dev/lp0")));
    rig.prefs.intPrinterEnable = false;
    rig.prefs.extPrinterEnable = true;
    SampleData sample(QStringLiteral("/root/data/"));
    rig.composer.printResults(sample);
    EXPECT_EQ(OxelPrinter::printer, external());
    EXPECT_EQ(Printer::state, Printer::OFFLINE);
    EXPECT_FALSE(QFile::exists(PathRoot::map(QStringLiteral("/dev/lp0"))));
}
