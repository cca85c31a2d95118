// Follows a log file as it grows, for the front panel's log pane.
#include "panel/PanelLogTail.h"

#include <QFile>

QByteArray PanelLogTail::take()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A log that appears later is all new.
        m_offset = qMax<qint64>(m_offset, 0);
        return {};
    }
    const qint64 size = file.size();
    bool fromLineStart = false;
    if (m_offset < 0) {
        m_offset = qMax<qint64>(0, size - START_BYTES);
        fromLineStart = m_offset > 0;
    } else if (size < m_offset) {
        m_offset = 0;
    }
    if (size == m_offset || !file.seek(m_offset))
        return {};
    QByteArray text = file.read(qMin(size - m_offset, CHUNK_BYTES));
    m_offset += text.size();
    if (fromLineStart)
        text.remove(0, text.indexOf('\n') + 1);
    return text;
}
