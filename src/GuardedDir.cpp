// A folder held open for a tree walk that deletes: no link followed, no other file system entered.
#include "GuardedDir.h"

#include "MountTable.h"
#include "platform/PathRoot.h"

#include <QDir>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

// Names go out in the local 8-bit encoding, the same one entries() decodes them from, so a listed
// name can be passed back to kindOf, subfolder or the removes unchanged.
QByteArray encoded(const QString& name)
{
    return name.toLocal8Bit();
}

// True when the mount table lists `path` (a path on this host) as a mount point.
bool listedAsMountPoint(const QString& path)
{
    // Both sides are cleaned before comparing, so "/mnt/data/" and "/mnt/data" match; lines with
    // no mount point are skipped. MountTable::read is called again on each check.
    const QString wanted = QDir::cleanPath(path);
    for (const QByteArray& line : MountTable::read().lines) {
        const QString mountPoint = MountTable::parseLine(line).mountPoint;
        if (!mountPoint.isEmpty() && QDir::cleanPath(PathRoot::map(mountPoint)) == wanted)
            return true;
    }
    return false;
}

}  // namespace

// O_DIRECTORY fails on anything but a folder and O_NOFOLLOW on a link as the last component. The
// device is taken from the open descriptor, so every later subfolder is compared against this
// folder itself and not against its path.
std::optional<GuardedDir> GuardedDir::open(const QString& path)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return GuardedDir(fd, info.st_dev, QDir::cleanPath(path));
}

// The moved-from object keeps fd -1, so its destructor closes nothing.
GuardedDir::GuardedDir(GuardedDir&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_device(other.m_device), m_path(std::move(other.m_path))
{
}

GuardedDir& GuardedDir::operator=(GuardedDir&& other) noexcept
{
    // Without this check a self-move would close the descriptor and then keep the closed number.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_device = other.m_device;
        m_path = std::move(other.m_path);
    }
    return *this;
}

GuardedDir::~GuardedDir()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<GuardedDir::Kind> GuardedDir::kindOf(const QString& name) const
{
    struct stat info {};
    // Looked up relative to the open folder without following a link, so a link to a folder is
    // Other.
    if (::fstatat(m_fd, encoded(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return S_ISDIR(info.st_mode) ? Kind::Folder : Kind::Other;
}

QList<GuardedDir::Entry> GuardedDir::entries() const
{
    QList<Entry> listed;
    // The stream takes its own descriptor, so this folder's stays open and unmoved.
    const int listFd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* stream = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!stream) {
        if (listFd >= 0)
            ::close(listFd);
        return listed;
    }
    while (const dirent* item = ::readdir(stream)) {
        // One test skips ".", ".." and every hidden name.
        if (item->d_name[0] == '.')
            continue;
        struct stat info {};
        // An entry removed between readdir and this call is skipped.
        if (::fstatat(m_fd, item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const QString name = QString::fromLocal8Bit(item->d_name);
        if (S_ISDIR(info.st_mode)) {
            listed.append({name, Kind::Folder});
        } else if (S_ISREG(info.st_mode)) {
            listed.append({name, Kind::Other});
        } else if (S_ISLNK(info.st_mode)) {
            struct stat target {};
            if (::fstatat(m_fd, item->d_name, &target, 0) == 0)
                listed.append({name, Kind::Other});
        }
    }
    ::closedir(stream);
    return listed;
}

std::optional<GuardedDir> GuardedDir::subfolder(const QString& name) const
{
    // The device check alone would let through a mount point on this same device; the mount-table
    // check refuses that one too.
    const int fd = ::openat(m_fd, encoded(name).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_dev != m_device || listedAsMountPoint(pathOf(name))) {
        ::close(fd);
        return std::nullopt;
    }
    return GuardedDir(fd, m_device, pathOf(name));
}

bool GuardedDir::removeFile(const QString& name) const
{
    // Flag 0 makes unlinkat fail on a folder and remove a link rather than its target.
    return ::unlinkat(m_fd, encoded(name).constData(), 0) == 0;
}

bool GuardedDir::removeFolder(const QString& name) const
{
    // AT_REMOVEDIR fails on a folder that still has entries, so a walk must empty it first.
    return ::unlinkat(m_fd, encoded(name).constData(), AT_REMOVEDIR) == 0;
}
