// The application's configuration: one settings document shared by every handle, written back
// a few seconds after the last change.
#pragma once

#include "machine/config/ConfigSource.h"
#include "machine/config/SimpleXml.h"

// A handle on the one configuration. The document, its sources and the write countdown are
// class-wide, so any code may make a handle, read and change settings, and drop it again.
class Config : public SimpleXml {
public:
    // Slices of the 1 Hz clock between the last change and its write.
    static constexpr int WRITE_DELAY_SLICES = 5;
    // Slices before the first file is written when it could not be read.
    static constexpr int REWRITE_DELAY_SLICES = 2;

    Config() = default;
    explicit Config(ConfigSource* const* list);
    ~Config() override = default;

    // The instrument's sources: "/root/config/configout.xml" (fault 501), then
    // "/root/config/config.xml" (fault 502).
    static ConfigSource* const* programSources();

    QHash<QString, XmlAttribute*>* hash() override { return &hashmap; }
    QList<XmlToken*>* tokens() override { return &tokenlist; }
    // Stores the text, stamps `lastWritten` and restarts the write countdown.
    void setAttributeValue(XmlAttribute* attribute, QString text) override;

    // Keeps the list of sources and reads the first readable one; called once at start-up.
    void init(ConfigSource* const* list);
    void readConfigFile();
    // True when the source failed to open or to parse (the document is then empty again).
    bool readConfigFile(ConfigSource* source);
    // Writes the document to the first source's file now, through "tempcfg.xml" and a rename.
    void writeConfigFile();
    // Cancels the countdown and writes now.
    void forceWrite();
    // The write countdown; called once a second by the service loop.
    void slice_1Hz();

    static QList<XmlToken*> tokenlist;
    static QHash<QString, XmlAttribute*> hashmap;
    static int dirty;
    static ConfigSource* const* configFileList;
    static bool readError;
    static QString errorMsg;
    static const QString lastWritten;
};
