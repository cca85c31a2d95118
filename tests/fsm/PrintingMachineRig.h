// The machine rig with the rotor actuator on the board, the results printout on the board's
// internal printer, the temperature readings and a configuration written for each test.
#pragma once

#include "BoardPrinting.h"
#include "MachineRig.h"

#include "SimTime.h"
#include "machine/OxelTempSense.h"

#include <QDomDocument>
#include <QFile>
#include <QList>

class PrintingMachineRig : public MachineRig {
protected:
    void SetUp() override
    {
        MachineRig::SetUp();
        // The actuator's moves take a moment of real time.
        previousScale = SimTime::scale();
        SimTime::setScale(1000);
        configure();
        // The actuator follows the board's status replies.
        actuator.init(&config);
        ASSERT_TRUE(waitUntil([&] { return instrument.actuator.releasePosition() == 650; }, BOARD_WAIT_MS));
        printing.start(instrument.io, io.link.get(), clock, prefs, lang);
        tempSense.intake = 80;
        tempSense.exhaust = 95;
        Oxel& o = oxel.oxel();
        o.printer = &printing.composer;
        o.tempSense = &tempSense;
        o.sampleData.config = &config;
        o.sampleData.initialize();
        // The 1 s pause after the latch fires lets the popped lid report itself open; the results'
        // pauses pass no real time.
        clock.onSleep = [this](std::chrono::milliseconds pause) {
            if (pause == std::chrono::milliseconds(1000) && !instrument.lid.latchSticks())
                lidReads(1);
        };
    }
    void TearDown() override
    {
        // Nothing reaches the drivers from here on.
        io.port.reader.stop();
        BoardPrinting::reset();
        config.clean();
        Config::configFileList = nullptr;
        SimTime::setScale(previousScale);
        MachineRig::TearDown();
    }

    // The configuration is exactly these elements.
    void configure(const QByteArray& elements = QByteArray())
    {
        config.clean();
        Config::dirty = 0;
        ASSERT_TRUE(root.writeConfiguration(elements));
        config.init(Oxel::configFileList);
        prefs.init(&config);
    }
    QList<QByteArray> printouts(int atLeast = 0) { return printing.printouts(atLeast); }
    // The value of the first element `tag` of the record file `instrumentPath`; null when the
    // file or the element is missing.
    QString recordValue(const QString& instrumentPath, const QString& tag) const
    {
        QFile file(PathRoot::map(instrumentPath));
        QDomDocument doc;
        if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file))
            return QString();
        const QDomElement element = doc.elementsByTagName(tag).item(0).toElement();
        return element.isNull() ? QString() : element.attribute(QStringLiteral("value"));
    }

    OxelTempSense tempSense{QStringLiteral("temps")};
    BoardPrinting printing;
    double previousScale = 1;
};
