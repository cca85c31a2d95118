// The last frame the program's camera saved, as the front panel shows it.
#include "panel/PanelCamera.h"

#include "ifinder/Image.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"
#include "images/SceneRenderer.h"

#include <QBuffer>
#include <QDir>

namespace PanelCamera {

QFileInfo newestFrame(const QString& folder)
{
    // QDir::Time sorts by modification time with the newest first, so the first entry is the
    // newest .raw file; QDir::Files leaves out folders.
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.raw")}, QDir::Files, QDir::Time);
    return files.isEmpty() ? QFileInfo() : files.first();
}

QByteArray png(const QString& rawPath, QString* error)
{
    ImageEnvironment environment;
    RawImage raw(rawPath, environment);
    // A non-empty readProblem means the reader could not take the file, and that text becomes the
    // caller's error.
    if (!raw.readProblem().isEmpty()) {
        *error = raw.readProblem();
        return {};
    }
    Img::Image image;
    // Only a return of 1 counts as a demosaiced image; any other value gives an empty result.
    if (image.put_image(&raw) != 1) {
        *error = QStringLiteral("the frame cannot be demosaiced");
        return {};
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes into `bytes`, so the encoded PNG ends up in the array that is returned.
    buffer.open(QIODevice::WriteOnly);
    SceneRenderer::preview(image).save(&buffer, "PNG");
    return bytes;
}

}  // namespace PanelCamera

QByteArray PanelCameraPicture::png()
{
    const QFileInfo frame = PanelCamera::newestFrame(m_folder);
    if (!frame.exists())
        return {};
    // A frame rewritten under the same path but with a new size or time gives a new identity.
    const QString identity = QStringLiteral("%1 %2 %3")
                                 .arg(frame.filePath())
                                 .arg(frame.size())
                                 .arg(frame.lastModified().toMSecsSinceEpoch());
    if (identity != m_frame) {
        QString error;
        // The error is dropped here, and a failed frame caches an empty picture under its
        // identity, so it is not read again until the file changes.
        m_png = PanelCamera::png(frame.filePath(), &error);
        m_frame = identity;
    }
    return m_png;
}
