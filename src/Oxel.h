// The machine singleton: program-wide constants and the objects the machines reach through it.
#pragma once

#include <QObject>
#include <QString>

class Config;
class ConfigSource;

// The one machine object. Paths are the instrument's own; users place them under the path root
// with PathRoot::map when they open a file.
class Oxel : public QObject {
    Q_OBJECT
public:
    static const QString NAND_PATH;
    static const QString INTERNAL_USB_PATH;
    static const QString EXTERNAL_USB_PATH;
    static const QString IMAGE_STORAGE_PATH;
    static const QString DATA_STORAGE_PATH;
    static const QString CONFIG_PATH;
    static const QString LOG_FILE_PATH;
    static const QString IO_BOARD_MIN_SW_VERSION;
    // From this I/O board software on, keys arrive as key id and state (packet 961).
    static const QString IO_BOARD_NEW_INTERFACE_SW_VERSION;
    static const QString MOTOR_BOARD_MIN_SW_VERSION;
    // The configuration files in the order they are tried, ending with null.
    static ConfigSource* const* const configFileList;

    // Image scale in pixels per millimetre when "camera.tube.ppm" is absent.
    static constexpr int DEFAULT_PPM = 44;
    // Hold time in seconds given with the rotor's go-to-home-position command.
    static constexpr int DEFAULT_HOME_HOLD_TIME = 5;
    // Least free memory in kB.
    static constexpr int MIN_FREE_DRAM_MEM = 1000;
    // Least free space in kB of the three storage locations.
    static constexpr int MIN_FREE_INT_USB_SPACE = 2800;
    static constexpr int MIN_FREE_EXT_USB_SPACE = 2800;
    static constexpr int MIN_FREE_NAND_SPACE = 2800;
    // Board ids as the boards report them; the links of these boards carry the same ids.
    static constexpr int ioBoardId = 4;
    static constexpr int juxMotorBoardId = 5;

    // The one instance; null while none has been made.
    static Oxel* Instance();

    // The application configuration.
    Config* config = nullptr;

private:
    // An instance holding `config` and nothing else, for tests that need the singleton's
    // configuration without the instrument's start-up.
    explicit Oxel(Config* config);
    friend class OxelTestInstance;

    static Oxel* m_pInstance;
};
