// A folder held open for a tree walk that deletes: no link followed, no other file system entered.
#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <sys/types.h>

// Every operation works on the open folder itself, never on its path again, so a link or a file
// system mounted meanwhile cannot lead a walk out of the tree it started in. A sub-folder on
// another device, or listed as a mount point in the mount table, is never opened. Move-only.
class GuardedDir {
public:
    enum class Kind { Folder, Other };
    struct Entry {
        QString name;
        Kind kind;
    };

    // The folder at `path`; nothing when it is missing or no folder (a link to one included).
    static std::optional<GuardedDir> open(const QString& path);

    GuardedDir(GuardedDir&& other) noexcept;
    GuardedDir& operator=(GuardedDir&& other) noexcept;
    GuardedDir(const GuardedDir&) = delete;
    GuardedDir& operator=(const GuardedDir&) = delete;
    ~GuardedDir();

    // The path it was opened by, or its parent's path and its name.
    const QString& path() const { return m_path; }
    QString pathOf(const QString& name) const { return m_path + QLatin1Char('/') + name; }

    // The kind of the entry `name` itself (a link is Other); nothing when there is none.
    std::optional<Kind> kindOf(const QString& name) const;
    // The folders, plain files and links to something that exists, in the order the file system
    // gives them; ".", "..", hidden names (a leading '.') and special files are not listed.
    QList<Entry> entries() const;
    // The sub-folder `name` when it is a folder (not a link) on this folder's device and no mount
    // point; nothing otherwise.
    std::optional<GuardedDir> subfolder(const QString& name) const;
    // Deletes the non-folder entry `name` (a link itself, never its target).
    bool removeFile(const QString& name) const;
    // Deletes the empty sub-folder `name`.
    bool removeFolder(const QString& name) const;

private:
    GuardedDir(int fd, dev_t device, const QString& path) : m_fd(fd), m_device(device), m_path(path) {}

    int m_fd = -1;
    dev_t m_device = 0;
    QString m_path;
};
