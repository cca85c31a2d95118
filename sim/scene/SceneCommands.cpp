// The simulator's commands that set the scene in the rotor.
#include "scene/SceneCommands.h"

#include "ConsoleHelp.h"
#include "scene/RotorScene.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace {

// The blanks before each line of the tube classes' list.
constexpr qsizetype LIST_INDENT = 4;

bool usage(QString& error, const char* text)
{
    // Always false, so each command can return usage(...) as its failure.
    error = QStringLiteral("usage: %1").arg(QLatin1String(text));
    return false;
}

// A name with a folder in it, or with the raw image files' suffix.
bool looksLikePath(const QString& name)
{
    // The suffix test ignores case, so "A.RAW" counts as a path.
    return name.contains(QLatin1Char('/')) || name.endsWith(QLatin1String(".raw"), Qt::CaseInsensitive);
}

}  // namespace

struct SceneCommands::Command {
    const char* name;
    CommandHelp help;
    // The member function that handle() calls on this object with the line's words.
    bool (SceneCommands::*run)(const QStringList& words, QString& error);
};

// A command of several forms has a help line for each; the first entry of its name runs it.
const SceneCommands::Command SceneCommands::COMMANDS[] = {
    {"tube", {"tube FILE.raw | CLASS [--seed N] | none", "puts a raw image, a drawn tube or nothing in the rotor"}, &SceneCommands::tube},
    {"label", {"label present|absent|tilt DEG|shift MM", "the calibration label: there or not, tilted, shifted"}, &SceneCommands::label},
    {"label", {"label edges COLUMNS [--seed N]", "the label's band edges stand off by up to COLUMNS (0 to 9)"}, &SceneCommands::label},
    {"view", {"view tube|label", "what the camera sees with the rotor at rest"}, &SceneCommands::view},
    {"spun", {"spun", "the tube in the rotor as after a run at spin speed"}, &SceneCommands::spun},
};

// True when the first word names a scene command, even if that command failed; the failure then
// shows only in error, cleared first. False, with error empty, for a blank line or another
// command.
bool SceneCommands::handle(const QString& line, QString& error)
{
    error.clear();
    // Splitting on runs of whitespace and skipping empty parts keeps leading blanks from making an
    // empty first word.
    const QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return false;
    // Both "label" entries run label(), so the first match gives the same result either way.
    for (const Command& command : COMMANDS) {
        if (words.first() == QLatin1String(command.name)) {
            (this->*command.run)(words, error);
            return true;
        }
    }
    return false;
}

void SceneCommands::appendHelp(QByteArray& out)
{
    appendTableHelp(out, COMMANDS);
}

bool SceneCommands::tubeFile(const QString& path, QString& error)
{
    // Cleared here because setTubeFile sets error only on failure.
    error.clear();
    return m_scene.setTubeFile(path, error);
}

bool SceneCommands::tube(const QStringList& words, QString& error)
{
    static const char* const text = "tube FILE.raw | tube CLASS [--seed N] | tube none";
    // Checked before the class lookup, so "tube none" always removes the tube.
    if (words.size() == 2 && words[1] == QLatin1String("none"))
        return m_scene.removeTube(error);
    // A seed needs exactly four words with "--seed" third; "tube X --seed" alone gets the usage
    // text.
    const bool seeded = words.size() == 4 && words[2] == QLatin1String("--seed");
    if (words.size() != 2 && !seeded)
        return usage(error, text);
    const QString& what = words[1];
    // The class lookup comes first, so a class name wins over a file of the same name.
    if (!m_scene.classes().tube(what)) {
        // Only a class takes a seed.
        if (seeded)
            return unknownClass(error, QStringLiteral("%1 is not a tube class").arg(what));
        // A name that is plainly a path is read as one, so that a missing file gets the reader's
        // reason rather than the list of classes.
        if (looksLikePath(what) || QFileInfo::exists(what))
            return m_scene.setTubeFile(what, error);
        return unknownClass(error, QStringLiteral("%1 is neither a tube class nor a file").arg(what));
    }
    bool ok = true;
    // An unseeded class gets seed 1; toUInt fails on a negative or non-numeric word, which gives
    // the usage text.
    const quint32 seed = seeded ? words[3].toUInt(&ok) : 1;
    if (!ok)
        return usage(error, text);
    return m_scene.setTubeClass(what, seed, error);
}

bool SceneCommands::unknownClass(QString& error, const QString& what) const
{
    // The list starts with LIST_INDENT blanks, and appendWrapped gets the same indent.
    QByteArray list(LIST_INDENT, ' ');
    appendWrapped(list, m_scene.classes().tubeNames().join(QStringLiteral(", ")).toUtf8(), LIST_INDENT);
    error = QStringLiteral("%1; the classes are:\n%2").arg(what, QString::fromUtf8(list));
    return false;
}

bool SceneCommands::label(const QStringList& words, QString& error)
{
    static const char* const text = "label present|absent|tilt DEG|shift MM|edges COLUMNS [--seed N]";
    if (words.size() == 2 && (words[1] == QLatin1String("present") || words[1] == QLatin1String("absent")))
        return m_scene.setLabelPresent(words[1] == QLatin1String("present"), error);
    // Any edges form of three or more words goes to edges(), so a malformed one gets the edges
    // usage text rather than the general one.
    if (words.size() >= 3 && words[1] == QLatin1String("edges"))
        return edges(words, error);
    if (words.size() != 3)
        return usage(error, text);
    bool ok = false;
    // A number such as "-2.5" parses; an unparsable value or a word other than tilt or shift gives
    // the usage text.
    const double value = words[2].toDouble(&ok);
    if (ok && words[1] == QLatin1String("tilt"))
        return m_scene.setLabelTilt(value, error);
    if (ok && words[1] == QLatin1String("shift"))
        return m_scene.setLabelShift(value, error);
    return usage(error, text);
}

bool SceneCommands::edges(const QStringList& words, QString& error)
{
    static const char* const text = "label edges COLUMNS [--seed N] (COLUMNS 0 to 9)";
    // The seeded form is "label edges N --seed S": five words, "--seed" at index 3, the seed at 4.
    const bool seeded = words.size() == 5 && words[3] == QLatin1String("--seed");
    if (words.size() != 3 && !seeded)
        return usage(error, text);
    bool ok = false;
    const int columns = words[2].toInt(&ok);
    bool seedOk = true;
    const quint32 seed = seeded ? words[4].toUInt(&seedOk) : 1;
    // columns must lie from 0 to MAX_EDGE_JITTER; 0 turns the jitter off, and an unseeded form
    // uses seed 1.
    if (!ok || !seedOk || columns < 0 || columns > MAX_EDGE_JITTER)
        return usage(error, text);
    return m_scene.setLabelEdgeJitter(columns, seed, error);
}

bool SceneCommands::spun(const QStringList& words, QString& error)
{
    // Any word after "spun" is rejected.
    if (words.size() != 1)
        return usage(error, "spun");
    return m_scene.spin(error);
}

bool SceneCommands::view(const QStringList& words, QString& error)
{
    // There is no "view neither"; the Neither view comes only from a rotor position.
    if (words.size() == 2 && words[1] == QLatin1String("tube"))
        return m_scene.setView(RotorScene::View::Tube, error);
    if (words.size() == 2 && words[1] == QLatin1String("label"))
        return m_scene.setView(RotorScene::View::Label, error);
    return usage(error, "view tube|label");
}
