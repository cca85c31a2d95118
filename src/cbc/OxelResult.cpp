// One value of the blood count with its limits, its validity and the sample errors that affect it.
#include "cbc/OxelResult.h"

#include "Log.h"
#include "cbc/OxelError.h"

#include <QDomDocument>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <utility>

OxelResult emptyResult("-none-", "%1.0f", 0.0, 0.0, 0.0);

OxelResult::OxelResult(const char* name, const char* format, double l1UnderLimit, double underLimit,
                       double overLimit)
    : m_name(name), m_format(format), m_l1UnderLimit(l1UnderLimit), m_underLimit(underLimit),
      m_overLimit(overLimit)
{
    init();
}

void OxelResult::init()
{
    m_value = -1.0;
    // The raw value goes too: a reused set would otherwise show the previous tube's raw count
    // beside a result that was never computed.
    m_ub = -99.0;
    validityLocked = false;
    m_validity = Unfound;
}

// A No Report result keeps No Report whatever value it is given; the limits are strict, so a
// value equal to a limit is on the reportable side.
void OxelResult::set(double x)
{
    m_value = x;
    if (m_validity == NoReport)
        return;
    if (x == -1.0) {
        m_validity = Unfound;
    } else if (x < m_l1UnderLimit) {
        m_validity = L1Under;
        if (x < m_underLimit)
            m_validity = Under;
    } else if (x > m_overLimit) {
        m_validity = Over;
    } else {
        m_validity = Valid;
    }
}

OxelResult::valid OxelResult::getValidity()
{
    determineValidity();
    return m_validity;
}

// The validity of an unlocked result is the largest of its limit-based validity and the
// validities forced by its active errors.
void OxelResult::determineValidity()
{
    LOG_CON(LogLevel::ERROR, QStringLiteral("Start - %1, value, validity = %2, %3")
                                 .arg(QLatin1String(m_name)).arg(m_value).arg(int(m_validity)));
    if (!validityLocked) {
        m_validity = Unfound;
        if (m_value != -1.0) {
            LOG_CON(LogLevel::ERROR, QStringLiteral("%1, value = %2").arg(QLatin1String(m_name)).arg(m_value));
            set(m_value);
        }
        for (const OxelError* error : std::as_const(m_errors)) {
            if (error->active() && error->forcedValidity() > m_validity)
                m_validity = error->forcedValidity();
        }
    }
    LOG_CON(LogLevel::ERROR, QStringLiteral("End - %1, value, validity = %2, %3")
                                 .arg(QLatin1String(m_name)).arg(m_value).arg(int(m_validity)));
}

void OxelResult::setValidity(valid v)
{
    static const char* const words[] = {"Unfound", "Valid", "Over", "L1 Under", "Under", "No Report"};
    m_validity = v;
    LOG_CON(LOG_LEVEL, QStringLiteral("validity, v = %1, %2").arg(int(m_validity)).arg(int(v)));
    if (v >= Unfound && v <= NoReport)
        LOG_CON(LOG_LEVEL, QStringLiteral("Setting %1 to %2").arg(QLatin1String(m_name), QLatin1String(words[v])));
}

void OxelResult::associateWithError(OxelError* e)
{
    if (!m_errors.contains(e))
        m_errors.append(e);
}

void OxelResult::disassociateFromError(OxelError* e)
{
    m_errors.removeOne(e);
}

char* OxelResult::tostring(char* dst, int size) const
{
    if (size <= 0)
        return dst;
    char local[64];
    const int length = std::snprintf(local, sizeof local, m_format, m_value);
    if (length > 0 && length < int(sizeof local) && length < size) {
        std::memcpy(dst, local, size_t(length) + 1);
    } else {
        std::memset(dst, '*', size_t(size) - 1);
        dst[size - 1] = '\0';
    }
    return dst;
}

void OxelResult::toXML(QDomDocument& doc, QDomNode& parent, const QString& name) const
{
    int decimals = 1;
    if (name == QLatin1String("PLT"))
        decimals = 0;
    else if (name == QLatin1String("PLYMPHS") || name == QLatin1String("PGRANS"))
        decimals = 2;
    QDomElement element = doc.createElement(QStringLiteral("result"));
    element.setAttribute(QStringLiteral("name"), name);
    element.setAttribute(QStringLiteral("valid"), m_validity == Valid ? QStringLiteral("true") : QStringLiteral("false"));
    element.setAttribute(QStringLiteral("value"), QString::number(m_value, 'f', decimals));
    parent.appendChild(element);
}

OxelResult::valid OxelDerivedResult::getValidity()
{
    determineValidity();
    const valid stored = validity();
    return (stored == Over || stored == Under) ? NoReport : stored;
}

QTextStream& operator<<(QTextStream& out, OxelResult& result)
{
    switch (result.getValidity()) {
    case OxelResult::Unfound: out << "Unfound"; break;
    case OxelResult::Valid:
    case OxelResult::ForceTrue: out << result.get(); break;
    case OxelResult::Over: out << "Over"; break;
    case OxelResult::L1Under: out << QStringLiteral("%1*").arg(result.get()); break;
    case OxelResult::Under: out << "Under"; break;
    case OxelResult::NoReport: out << "No Report"; break;
    default: out << "Results Error"; break;
    }
    out << ", " << result.getUb();
    return out;
}
