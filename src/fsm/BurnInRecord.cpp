// The burn-in record file: each cycle's values merged under its cycle node, the final positions at the top.
#include "fsm/BurnInRecord.h"

#include "Log.h"
#include "Tools.h"
#include "fsm/BurnInFsm.h"
#include "oxeldata/MyXML.h"
#include "platform/PathRoot.h"

#include <QFile>
#include <QFileInfo>

namespace BurnInRecord {

QString recordPath(const QString& serialNumber)
{
    if (BurnInFsm::BURN_PATH.isEmpty() || serialNumber.isEmpty() || Tools::safeFileName(serialNumber) != serialNumber)
        return {};
    return BurnInFsm::BURN_PATH + serialNumber + QStringLiteral(".xml");
}

namespace {

// Sets each key of `record` under `parent`: a value node already there takes the new value, a
// missing one is added after the others.
void mergeValues(MyXML& xml, MyXML::tree* parent, const QMap<QString, QString>& record, const QString& where)
{
    for (auto it = record.cbegin(); it != record.cend(); ++it) {
        DPRINTF(LogLevel::DEBUG, "Testing addition of key %s\n", CSTR(it.key()));
        if (MyXML::tree* node = xml.getTree(parent, it.key())) {
            node->value = it.value();
        } else {
            DPRINTF(LogLevel::DEBUG, "ADDING %s/%s to ryx.xml%s\n", CSTR(it.key()), CSTR(it.value()), CSTR(where));
            xml.addTree(parent, xml.newValue(it.key(), it.value()));
        }
    }
}

// Whether the files `a` and `b` (host paths) hold the same bytes.
bool sameContent(const QString& a, const QString& b)
{
    if (QFileInfo(a).size() != QFileInfo(b).size())
        return false;
    QFile first(a);
    QFile second(b);
    return first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly) && first.readAll() == second.readAll();
}

// Keeps the damaged record file `file` (a host path) beside itself as `file`.damaged-n: the name
// of a copy already there with the same bytes (a merge whose write failed left it, and the file is
// still the same), else of a new copy under the first free name; empty text when it could not be
// copied.
QString keepDamaged(const QString& file)
{
    for (int n = 1;; ++n) {
        const QString copy = file + QStringLiteral(".damaged-%1").arg(n);
        if (!QFileInfo::exists(copy))
            return QFile::copy(file, copy) ? copy : QString();
        if (sameContent(file, copy))
            return copy;
    }
}

// Reads the record file at `path`, lets `change` work on its tree and writes it back; NotRead when
// there is no path or no record file (the file is never created here), when the file cannot be
// opened or when a file that must be kept could not be, NotWritten when the write failed (the old
// file then stays as it was); each of the last three gives one log line. A file that did not end as it is
// written (cut short, a body left open, a stray line) is rewritten with everything that could be
// read from it, and one that gives no tree at all (empty, no body, nested too deep) is replaced by
// a fresh record whose root is named after the file; either way the old file is kept beside it
// first.
template <typename Change>
Merged changeRecord(const QString& path, Change change)
{
    if (path.isEmpty())
        return Merged::NotRead;
    const QString file = PathRoot::map(path);
    if (!QFileInfo::exists(file))
        return Merged::NotRead;
    MyXML xml;
    bool whole = false;
    QString openError;
    MyXML::tree* root = xml.readAll(file, whole, &openError);
    if (!openError.isEmpty()) {
        LOG_CON_FILE(LogLevel::ERROR,
                     QStringLiteral("Burn-in record %1 cannot be opened: %2: nothing recorded").arg(path, openError));
        return Merged::NotRead;
    }
    if (!whole) {
        const QString copy = keepDamaged(file);
        if (copy.isEmpty()) {
            LOG_CON_FILE(LogLevel::ERROR,
                         QStringLiteral("Burn-in record %1 is damaged and could not be kept: nothing recorded").arg(path));
            xml.deleteTree(&root);
            return Merged::NotRead;
        }
        const QString kept = QFileInfo(copy).fileName();
        if (root) {
            LOG_CON_FILE(LogLevel::WARN, QStringLiteral("Burn-in record %1 is damaged: what could be read is kept, the "
                                                        "old file is %2")
                                             .arg(path, kept));
        } else {
            LOG_CON_FILE(LogLevel::WARN, QStringLiteral("Burn-in record %1 cannot be read: a fresh record is started, "
                                                        "the old file is %2")
                                             .arg(path, kept));
            root = xml.newTree(QFileInfo(file).completeBaseName());
        }
    }
    change(xml, root);
    QString reason;
    const bool written = xml.writeXML(root, file, &reason);
    xml.deleteTree(&root);
    if (!written) {
        LOG_CON_FILE(LogLevel::ERROR,
                     QStringLiteral("Burn-in record %1 could not be written: %2: nothing recorded").arg(path, reason));
        return Merged::NotWritten;
    }
    return Merged::Written;
}

}  // namespace

bool mergeCycle(const QString& path, int cycleNumber, const QMap<QString, QString>& record)
{
    const Merged merged = changeRecord(path, [&](MyXML& xml, MyXML::tree* root) {
        const QString name = QStringLiteral("Cycle") + QString::number(cycleNumber);
        MyXML::tree* cycle = xml.getTree(root, name);
        if (!cycle) {
            DPRINTF(LogLevel::DEBUG, "ADDING BODY %s to ryx.xml\n", CSTR(name));
            cycle = xml.addTree(root, xml.newTree(name));
        }
        mergeValues(xml, cycle, record, QStringLiteral(" -> ") + name);
    });
    return merged == Merged::Written;
}

Merged mergeFinal(const QString& path, const QMap<QString, QString>& record)
{
    return changeRecord(path, [&](MyXML& xml, MyXML::tree* root) { mergeValues(xml, root, record, QString()); });
}

QString number(double value)
{
    return QString::number(value, 'g', 6);
}

QString textDate(const QDateTime& time)
{
    return time.toString(Qt::TextDate);
}

QString tubeTypeText(int analysisResult)
{
    switch (analysisResult) {
    case 0:
        return QStringLiteral("Prespun Tube");
    case 2:
        return QStringLiteral("Lumogen Tube");
    case 3:
        return QStringLiteral("Alignment Rod");
    case 5:
        return QStringLiteral("Unspun Tube");
    case 8:
        return QStringLiteral("No Tube");
    default:
        return QStringLiteral("Unknown Tube");
    }
}

}  // namespace BurnInRecord
