// The instrument's state that the front panel shows beside the LCD, as one JSON object.
#include "panel/PanelStatus.h"

#include "SimInstrument.h"
#include "boards/SimMotionChip.h"
#include "panel/PanelCamera.h"
#include "panel/PanelSources.h"
#include "scene/RotorScene.h"

#include <QDateTime>
#include <QJsonArray>

#include <cmath>

namespace {

// Each reading becomes a JSON number, kept in the order readings() gives them.
QJsonArray readings(const SimTemperatures& temperatures)
{
    QJsonArray values;
    for (uint16_t reading : temperatures.readings())
        values.append(int(reading));
    return values;
}

QString viewName(RotorScene::View view)
{
    switch (view) {
    case RotorScene::View::Tube:
        return QStringLiteral("tube");
    case RotorScene::View::Label:
        return QStringLiteral("label");
    // Neither breaks out of the switch, so it and any value outside the three cases come back as
    // "neither window".
    case RotorScene::View::Neither:
        break;
    }
    return QStringLiteral("neither window");
}

}  // namespace

namespace PanelStatus {

QJsonObject collect(const PanelSources& sources)
{
    SimInstrument& instrument = sources.instrument;
    QJsonObject status;
    status[QStringLiteral("lidClosed")] = instrument.lid.closed();
    status[QStringLiteral("latchSticks")] = instrument.lid.latchSticks();
    {
        // The tube text, the label pose and the view are read under one hold of the scene lock, so
        // they agree with each other. The lock is released at the end of this block, before the
        // instrument's other parts are read.
        std::lock_guard locker(sources.sceneLock);
        status[QStringLiteral("tube")] = sources.scene.tubeText();
        const LabelPose label = sources.scene.labelPose();
        const RotorScene::View view = sources.scene.view();
        // The label's pose is what the camera sees of it, so only while it faces the label.
        if (!label.present)
            status[QStringLiteral("label")] = QStringLiteral("absent");
        else if (view == RotorScene::View::Label)
            status[QStringLiteral("label")] = QStringLiteral("present, tilt %1°, shift %2 mm")
                                                  .arg(label.tiltDegrees, 0, 'f', 1)
                                                  .arg(label.shiftMm, 0, 'f', 2);
        else
            status[QStringLiteral("label")] = QStringLiteral("present");
        status[QStringLiteral("view")] = viewName(view);
    }
    // The motor is optional; without one the object has no "motorPosition" key at all.
    if (instrument.motor)
        status[QStringLiteral("motorPosition")] = instrument.motor->rotorDrive.position();
    // The motion chip is null when the simulator runs none, and both chip keys are then left out.
    if (sources.motionChip) {
        status[QStringLiteral("chipPosition")] = int(sources.motionChip->position());
        status[QStringLiteral("chipRpm")] = int(std::lround(sources.motionChip->rpm()));
    }
    status[QStringLiteral("ioTemperatures")] = readings(instrument.ioTemperatures);
    if (instrument.motorTemperatures)
        status[QStringLiteral("motorTemperatures")] = readings(*instrument.motorTemperatures);
    // The run count is the EEPROM's first two bytes, low byte first: bytes 0x2C and 0x01 give
    // 0x012C, 300. When fewer than two bytes come back, the key is left out.
    const QByteArray count = instrument.eeprom.contents(0, 2);
    if (count.size() == 2)
        status[QStringLiteral("runCount")] = int(uchar(count[0]) | uchar(count[1]) << 8);
    // With no frame saved yet, the "cameraFrame" key is left out. Otherwise it holds the file name
    // and its save time to the millisecond.
    const QFileInfo frame = PanelCamera::newestFrame(sources.cameraFolder);
    if (frame.exists())
        status[QStringLiteral("cameraFrame")] = QStringLiteral("%1, %2").arg(frame.fileName(), frame.lastModified().toString(QStringLiteral("HH:mm:ss.zzz")));
    return status;
}

}  // namespace PanelStatus
