// The composer's own drivers, as the program makes them: once, on the I/O board's link.
#include "printer/ComposerRig.h"

#include "machine/devices/DeviceFixture.h"
#include "machine/link/LinkFixture.h"

#include "boards/SimIoBoard.h"
#include "printer/OxelInternalPrinter.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

// The drivers live for the whole program, so this is the one test that makes them: a second
// test in the same process would find them made on this test's link.
TEST(ComposerDrivers, TheFirstInitMakesBothDriversOnceForTheProgram)
{
    LogCapture log;
    ComposerRig rig;
    SimIoBoard board;
    ProgramLink program{QStringLiteral("sio")};
    ASSERT_TRUE(program.connected);
    OxelPrinter composer;
    composer.link = program.link.get();
    OxelPrinter::initialized = false;
    Printer::state = Printer::PRINTING;

    composer.init(&rig.prefs, &rig.lang, QStringLiteral("HIGH"));
    EXPECT_TRUE(OxelPrinter::initialized);
    EXPECT_EQ(composer.prefs, &rig.prefs);
    EXPECT_EQ(composer.lang, &rig.lang);
    auto* internal = dynamic_cast<OxelInternalPrinter*>(OxelPrinter::intPrinter);
    ASSERT_NE(internal, nullptr);
    EXPECT_EQ(internal->link, program.link.get());
    EXPECT_EQ(internal->preferences, &rig.prefs);
    EXPECT_EQ(internal->density, QStringLiteral("HIGH"));
    // Initialised on the board: the printer was reset.
    EXPECT_TRUE(waitUntil([&] { return board.printer().resets() == 1; }, 10000));
    auto* external = dynamic_cast<ExternalPrinter*>(OxelPrinter::extPrinter);
    ASSERT_NE(external, nullptr);
    EXPECT_EQ(external->path, PathRoot::map(ExternalPrinter::DEVICE_PATH));
    EXPECT_EQ(Printer::state, Printer::IDLE) << "the external driver found its node";
    EXPECT_EQ(OxelPrinter::printer, nullptr);
    EXPECT_EQ(OxelPrinter::e_current_printer, OxelPrinter::START);

    // Later inits keep the drivers: at once, and after a re-initialisation as a first init again.
    OxelPreferences otherPrefs{QStringLiteral("other")};
    composer.init(&otherPrefs, &rig.lang, QStringLiteral("LOW"));
    EXPECT_EQ(composer.prefs, &otherPrefs);
    OxelPrinter::printer = internal;
    composer.reInitialize();
    EXPECT_FALSE(OxelPrinter::initialized);
    composer.init(&rig.prefs, &rig.lang, QStringLiteral("LOW"));
    EXPECT_TRUE(OxelPrinter::initialized);
    EXPECT_EQ(OxelPrinter::intPrinter, internal);
    EXPECT_EQ(OxelPrinter::extPrinter, external);
    EXPECT_EQ(internal->density, QStringLiteral("HIGH"));
    EXPECT_EQ(OxelPrinter::printer, nullptr);
}
