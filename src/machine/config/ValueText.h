// The text forms of setting values shared by both configuration stores.
#pragma once

#include <QString>

namespace ValueText {

// Converts C-style integer text: 0x or 0X hexadecimal, any other leading 0 octal, else decimal,
// with an optional sign and surrounding blanks. False when the text is not such a number or
// does not fit an int.
bool parseInteger(const QString& text, int& value);

// A setting's truth: its text begins with T or t.
inline bool isTrue(const QString& text) { return text.startsWith(QLatin1Char('T'), Qt::CaseInsensitive); }

inline QString fromInteger(int value) { return QString::number(value); }
// Six significant digits, fixed or exponent form, whichever is shorter.
inline QString fromDouble(double value) { return QString::number(value, 'g', 6); }
inline QString fromBoolean(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace ValueText
