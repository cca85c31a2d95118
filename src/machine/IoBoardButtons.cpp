// The choice of the I/O board's key device by the board's software version.
#include "machine/IoBoardButtons.h"

#include "Oxel.h"
#include "machine/OxelButtonsIO.h"
#include "machine/OxelButtonsMotor.h"

OxelButtons* createIoBoardButtons(const QString& versionText)
{
    const QString name = QStringLiteral("IObutt");
    if (versionText.toFloat() < Oxel::IO_BOARD_NEW_INTERFACE_SW_VERSION.toFloat())
        return new OxelButtonsIO(name);
    return new OxelButtonsMotor(name);
}
