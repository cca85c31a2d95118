// The last frame the program's camera saved, as the front panel shows it.
#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QString>

#include <utility>

namespace PanelCamera {

// The newest raw image file in `folder` (the program's image store), or an empty info.
QFileInfo newestFrame(const QString& folder);
// The frame demosaiced as the analysis sees it, as a PNG; empty with the reader's reason in
// `error` when the file is no whole raw image.
QByteArray png(const QString& rawPath, QString* error);

}  // namespace PanelCamera

// The newest frame's picture, made once for each frame the camera saves and kept until the next
// one: a frame is known by its file's name, size and time of last change, so one saved again
// under the same name is made anew.
class PanelCameraPicture {
public:
    explicit PanelCameraPicture(QString folder) : m_folder(std::move(folder)) {}

    // The picture of the newest frame in the folder; empty when there is none or it is no whole
    // raw image.
    QByteArray png();

private:
    QString m_folder;
    QString m_frame;
    QByteArray m_png;
};
