// One place that carries out the simulator's command lines, for standard input and the panel.
#include "SimConsole.h"

#include "ConsoleHelp.h"
#include "SimCommands.h"
#include "boards/SimIoBoard.h"
#include "boards/SimLcdCommand.h"
#include "SimInstrument.h"
#include "scene/SceneCommands.h"

#include <cstdio>
#include <cstdlib>

namespace {

// A FILE that collects what a command prints, for commands that print to a stream.
class Collected {
public:
    Collected() : m_file(open_memstream(&m_buffer, &m_size)) {}
    ~Collected()
    {
        if (m_file)
            std::fclose(m_file);
        std::free(m_buffer);
    }
    Collected(const Collected&) = delete;
    Collected& operator=(const Collected&) = delete;

    FILE* file() const { return m_file ? m_file : stderr; }
    QByteArray text()
    {
        if (!m_file)
            return {};
        std::fflush(m_file);
        return QByteArray(m_buffer, qsizetype(m_size));
    }

private:
    char* m_buffer = nullptr;
    size_t m_size = 0;
    FILE* m_file;
};

const CommandHelp CONSOLE_COMMANDS[] = {
    {"help", "lists the commands"},
    {SimConsole::QUIT, "stops the simulator (standard input only)"},
};

// Every command, in the order in which a line is offered to them.
QByteArray help()
{
    QByteArray text;
    appendHelp(text, CONSOLE_COMMANDS);
    appendLcdHelp(text);
    appendKeyboardHelp(text);
    SceneCommands::appendHelp(text);
    SimCommands::appendHelp(text);
    return text;
}

}  // namespace

SimConsole::SimConsole(SimInstrument& instrument, SceneCommands& scene, std::mutex& sceneLock)
    : m_instrument(instrument), m_scene(scene), m_sceneLock(sceneLock)
{
}

SimConsole::Reply SimConsole::run(const QByteArray& line)
{
    std::lock_guard locker(m_lock);
    Reply reply;
    if (line.trimmed() == "help") {
        reply.output = help();
        return reply;
    }
    Collected out;
    Collected err;
    QString error;
    if (runLcdCommand(m_instrument.io.lcd(), line, out.file(), err.file())
        || runKeyboardCommand(m_keyboard, line, err.file())) {
        reply.output = out.text();
        reply.error = err.text();
    } else {
        std::unique_lock sceneLocker(m_sceneLock);
        const bool sceneCommand = m_scene.handle(QString::fromUtf8(line), error);
        sceneLocker.unlock();
        if (sceneCommand) {
            if (!error.isEmpty())
                reply.error = line + ": " + error.toUtf8() + '\n';
        } else if (!SimCommands::execute(m_instrument, line, &error)) {
            reply.known = false;
            reply.error = "unknown command: " + line + " (type help for the commands)\n";
        } else if (!error.isEmpty()) {
            reply.error = error.toUtf8() + '\n';
        }
    }
    // A command that changed the instrument says so, so that a person at the console sees it
    // was taken.
    if (reply.known && reply.output.isEmpty() && reply.error.isEmpty())
        reply.output = "ok\n";
    return reply;
}

SimConsole::Reply SimConsole::putTubeFile(const QString& path)
{
    std::lock_guard locker(m_lock);
    Reply reply;
    QString error;
    std::unique_lock sceneLocker(m_sceneLock);
    m_scene.tubeFile(path, error);
    sceneLocker.unlock();
    if (!error.isEmpty())
        reply.error = "tube " + path.toUtf8() + ": " + error.toUtf8() + '\n';
    return reply;
}
