// The descriptors a program was started with open for writing.
#include "StartingOutputs.h"

#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace StartingOutputs {

namespace {

struct Output {
    int descriptor;
    // Where the descriptor is reached now.
    int now;
    dev_t device;
    ino_t inode;
};

std::mutex lock;
std::vector<Output> outputs;

bool sameFile(const struct stat& status, const Output& output)
{
    return status.st_dev == output.device && status.st_ino == output.inode;
}

// Whether `output` is still reached, open for writing on the file it was recorded with.
bool stillThere(const Output& output)
{
    struct stat status {};
    const int flags = ::fcntl(output.now, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && ::fstat(output.now, &status) == 0 && sameFile(status, output);
}

}  // namespace

void record()
{
    std::vector<Output> found;
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder) {
        // The folder's own descriptor, open for reading, is left out with the others that are.
        while (const dirent* entry = ::readdir(folder)) {
            char* end = nullptr;
            const long descriptor = std::strtol(entry->d_name, &end, 10);
            struct stat status {};
            const int flags = ::fcntl(int(descriptor), F_GETFL);
            if (end == entry->d_name || *end != '\0' || flags < 0 || (flags & O_ACCMODE) == O_RDONLY
                || ::fstat(int(descriptor), &status) != 0)
                continue;
            found.push_back({int(descriptor), int(descriptor), status.st_dev, status.st_ino});
        }
        ::closedir(folder);
    }
    const std::lock_guard locked(lock);
    outputs = std::move(found);
}

void moved(int descriptor, int now)
{
    const std::lock_guard locked(lock);
    for (Output& output : outputs)
        if (output.descriptor == descriptor)
            output.now = now;
}

int reach(int descriptor)
{
    const std::lock_guard locked(lock);
    for (const Output& output : outputs)
        if (output.descriptor == descriptor)
            return stillThere(output) ? output.now : -1;
    return -1;
}

int reachSameFile(const struct stat& status, int preferred)
{
    const std::lock_guard locked(lock);
    int found = -1;
    for (const Output& output : outputs) {
        if (!sameFile(status, output) || !stillThere(output))
            continue;
        if (found < 0 || output.descriptor == preferred)
            found = output.now;
    }
    return found;
}

}  // namespace StartingOutputs
