// One place that carries out the simulator's command lines, for standard input and the panel.
#pragma once

#include "SimKeyboard.h"

#include <QByteArray>

#include <mutex>

class SceneCommands;
class SimInstrument;

// Runs each line through the LCD, keyboard, scene and board commands in that order, one line at
// a time whichever thread sends it, and hands back what the line printed and its errors, so
// every front end says the same.
class SimConsole {
public:
    struct Reply {
        // False for a line that names no command.
        bool known = true;
        // Standard output and standard error text, each line ending in a line end.
        QByteArray output;
        QByteArray error;
    };

    // The line that stops the simulator, read by the standard input's reader alone.
    static constexpr char QUIT[] = "quit";

    // `sceneLock` is the lock the rotor's observers take around the scene.
    SimConsole(SimInstrument& instrument, SceneCommands& scene, std::mutex& sceneLock);

    // `line` without its line end and not empty; QUIT is the caller's. "help" lists every
    // command; a command that went through and printed nothing answers "ok".
    Reply run(const QByteArray& line);
    // Puts the raw image file at `path` in the rotor as the line "tube PATH" does, with the path
    // taken whole, blanks and all.
    Reply putTubeFile(const QString& path);

private:
    SimInstrument& m_instrument;
    SceneCommands& m_scene;
    std::mutex& m_sceneLock;
    std::mutex m_lock;
    SimKeyboard m_keyboard;
};
