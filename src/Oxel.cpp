// The machine singleton: program-wide constants and the objects the machines reach through it.
#include "Oxel.h"

#include "ifinder/PlanePool.h"
#include "machine/config/Config.h"

const QString Oxel::NAND_PATH = QStringLiteral("/");
const QString Oxel::INTERNAL_USB_PATH = QStringLiteral("/mnt/storage/");
const QString Oxel::EXTERNAL_USB_PATH = QStringLiteral("/mnt/usbstick/");
const QString Oxel::IMAGE_STORAGE_PATH = Oxel::NAND_PATH + QStringLiteral("root/data/");
const QString Oxel::DATA_STORAGE_PATH = Oxel::NAND_PATH + QStringLiteral("root/data/");
const QString Oxel::CONFIG_PATH = Oxel::NAND_PATH + QStringLiteral("root/config/");
const QString Oxel::LOG_FILE_PATH = Oxel::INTERNAL_USB_PATH;
const QString Oxel::IO_BOARD_MIN_SW_VERSION = QStringLiteral("0.09");
const QString Oxel::IO_BOARD_NEW_INTERFACE_SW_VERSION = QStringLiteral("1.10");
const QString Oxel::MOTOR_BOARD_MIN_SW_VERSION = QStringLiteral("0.10");
ConfigSource* const* const Oxel::configFileList = Config::programSources();

Oxel* Oxel::m_pInstance = nullptr;

Oxel* Oxel::Instance()
{
    return m_pInstance;
}

Oxel::Oxel(Config* config_)
    : config(config_), sampleData(DATA_STORAGE_PATH), postData(DATA_STORAGE_PATH),
      planePool(std::make_shared<Img::PlanePool>())
{
    setObjectName(QStringLiteral("Oxel"));
}
