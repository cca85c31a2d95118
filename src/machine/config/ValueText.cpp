// The C-style integer conversion of setting texts.
#include "machine/config/ValueText.h"

#include <limits>

namespace {

// Gives a digit's value in any base up to 16, in either case, or -1 for any other character; the
// caller rejects digits at or above the base, so "8" fails in octal.
int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

}  // namespace

bool ValueText::parseInteger(const QString& text, int& value)
{
    QStringView digits = QStringView(text).trimmed();
    bool negative = false;
    if (!digits.isEmpty() && (digits.front() == u'-' || digits.front() == u'+')) {
        negative = digits.front() == u'-';
        digits = digits.mid(1);
    }
    // The prefix is read after the sign, so "-0x1F" gives -31; a lone "0" stays decimal, and "0x"
    // with nothing after it fails below.
    int base = 10;
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        digits = digits.mid(2);
    } else if (digits.size() > 1 && digits.front() == u'0') {
        base = 8;
        digits = digits.mid(1);
    }
    if (digits.isEmpty())
        return false;
    // A negative number may be one larger, so "-2147483648" passes with result 2147483648 before
    // it is negated; the check after each digit keeps the sum far inside qint64.
    const qint64 limit = qint64(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
    qint64 result = 0;
    for (const QChar c : digits) {
        const int digit = digitValue(c);
        if (digit < 0 || digit >= base)
            return false;
        result = result * base + digit;
        if (result > limit)
            return false;
    }
    value = int(negative ? -result : result);
    return true;
}
