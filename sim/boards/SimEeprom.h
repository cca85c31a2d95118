// The EEPROM of the simulated I/O board, kept in a file under the path root.
#pragma once

#include "boards/BoardLink.h"

#include <QByteArray>
#include <QString>

#include <mutex>

// Answers write (900), read (901) and information (902) requests. The lead word of a request is
// taken as the byte address. Every write is saved to the file at once, so the contents survive a
// restart of the simulator; a missing file reads as all zeros. Destroy it only after the link has
// stopped.
class SimEeprom {
public:
    static constexpr uint16_t WRITE = 900;
    static constexpr uint16_t READ = 901;
    static constexpr uint16_t INFO = 902;
    static constexpr int SIZE = 2048;
    static constexpr int BLOCK = 16;
    // The instrument path of the file.
    static const QString FILE_PATH;

    // The failures the program must survive.
    struct Faults {
        // Requests of this kind go unanswered.
        bool readSilent = false;
        bool writeSilent = false;
        // When 0 or more: a read reply carries at most this many data bytes.
        int shortRead = -1;
    };

    explicit SimEeprom(BoardLink& link);

    void setFaults(const Faults& faults);
    Faults faults() const;
    // `count` bytes from `address`, as stored.
    QByteArray contents(int address, int count) const;

private:
    void write(const BoardPacket& packet);
    void read(const BoardPacket& packet);
    void save();

    BoardLink& m_link;
    mutable std::mutex m_lock;
    QByteArray m_memory;
    Faults m_faults;
};
