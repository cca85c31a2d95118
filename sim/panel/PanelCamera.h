// The last frame the program's camera saved, as the front panel shows it.
#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QString>

namespace PanelCamera {

// The newest raw image file in `folder` (the program's image store), or an empty info.
QFileInfo newestFrame(const QString& folder);
// The frame demosaiced as the analysis sees it, as a PNG; empty with the reader's reason in
// `error` when the file is no whole raw image.
QByteArray png(const QString& rawPath, QString* error);

}  // namespace PanelCamera
