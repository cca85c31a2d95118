// The relay that re-emits every key code from the key sources as one signal.
#pragma once

#include <QObject>

#include <ctime>

// Buttons of the boards and the external keyboard are connected to keyPressed; the menu host
// listens to keypress while the menus are open.
class OxelKeys : public QObject {
    Q_OBJECT
public:
    OxelKeys();

    // Takes the real-time clock as the reference time.
    void initialize();
    // Milliseconds from the reference time to now, rounded to the nearest millisecond.
    int timeSinceReference() const;
    // The rounding of timeSinceReference for a given difference of clock readings.
    static int millisecondsBetween(const timespec& from, const timespec& to);

public slots:
    void keyPressed(uint key);

signals:
    void keypress(uint key);

private:
    timespec reference{};
};
