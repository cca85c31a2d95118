// The self-test record: a new file's content and the read-modify-write of update().
#include "oxeldata/PostData.h"

#include "Log.h"
#include "platform/PathRoot.h"

#include <QDomElement>
#include <QFile>
#include <QStringList>

// Sets only the name and the file path; nothing is read or written until initialize or update, and
// `dir` needs its trailing separator.
PostData::PostData(QString dir)
{
    name = QStringLiteral("PostData");
    fileName = dir + QStringLiteral("postdata.xml");
}

// CURR is "current", PREV "previous", and any other index a history name counted from HIST: HIST
// gives "history_1", HIST + 1 gives "history_2".
QString PostData::labelName(int index)
{
    if (index == CURR)
        return QStringLiteral("current");
    if (index == PREV)
        return QStringLiteral("previous");
    return QStringLiteral("history_%1").arg(index - HIST + 1);
}

// Resets the in-memory record but leaves an existing file untouched; only a missing file is
// written, from these reset values, so its times are empty text.
void PostData::initialize()
{
    LOG_TRACE_BEGIN();
    cal.init();
    lastPostTime = QDateTime();
    lastSuccessfulPostTime = QDateTime();
    lastFailurePostTime = QDateTime();
    latestCalImage.clear();
    passed = false;
    errors.clear();
    storedErrorsMerged = false;
    if (QFile::exists(PathRoot::map(fileName))) {
        LOG_FILE(LogLevel::ALL, QStringLiteral("Found the postdata XML file: %1").arg(fileName));
        return;
    }
    LOG_FILE(LogLevel::ALL, QStringLiteral("Creating the postdata XML file: %1").arg(fileName));
    if (!writeXML(fileName, name))
        emit fault(e_fault(508), LOC_FULL);
}

// historyCount is written as 0 whatever the record holds, so a new file starts its count at zero;
// update later changes these values in place.
void PostData::toXML(QDomDocument& doc, QDomNode& parent, const QString&)
{
    addElement(doc, parent, QStringLiteral("lastPostTime"), lastPostTime.toString(dateTimeFormat));
    addElement(doc, parent, QStringLiteral("lastSuccessfulPostTime"), lastSuccessfulPostTime.toString(dateTimeFormat));
    addElement(doc, parent, QStringLiteral("lastFailurePostTime"), lastFailurePostTime.toString(dateTimeFormat));
    addElement(doc, parent, QStringLiteral("latestCalImage"), latestCalImage);
    addElement(doc, parent, QStringLiteral("postErrors"), errListToString());
    addElement(doc, parent, QStringLiteral("historyDelta"), QString::number(HIST_FREQ));
    addElement(doc, parent, QStringLiteral("historyCount"), QStringLiteral("0"));
    // A new file holds a default label under every name.
    const Cal blank;
    for (int i = 0; i < NUM_CAL; ++i)
        blank.toXML(doc, parent, labelName(i));
}

// Newest first, at most NUM_ERR codes: when full, the last and oldest code is dropped before the
// new one goes in front.
void PostData::prependError(int code)
{
    if (errors.size() >= NUM_ERR)
        errors.removeLast();
    errors.prepend(code);
}

void PostData::appendError(int code)
{
    if (errors.size() < NUM_ERR)
        errors.append(code);
}

// Codes joined by commas with no blanks, e.g. 12 and 7 give "12,7"; no codes give empty text.
// update splits this same form.
QString PostData::errListToString() const
{
    QStringList parts;
    for (int code : errors)
        parts << QString::number(code);
    return parts.join(QLatin1Char(','));
}

// Cal::toXML writes into a parent, so the label is built under a scratch element and only its
// first child is taken; importing makes that child part of read_domDocument.
QDomNode PostData::currCalLabel()
{
    cal.version = calVersion;
    cal.lampIntensity = lampIntensity;
    cal.passed = passed;
    QDomDocument scratch;
    QDomElement dummy = scratch.createElement(QStringLiteral("dummy"));
    dummy.setAttribute(nameAttr, labelName(CURR));
    cal.toXML(scratch, dummy, labelName(CURR));
    // Imported into the read document, where the label is inserted.
    const QDomNode copy = read_domDocument.importNode(dummy.firstChild(), true);
    if (copy.isNull())
        LOG_FILE(LogLevel::WARN, QStringLiteral("The cloned node is NULL: %1").arg(labelName(CURR)));
    return copy;
}

// Reads the file, changes its stored values and labels in place from the record's fields, then
// writes it all back; false when the file was neither read nor started anew, or the write fails.
bool PostData::update()
{
    LOG_TRACE_BEGIN();
    const ReadResult read = readRecordFile(fileName);
    if (read != ReadResult::Read) {
        emit fault(e_fault(507), LOC_FULL);
        // A file that cannot be opened may be fine once it can; a corrupt one would fail every
        // update, so it is kept for a look and the record starts anew.
        if (read == ReadResult::NotRead || !keepCorruptFile(fileName)) {
            LOG_TRACE_END();
            return false;
        }
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("Starting a new postdata XML file: %1").arg(fileName));
        startNewDocument();
    }
    // Runs on the read document before the labels are touched, so stored labels are corrected even
    // if this update does not rewrite them.
    storeLampIntensitiesUnsigned();
    QString tag = QStringLiteral("lastPostTime");
    QString text = lastPostTime.toString(dateTimeFormat);
    // The same time goes into lastPostTime and, by `passed`, into either the success or the
    // failure time; the other keeps what the file held.
    setValue(tag, text);
    if (passed) {
        lastSuccessfulPostTime = lastPostTime;
        tag = QStringLiteral("lastSuccessfulPostTime");
    } else {
        lastFailurePostTime = lastPostTime;
        tag = QStringLiteral("lastFailurePostTime");
    }
    setValue(tag, text);
    tag = QStringLiteral("latestCalImage");
    text = latestCalImage;
    setValue(tag, text);

    tag = QStringLiteral("postErrors");
    text.clear();
    if (getValue(tag, text)) {
        // The stored codes join the list once per run; afterwards the list already holds them.
        if (!storedErrorsMerged && !text.isEmpty())
            for (const QString& part : text.split(QLatin1Char(',')))
                appendError(part.toInt());
        storedErrorsMerged = true;
        // Stored codes go after the record's own: held 5 and stored "3,4" give "5,3,4" when
        // NUM_ERR allows three.
        text = errListToString();
        setValue(tag, text);
    }

    tag = QStringLiteral("historyCount");
    text.clear();
    if (getValue(tag, text)) {
        // Wide enough for the largest stored number plus one; the count wraps within 0 to 255,
        // so a negative stored count comes back into that range.
        int count = int(((qint64(text.toInt()) + 1) % 256 + 256) % 256);
        // A stored count of HIST_FREQ - 1 reaches HIST_FREQ, shifts every label and stores 0;
        // other counts just add one, wrapping past 255, e.g. stored 255 gives 0 and stored -3
        // gives 254.
        if (count == HIST_FREQ) {
            shiftCalLabelsInXml();
            count = 0;
        } else {
            // Otherwise moveNode gets the current, previous and first history labels, and
            // replaceCurr then puts a new current label after historyCount.
            moveCurrToPrev();
            replaceCurr();
        }
        text = QString::number(count);
        setValue(tag, text);
    }

    const bool result = writeModifiedFile(fileName);
    if (!result)
        emit fault(e_fault(508), LOC_FULL);
    LOG_TRACE_END();
    return result;
}

void PostData::startNewDocument()
{
    // A blank record supplies the content, so this record's times, image and errors do not go into
    // the new document.
    PostData blank{QString()};
    QDomDocument doc;
    QDomElement root = doc.createElement(name);
    doc.appendChild(root);
    // A record that nothing has filled writes a new file's content.
    blank.toXML(doc, root, QString());
    read_domDocument = doc;
}

void PostData::storeLampIntensitiesUnsigned()
{
    const QString lampTag = QStringLiteral("lampIntensity");
    const QDomElement root = read_domDocument.documentElement();
    for (QDomElement label = root.firstChildElement(Cal::CAL_LABEL_TAG); !label.isNull();
         label = label.nextSiblingElement(Cal::CAL_LABEL_TAG)) {
        QDomElement lamp = label.firstChildElement(lampTag);
        bool number = false;
        const int stored = lamp.attribute(valueAttr).toInt(&number);
        // Only stored values from -128 to -1 change, to the same byte read unsigned: -1 becomes
        // 255 and -128 becomes 128; others and non-numbers are left alone.
        if (number && stored >= -128 && stored < 0)
            lamp.setAttribute(valueAttr, QString::number(stored + 256));
    }
}

bool PostData::moveCurrToPrev()
{
    QVector<aNode> parentPath{{name, QString()}};
    QVector<aNode> movePath{{Cal::CAL_LABEL_TAG, labelName(CURR)}};
    QVector<aNode> oldPath{{Cal::CAL_LABEL_TAG, labelName(PREV)}};
    QVector<aNode> beforePath{{Cal::CAL_LABEL_TAG, labelName(HIST)}};
    return moveNode(parentPath, movePath, oldPath, beforePath);
}

bool PostData::replaceCurr()
{
    QDomNode parent = findNamedNode(name);
    if (parent.isNull()) {
        LOG_FILE(LogLevel::WARN, QStringLiteral("parentNode does not exist: %1").arg(name));
        return false;
    }
    QString tag = QStringLiteral("historyCount");
    const QDomNode count = findNamedNode(tag);
    if (count.isNull()) {
        LOG_FILE(LogLevel::WARN, QStringLiteral("Could not find node to insert after: %1").arg(tag));
        return false;
    }
    parent.insertAfter(currCalLabel(), count);
    return true;
}

bool PostData::shiftCalLabelsInXml()
{
    QDomNode none;
    QDomNode parent = getNode({{name, QString()}}, none);
    if (parent.isNull()) {
        LOG_FILE(LogLevel::WARN, QStringLiteral("Failed to find node: %1").arg(name));
        return false;
    }
    QString tag = Cal::CAL_LABEL_TAG;
    QDomElement node = findNamedNode(tag).toElement();
    // Walks NUM_CAL elements from the first label, renaming by position: with current, previous,
    // history_1 in that order, current becomes previous with a new current before it, previous
    // becomes history_1 and history_1 becomes history_2.
    for (int i = 0; i < NUM_CAL; ++i) {
        if (node.isNull()) {
            LOG_FILE(LogLevel::WARN, QStringLiteral("Failed to find node: %1").arg(tag));
            return false;
        }
        if (node.attribute(nameAttr) == labelName(CURR)) {
            node.setAttribute(nameAttr, labelName(PREV));
            parent.insertBefore(currCalLabel(), node);
        } else {
            node.setAttribute(nameAttr, QStringLiteral("history_%1").arg(i));
        }
        const QDomElement next = node.nextSiblingElement();
        // A label renamed past the last history slot, history_(MAX_HIST + 1), is removed from the
        // document.
        if (node.attribute(nameAttr) == QStringLiteral("history_%1").arg(MAX_HIST + 1))
            parent.removeChild(node);
        node = next;
    }
    return true;
}
