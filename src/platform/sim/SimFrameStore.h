// The camera's frame store on the simulated SPI bus: the rows of the scene in the rotor.
#pragma once

#include "platform/sim/SimSpiDevice.h"

#include <QString>

#include <optional>
#include <vector>

// Serves sensor rows as the frame store does: a 2-byte row number (high byte first) selects a
// row, then reads return its 2592 pixel words, high byte first, each (number of 1 bits << 12) |
// 12-bit value. The pixels come from the scene file under the path root, read again at every
// open, so a new scene shows at the next acquisition; pixels outside the scene, or all of them
// when there is no scene file, read as the background value. The switches make the open, one
// setting or the close fail, cut one read of a row short, or spoil the check nibble of one pixel.
class SimFrameStore : public SimSpiDevice {
public:
    static constexpr int ROW_LENGTH = 2592;
    static constexpr quint16 BACKGROUND = 64;
    // Where the simulator publishes the scene: a raw image file whose first row and column
    // place it on the sensor.
    static QString sceneFile() { return QStringLiteral("/sim/scene.raw"); }

    struct Faults {
        bool openFails = false;
        std::optional<SpiDev::Setting> settingFails;
        // The fifth read of this sensor row delivers one pixel less than asked.
        int shortReadRow = -1;
        // The pixel at this sensor row and column carries a wrong check nibble.
        int badNibbleRow = -1;
        int badNibbleCol = -1;
        bool closeFails = false;
    };

    // The pixel word of a 12-bit value.
    static quint16 pixelWord(quint16 value);

    bool open() override;
    bool configure(SpiDev::Setting setting, quint32 value) override;
    qint64 write(const quint8* data, qint64 length) override;
    qint64 read(quint8* data, qint64 length) override;
    bool close() override;

    Faults faults;
    int opens = 0;
    int closes = 0;

private:
    void loadScene();
    quint16 pixel(int row, int col) const;
    void selectRow(int row);

    std::vector<quint16> m_scene;
    int m_sceneRows = 0;
    int m_sceneCols = 0;
    int m_sceneFirstRow = 0;
    int m_sceneFirstCol = 0;
    // The selected row as it goes over the wire, and how far it has been read.
    std::vector<quint8> m_rowBytes;
    qsizetype m_rowPosition = 0;
    int m_row = -1;
    int m_readsInRow = 0;
};
