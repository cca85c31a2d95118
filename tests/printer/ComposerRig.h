// The printout composer on a capturing internal driver and the real external driver, whose
// device node is a plain file under a fresh path root, with English texts and a fixed clock.
#pragma once

#include "HexBytesPrinter.h"

#include "machine/FaultHandler.h"
#include "machine/LanguageHandler.h"
#include "machine/OxelPreferences.h"
#include "machine/config/Config.h"
#include "platform/PathRoot.h"
#include "platform/Platform.h"
#include "platform/SystemClock.h"
#include "printer/ExternalPrinter.h"
#include "printer/OxelPrinter.h"
#include "printer/Printer.h"
#include "printout/CapturingInternalPrinter.h"
#include "support/FakeMachineClock.h"
#include "support/PlatformClockReset.h"
#include "support/ScopedRoot.h"

#include <QByteArray>
#include <QFile>

#include <initializer_list>


inline QByteArray rawBytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

class ComposerRig {
public:
    // 2010-05-05 13:07:09 UTC.
    static constexpr time_t PRINT_TIME = 1273064829;

    // `configuration`: elements of the configuration file (for example the "errors" key).
    explicit ComposerRig(const QByteArray& configuration = QByteArray())
    {
        FaultHandler::Instance()->clear_fault();
        Config().clean();
        Config::dirty = 0;
        Config::configFileList = nullptr;
        QFile file(root.makeDir(QStringLiteral("/root/config")) + QStringLiteral("/configout.xml"));
        file.open(QIODevice::WriteOnly);
        file.write("<config>\n" + configuration + "</config>\n");
        file.close();
        Config().init(Config::programSources());
        prefs.init(&config);
        lang.init(&prefs);
        QFile node(root.makeDir(QStringLiteral("/dev")) + QStringLiteral("/lp0"));
        node.open(QIODevice::WriteOnly);
        node.close();
        external.initialize();
        Platform::systemClock().set(PRINT_TIME);
        Printer::state = Printer::IDLE;
        OxelPrinter::serialNumber = QStringLiteral("1234567890123");
        composer.init(&prefs, &lang, &internal, &external);
    }
    ~ComposerRig()
    {
        OxelPrinter::initialized = false;
        OxelPrinter::printer = OxelPrinter::intPrinter = OxelPrinter::extPrinter = nullptr;
        Config().clean();
        Config::configFileList = nullptr;
        FaultHandler::Instance()->clear_fault();
    }

    // What reached the external printer's node (the whole printout once it has ended).
    QByteArray externalBytes() const
    {
        QFile file(PathRoot::map(QStringLiteral("/dev/lp0")));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
    // Empties both printers' records.
    void clear()
    {
        internal.bytes.clear();
        QFile(PathRoot::map(QStringLiteral("/dev/lp0"))).resize(0);
    }

    FakeMachineClock machineClock;
    PlatformClockReset clockReset;
    ScopedRoot root;
    Config config;
    OxelPreferences prefs{QStringLiteral("prefs")};
    LanguageHandler lang;
    CapturingInternalPrinter internal;
    ExternalPrinter external;
    OxelPrinter composer;
};
