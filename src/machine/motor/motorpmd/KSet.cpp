// One set of position-loop coefficients for the motion chip.
#include "machine/motor/motorpmd/KSet.h"

#include "Log.h"

#include <QStringList>

QString KSet::toString() const
{
    // Zero-padded hexadecimal: four digits for the 16-bit words and eight for ilimit.
    const auto hex = [](unsigned value, int width) { return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')); };
    return QStringLiteral("kp/kd/ki/kout/kvff/kaff/ilimit/bias: %1/%2/%3/%4/%5/%6/%7/%8")
        .arg(hex(kp, 4), hex(kd, 4), hex(ki, 4), hex(kout, 4), hex(kvff, 4), hex(kaff, 4), hex(ilimit, 8),
             QStringLiteral("%1").arg(int(bias), 4, 16, QLatin1Char('0')));
}

bool KSet::fromString(const char* name, const QString& text)
{
    // Empty parts are kept so that a missing value fails its conversion instead of shifting later
    // values into the wrong fields; exactly eight parts are required.
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    bool ok = parts.size() == 8;
    uint16_t words[6] = {};
    uint32_t limit = 0;
    int16_t newBias = 0;
    // Base 0 lets each part choose decimal, 0x hexadecimal or leading-zero octal; an out-of-range
    // value such as 0x10000 for a 16-bit word fails.
    for (int i = 0; ok && i < 6; ++i)
        words[i] = parts[i].trimmed().toUShort(&ok, 0);
    if (ok)
        limit = parts[6].trimmed().toUInt(&ok, 0);
    if (ok)
        newBias = parts[7].trimmed().toShort(&ok, 0);
    if (!ok) {
        DPRINTF(LogLevel::WARN, ": FAILED to parse KSet %s from string: %s\n", name, CSTR(text));
        return false;
    }
    kp = words[0];
    kd = words[1];
    ki = words[2];
    kout = words[3];
    kvff = words[4];
    kaff = words[5];
    ilimit = limit;
    bias = newBias;
    return true;
}
