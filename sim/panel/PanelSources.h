// What the front panel shows and acts on: the simulator's parts, owned by the simulator.
#pragma once

#include <QString>

#include <mutex>

class RotorScene;
class SimConsole;
class SimInstrument;
class SimMotionChip;

struct PanelSources {
    SimConsole& console;
    SimInstrument& instrument;
    RotorScene& scene;
    // The lock the scene's commands and observers take.
    std::mutex& sceneLock;
    // Null when the simulator runs no motion chip.
    const SimMotionChip* motionChip = nullptr;
    // Host paths: the folder of printout pictures and transcripts, the program's log file and
    // the folder the program's camera saves its frames in.
    QString printoutFolder;
    QString logFile;
    QString cameraFolder;
};
