// The rename that puts an uploaded file in place on the FTP server, over the server's control
// connection.
#pragma once

#include <QString>

#include <chrono>

// ftpput only stores a file; the upload stores under a temporary name and renames it afterwards,
// so that the server's file is replaced only by a whole one. This is that rename: a plain FTP
// control connection (IPv4), the anonymous login ftpput uses, RNFR and RNTO, then QUIT.
namespace FtpRename {

// The port when the host names none.
inline constexpr int DEFAULT_PORT = 21;

// Renames `from` to `to` on `host` ("NAME" or "NAME:PORT", already checked to be a host name),
// waiting on the machine clock until its elapsed time reaches `deadline` and no longer. Empty
// when the server renamed it; otherwise what went wrong, for the log.
QString rename(const QString& host, const QString& from, const QString& to, std::chrono::nanoseconds deadline);

}  // namespace FtpRename
