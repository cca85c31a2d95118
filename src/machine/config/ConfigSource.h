// One configuration file that the configuration may be read from, with its fault.
#pragma once

#include "machine/Fault.h"

#include <QFile>
#include <QString>

class QXmlStreamReader;

// A configuration file named by its instrument path (placed under the path root when opened) and
// the fault raised when it cannot be read. The reader exists only while the source is open.
class ConfigSource {
public:
    ConfigSource(QString path, e_fault fault);
    virtual ~ConfigSource();
    ConfigSource(const ConfigSource&) = delete;
    ConfigSource& operator=(const ConfigSource&) = delete;

    // Opens the file in text mode and returns a reader on it, or null when it cannot be opened.
    QXmlStreamReader* open();
    void close();
    // The file's path under the path root.
    QString mappedPath() const;

    const QString path;
    QFile file;
    const e_fault fault;
    QXmlStreamReader* reader = nullptr;
};
