// Small helpers shared by the board, camera and printer code and the file names the program makes.
#include "Tools.h"

#include "Log.h"

#include <QElapsedTimer>

#include <algorithm>

// Spins on the elapsed-time check without yielding, so the calling thread's event loop and any
// other work on it stall for the whole wait.
void millisleep(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
    }
}

QString binToHexStr(const void* data, short length)
{
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(QStringLiteral("len = %1").arg(length)));
    static const char digits[] = "0123456789abcdef";
    QString text;
    // A zero or negative length gives an empty string; each byte adds three characters, which the
    // reserve covers.
    if (length > 0) {
        text.reserve(length * 3);
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (short i = 0; i < length; ++i) {
            text += QLatin1Char(' ');
            text += QLatin1Char(digits[bytes[i] >> 4]);
            text += QLatin1Char(digits[bytes[i] & 0x0f]);
        }
    }
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(text));
    return text;
}

namespace Tools {

QString safeFileName(const QString& text)
{
    QString safe;
    safe.reserve(std::min<qsizetype>(text.size(), MAX_FILE_NAME_PART));
    // Iterating code points rather than UTF-16 units turns a character outside the basic plane
    // into one '_' instead of two; "AB 12/é" gives "AB_12__".
    for (const char32_t c : text.toUcs4()) {
        // Checked before appending, so the result stops at exactly MAX_FILE_NAME_PART characters.
        if (safe.size() == MAX_FILE_NAME_PART)
            break;
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        safe += kept ? QChar(char16_t(c)) : QLatin1Char('_');
    }
    return safe;
}

}  // namespace Tools
