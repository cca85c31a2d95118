// Reading the configuration from its first readable source and writing it back safely.
#include "machine/config/Config.h"

#include "Log.h"
#include "machine/FaultHandler.h"
#include "machine/config/ConfigWriteSeam.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// The whole document as tokens in file order, shared by every handle; a write replays them, so
// comments and whitespace come back as they were read.
QList<XmlToken*> Config::tokenlist;
QHash<QString, XmlAttribute*> Config::hashmap;
// Slices left before a write; zero or less means no write is pending.
int Config::dirty = 0;
ConfigSource* const* Config::configFileList = nullptr;
bool Config::readError = false;
QString Config::errorMsg;
const QString Config::lastWritten = QStringLiteral("lastWritten");
void (*ConfigWriteSeam::beforeRename)() = nullptr;

namespace {

// Flushes a directory's entries to disk, so that a finished rename survives a power cut.
void syncDirectory(const QString& directory)
{
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

Config::Config(ConfigSource* const* list)
{
    DPRINTF(LogLevel::ALL, "\n");
    init(list);
}

ConfigSource* const* Config::programSources()
{
    // Function-local statics are built on the first call and live to the end of the program, so
    // the returned list stays valid; configout.xml comes first, so it is read first and is the
    // file written.
    static ConfigSource configout(QStringLiteral("/root/config/configout.xml"), e_fault(501));
    static ConfigSource config(QStringLiteral("/root/config/config.xml"), e_fault(502));
    static ConfigSource* const list[] = {&configout, &config, nullptr};
    return list;
}

void Config::init(ConfigSource* const* list)
{
    DPRINTF(LogLevel::ALL, "\n");
    configFileList = list;
    readConfigFile();
    DPRINTF(LogLevel::ALL, ": end\n");
}

bool Config::readConfigFile(ConfigSource* source)
{
    QXmlStreamReader* reader = source->open();
    if (reader) {
        QTextStream diagnostics(stderr);
        processXmlStream(reader, diagnostics);
        // After a parse error the partly built document is discarded, so a broken file contributes
        // no settings and the next source starts from empty.
        readError = streamReadError(reader, errorMsg);
        if (readError) {
            diagnostics << errorMsg << Qt::endl;
            clean();
        }
    } else {
        readError = true;
    }
    source->close();
    DPRINTF(LogLevel::ALL, ": sizes tokens/hash = %d/%d\n", int(tokenlist.size()), int(hashmap.size()));
    return readError;
}

void Config::readConfigFile()
{
    if (!configFileList)
        return;
    // Stops at the first source that reads; each one that fails before it raises its own fault.
    // Example: configout.xml missing and config.xml good gives fault 501, a countdown of 2 and the
    // settings of config.xml, which two slices later are written to configout.xml.
    for (ConfigSource* const* source = configFileList; *source; ++source) {
        if (!readConfigFile(*source))
            return;
        reportFault((*source)->fault, QStringLiteral("filename = %1, %2").arg((*source)->mappedPath(), LOC_FULL));
        // Only a failure of the first source needs a rewrite, as that file is the one written; if
        // every source fails, the empty document is never written.
        if (source == configFileList) {
            DPRINTF(LogLevel::ALL, ": Need to write config file\n");
            dirty = REWRITE_DELAY_SLICES;
        }
    }
}

void Config::setAttributeValue(XmlAttribute* attribute, QString text)
{
    attribute->value = text;
    // The stamp is set only when the document has a "lastWritten" element with a value attribute.
    if (XmlAttribute* stamp = hashmap.value(lastWritten))
        stamp->value = Platform::currentDateTime().toString(QStringLiteral("yyyyMMdd hh':'mm':'ss"));
    // Each change restarts the countdown, so a burst of changes gives one write five slices after
    // the last one.
    dirty = WRITE_DELAY_SLICES;
}

void Config::slice_1Hz()
{
    if (dirty <= 0)
        return;
    // Example: after a change dirty is 5; the calls leave 4, 3, 2, 1, 0 and the fifth one writes.
    --dirty;
    DPRINTF(LogLevel::ALL, ": write pending: %d\n", dirty);
    if (dirty == 0) {
        writeConfigFile();
        DPRINTF(LogLevel::ALL, ": config file written\n");
    }
}

void Config::forceWrite()
{
    dirty = 0;
    writeConfigFile();
}

void Config::writeConfigFile()
{
    if (!configFileList || !configFileList[0])
        return;
    // With neither source read there is nothing to keep; writing would replace the file by an
    // empty one that no later start could read.
    if (tokenlist.isEmpty()) {
        DPRINTF(LogLevel::WARN, ": configuration is empty, not written\n");
        return;
    }
    const QString target = configFileList[0]->mappedPath();
    const QString directory = QFileInfo(target).path();
    // The temporary file lies in the target's directory, so the rename stays on one file system
    // and replaces the target in one step.
    const QString temporary = directory + QStringLiteral("/tempcfg.xml");

    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        DPRINTF(LogLevel::ERROR, ": ERROR: Cannot open file for writing: %s\n", CSTR(temporary));
        reportFault(e_fault(503), LOC_FULL);
        return;
    }
    DPRINTF(LogLevel::ALL, ": writing file: %s\n", CSTR(temporary));
    QXmlStreamWriter writer(&file);
    writer.setAutoFormatting(false);
    int index = 0;
    writeXmlStream(&writer, index);
    // The file must be whole on disk before it may take the old file's place.
    QString failure;
    // The flush moves Qt's buffer to the descriptor and fsync then puts it on disk, so the order
    // matters; the first failure found is the one reported.
    if (writer.hasError() || !file.flush())
        failure = file.errorString();
    else if (::fsync(file.handle()) != 0)
        failure = QString::fromLocal8Bit(std::strerror(errno));
    file.close();
    if (failure.isEmpty() && file.error() != QFileDevice::NoError)
        failure = file.errorString();
    if (!failure.isEmpty()) {
        DPRINTF(LogLevel::ERROR, ": ERROR: write failed: %s: %s\n", CSTR(temporary), CSTR(failure));
        // The target is left untouched, so the last good configuration remains.
        file.remove();
        reportFault(e_fault(503), LOC_FULL);
        return;
    }

    // With this setting true the finished temporary file stays and the target is not replaced.
    if (booleanValue(QStringLiteral("oxel->config->norename"), false))
        return;
    if (ConfigWriteSeam::beforeRename)
        ConfigWriteSeam::beforeRename();
    LOG_CON(LogLevel::TRACE, QStringLiteral("+++++++++++++++++   config addr = %1").arg(quintptr(this), 0, 16));
    DPRINTF(LogLevel::ALL, ": 11 renaming: %s  to  %s\n", CSTR(temporary), CSTR(target));
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        DPRINTF(LogLevel::ALL, ": ERROR: rename failed, errno = %d\n", errno);
        LOG_FILE(LogLevel::ERROR, QStringLiteral("rename failed - %1 to %2").arg(temporary, target));
        reportFault(e_fault(504), LOC_FULL);
        return;
    }
    syncDirectory(directory);
}
