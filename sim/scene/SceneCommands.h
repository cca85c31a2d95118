// The simulator's commands that set the scene in the rotor.
#pragma once

#include <QByteArray>
#include <QString>

class RotorScene;

// Reads one command line of the scene: "tube", "label", "view" and "spun", the entries of its
// table with the line "help" shows for each form.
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
    // Appends the help lines of these commands.
    static void appendHelp(QByteArray& out);

private:
    struct Command;
    static const Command COMMANDS[];

    bool tube(const QStringList& words, QString& error);
    bool label(const QStringList& words, QString& error);
    bool edges(const QStringList& words, QString& error);
    bool view(const QStringList& words, QString& error);
    bool spun(const QStringList& words, QString& error);
    // Sets `error` to `what`, then the tube classes, wrapped and indented on the lines below;
    // returns false.
    bool unknownClass(QString& error, const QString& what) const;

    RotorScene& m_scene;
};
