// The upload of the stored results file to the configured FTP server.
#pragma once

#include <QString>

#include <chrono>
#include <functional>

// Runs busybox's ftpput directly with an argument list (no shell), anonymous, and waits for it
// on the calling thread at most a time limit of the machine clock; a program still running then
// is killed. The file is stored under a temporary name and renamed to its own once it has
// arrived whole, so a cut-off transfer leaves the server's earlier copy in place. The server is
// the configuration's HOST_KEY; an empty one means no upload.
namespace ResultsUpload {

inline constexpr const char* HOST_KEY = "support.ftp.host";
inline constexpr const char* PROGRAM = "/bin/busybox";
inline constexpr const char* REMOTE_FILE = "/browsable.xml";
// The name the transfer writes; a cut-off one leaves a partial file under it, never under
// REMOTE_FILE.
inline constexpr const char* PARTIAL_REMOTE_FILE = "/browsable.xml.part";
// Left on the internal storage by other software; this program never writes it.
inline constexpr const char* LOCAL_FILE = "/mnt/storage/agglomeration.xml";
// The main thread stands still while the upload runs, so it gets this long and no longer: the
// transfer and the rename together.
inline constexpr std::chrono::milliseconds TIME_LIMIT{30000};
// How often the waits look whether what they wait for has happened.
inline constexpr std::chrono::milliseconds POLL{50};

enum class Outcome {
    NoHost,       // no server configured: nothing run
    RefusedHost,  // the configured server is no host name: nothing run
    NotStarted,   // the upload program could not be started
    TimedOut,     // killed at the time limit
    Failed,       // ended with a nonzero status or by a signal, or the rename failed
    Sent,         // ended with status 0 and renamed to REMOTE_FILE
};

// A host name, or an IPv4 address, of letters, digits, "." and "-" beginning with a letter or
// digit, with an optional ":port" (1 to 65535).
bool acceptableHost(const QString& host);

// Uploads LOCAL_FILE (under the path root) to `host` as PARTIAL_REMOTE_FILE and renames it to
// REMOTE_FILE; logs what became of it.
Outcome upload(const QString& host, std::chrono::milliseconds limit = TIME_LIMIT);

// Asks `done` until it holds (true) or the machine clock's elapsed time reaches `deadline`
// (false), sleeping on that clock between the questions, at most POLL each time.
bool waitUntil(std::chrono::nanoseconds deadline, const std::function<bool()>& done);

// The upload to the configured server.
Outcome uploadToConfiguredHost();

}  // namespace ResultsUpload
