// The simulator's commands that set the scene in the rotor.
#pragma once

#include <QString>

class RotorScene;

// Reads one command line: "tube FILE.raw", "tube CLASS [--seed N]", "tube none",
// "label present|absent|tilt DEG|shift MM", "view tube|label" and "spun".
class SceneCommands {
public:
    explicit SceneCommands(RotorScene& scene) : m_scene(scene) {}

    // False when the line is no scene command. Otherwise carries it out; `error` is empty on
    // success and says what went wrong otherwise.
    bool handle(const QString& line, QString& error);

private:
    bool tube(const QStringList& words, QString& error);
    bool label(const QStringList& words, QString& error);
    bool view(const QStringList& words, QString& error);

    RotorScene& m_scene;
};
