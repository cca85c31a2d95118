// Loads a stored raw image file for the analysis tool and tells a usable frame from bad input.
#include "RawInput.h"

#include "ifinder/RawImage.h"

#include <QFile>
#include <QtEndian>

namespace RawInput {

QString problem(const QString& path, const RawImage& frame)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read");
    // The reader takes any file without the header word as a headerless frame and pads a short
    // one with zeros; a header whose sizes the file does not match leaves the width at -1. So a
    // headerless file must have the frame's exact size, and a file with a header a valid width.
    const QByteArray first = file.read(4);
    const bool header = first.size() == 4 && qFromLittleEndian<qint32>(first.constData()) == RawImage::HEADER_SIZE;
    const qint64 headerlessBytes = 2LL * RawImage::HEADERLESS_WIDTH * RawImage::HEADERLESS_HEIGHT;
    const bool whole = frame.getWidth() > 0 && frame.getHeight() > 0 &&
                       frame.getPixels()->size() == qsizetype(frame.getWidth()) * frame.getHeight();
    if (!whole || (!header && file.size() != headerlessBytes))
        return QStringLiteral("is truncated or not a raw image file");
    return QString();
}

}  // namespace RawInput
