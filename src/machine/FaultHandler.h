// The fault registry: logs every raised fault and holds the most severe one until it is cleared.
#pragma once

#include "machine/Fault.h"

#include <QMap>
#include <QMutex>
#include <QObject>

#include <atomic>

// Raises a fault in the calling thread.
void reportFault(e_fault code, const QString& moreInfo);

// The registry singleton. Faults arrive from the main thread and from board, camera and motion
// threads, so the current fault is kept under a lock; the catalogue is read-only once built.
class FaultHandler : public QObject {
    Q_OBJECT
public:
    static constexpr bool POP_LATCH = true;
    static constexpr bool DONOT_POP_LATCH = false;
    static constexpr int DEBOUNCE_COUNT = 40;

    static FaultHandler* Instance();

    bool has_faulted() const;
    e_fault get_last_fault_code() const;
    e_fault_type get_last_fault_type() const;
    void clear_fault();
    // Reads the current fault and clears it in one step under the lock, so a fault raised on
    // another thread is either returned here or stays current; none falls between the two.
    e_fault take_fault();

    e_fault_type getErrorType(e_fault code) const;
    bool pop_latch(e_fault code) const;
    QString get_error_description(e_fault code) const;
    QString get_last_error_description() const;
    QString typeName(e_fault_type type) const;
    int catalogueSize() const { return int(error_message_map.size()); }

    void init_recoverable_fault_debounce();
    void update_recoverable_fault_debounce();
    bool recoverable_fault_debounce_completed() const;

    void initialize();

    // While true, raised faults change nothing; only the first one ever ignored is logged.
    std::atomic<bool> ignore_faults{false};

public slots:
    void generalFault(e_fault code, const QString& moreInfo);

private:
    FaultHandler();
    void set_error_message_map();
    const Fault& lookUp(e_fault code) const;
    void writeFaultBlock(e_fault code, e_fault_type type, const QString& moreInfo);

    const Fault not_found_fault;
    bool faulted = false;
    bool ignored_fault_logged = false;
    QString undefined_type_name;
    e_fault last_code = NO_FAULT;
    e_fault_type last_fault_type = FAULT_NONE;
    std::atomic<int> recoverable_fault_debounce{DEBOUNCE_COUNT};
    QMap<int, const Fault*> error_message_map;
    QMap<int, QString> fault_type_names;
    mutable QMutex m_mutex;
};
