// A second configuration store on a DOM document, read from and written to the USB stick.
#pragma once

#include <QDomDocument>
#include <QDomNode>
#include <QString>

// A handle on one class-wide DOM store with the getters and setters of the application's
// configuration. Of several elements with the key's name the first is used. Nothing in the
// program creates one; it stands beside `Config` as another store with the same contract.
class DomConfig {
public:
    DomConfig();

    void initialize();
    void readConfigFile();
    // Writes the whole document to the write file through a temporary file; true when written.
    bool writeConfigFile();
    // The write countdown; the owner calls it once a second.
    void configSlice_1Hz();

    QDomNode findNamedNode(const QString& key);
    // The attribute's value when `found` comes back true; the reference is to a shared buffer.
    QString& findAttribute(QDomNode& node, const QString& name, bool& found);
    void setAttribute(QDomNode& node, const QString& name, const QString& value);

    QString stringValue(QString key, QString defaultValue);
    int integerValue(QString key, int defaultValue);
    double doubleValue(QString key, double defaultValue);
    bool booleanValue(QString key, bool defaultValue);

    void setStringValue(QString key, QString value);
    void setIntegerValue(QString key, int value);
    void setDoubleValue(QString key, double value);
    void setBooleanValue(QString key, bool value);

    // Logs a node and everything below it, ten levels deep at most.
    void traverseDom(int depth, QString indent, QDomNode node);

    static bool initialized;
    static int dirty;
    static QString readConfigFileName;
    static QString writeConfigFileName;
    static QDomDocument domDocument;
    static bool readError;
    static QString errorMsg;

private:
    // The element's "value" text when the key and its attribute exist.
    bool lookUp(const QString& key, QString& value);
    void setValueText(const QString& key, const QString& text);

    static const QString valueAttr;
    static QDomNode emptyNode;
    static QString emptyString;
};
