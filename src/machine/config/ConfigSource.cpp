// Opening and closing one configuration file.
#include "machine/config/ConfigSource.h"

#include "Log.h"
#include "platform/PathRoot.h"

#include <QXmlStreamReader>

ConfigSource::ConfigSource(QString path, e_fault fault) : path(std::move(path)), fault(fault)
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(this->path));
}

ConfigSource::~ConfigSource()
{
    delete reader;
}

QString ConfigSource::mappedPath() const
{
    return PathRoot::map(path);
}

QXmlStreamReader* ConfigSource::open()
{
    // The root is applied at open time, so a source built before start-up follows the run's root.
    file.setFileName(mappedPath());
    const bool opened = file.open(QIODevice::ReadOnly | QIODevice::Text);
    DPRINTF(LogLevel::WARN, ": Config file open%s: %s\n", opened ? "ed" : " FAILED", CSTR(file.fileName()));
    if (!opened)
        return nullptr;
    delete reader;
    reader = new QXmlStreamReader(&file);
    return reader;
}

void ConfigSource::close()
{
    delete reader;
    reader = nullptr;
    file.close();
}
