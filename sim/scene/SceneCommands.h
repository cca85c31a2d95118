// The simulator's commands that set the scene in the rotor.
#pragma once

#include <QString>

class RotorScene;

// Reads one command line: "tube FILE.raw", "tube CLASS [--seed N]", "tube none",
// "label present|absent|tilt DEG|shift MM", "label edges COLUMNS [--seed N]", "view tube|label"
// and "spun".
class SceneCommands {
public:
    // The largest edge jitter in columns: the narrowest band of the standard label is 20 columns
    // wide, so the edges keep their order.
    static constexpr int MAX_EDGE_JITTER = 9;

    explicit SceneCommands(RotorScene& scene) : m_scene(scene) {}

    // False when the line is no scene command. Otherwise carries it out; `error` is empty on
    // success and says what went wrong otherwise.
    bool handle(const QString& line, QString& error);
    // The raw image file at `path` in the rotor, as "tube FILE.raw" puts it there; false, with
    // `error` set, when it cannot be.
    bool tubeFile(const QString& path, QString& error);

private:
    bool tube(const QStringList& words, QString& error);
    bool label(const QStringList& words, QString& error);
    bool edges(const QStringList& words, QString& error);
    bool view(const QStringList& words, QString& error);

    RotorScene& m_scene;
};
