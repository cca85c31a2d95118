// A numbered instrument fault: its code, severity and catalogue entry.
#pragma once

#include <QMetaType>
#include <QString>

// A fault code: the three-digit number of the catalogue (100 to 901), passed as a plain integer.
enum e_fault : int { NO_FAULT = 0 };
Q_DECLARE_METATYPE(e_fault)

// A fault's severity; the numeric order is the order of severity.
enum e_fault_type : int {
    FAULT_NONE = -99,
    FAULT_REPORTABLE = 0,
    FAULT_RECOVERABLE = 1,
    FAULT_DISABLE_DEVICE = 2,
    FAULT_EXCEPTION = 3,
};

// One catalogue entry. A "|" in the description marks a line break on the system-error screens.
class Fault {
public:
    Fault(const QString& description, e_fault_type type, bool popLatch);
    virtual ~Fault() = default;

    QString description;
    e_fault_type type;
    bool pop_latch;
};
