// A numbered instrument fault: its code, severity and catalogue entry.
#include "machine/Fault.h"

#include "Log.h"

Fault::Fault(const QString& description_, e_fault_type type_, bool popLatch)
    : description(description_), type(type_), pop_latch(popLatch)
{
    // Lets a fault(e_fault, QString) signal from another thread be queued to the registry.
    qRegisterMetaType<e_fault>("e_fault");
    if (!QMetaType::fromName("e_fault").isValid())
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("FAILED to register e_fault"));
}
