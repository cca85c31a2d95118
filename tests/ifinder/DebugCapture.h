// Collects the messages written to Qt's debug output while the object lives.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Installs a Qt message handler on construction and reinstalls the previous one on destruction.
// While the static current pointer names this object, each message goes into its list, whatever
// its type; destruction sets current to null. Copying is deleted, so current never points at a
// copy. Lookup by has() matches message prefixes.
class DebugCapture {
public:
    DebugCapture() { previous = qInstallMessageHandler(&DebugCapture::handler); current = this; }
    ~DebugCapture()
    {
        qInstallMessageHandler(previous);
        current = nullptr;
    }
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    const QStringList& messages() const { return lines; }
    // Whether some message starts with `text`.
    bool has(const QString& text) const
    {
        for (const QString& line : lines)
            if (line.startsWith(text))
                return true;
        return false;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (current)
            current->lines << message;
    }
    static inline DebugCapture* current = nullptr;
    QtMessageHandler previous = nullptr;
    QStringList lines;
};
