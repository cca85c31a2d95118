// Colour plane storage, allocated to be mapped in few page faults and kept between analysis
// images so each analysis does not fault in fresh pages.
#include "ifinder/PlanePool.h"

#include <new>

#include <sys/mman.h>

namespace Img {

namespace {

constexpr size_t HUGE_PAGE = size_t(2) << 20;
constexpr size_t CACHE_LINE = 64;

}  // namespace

PlaneMemory allocatePlane(size_t values)
{
    size_t bytes = values * sizeof(double);
    const bool huge = bytes >= HUGE_PAGE;
    // A large plane takes whole huge pages: a tube frame's plane is just under two.
    if (huge)
        bytes = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    void* storage = nullptr;
    if (posix_memalign(&storage, huge ? HUGE_PAGE : CACHE_LINE, bytes) != 0)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // Advice only: where the kernel has no huge pages to give, the plane keeps small ones.
    if (huge)
        madvise(storage, bytes, MADV_HUGEPAGE);
#endif
    return PlaneMemory(static_cast<double*>(storage));
}

PlaneSet PlanePool::take(size_t size)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = sets.begin(); it != sets.end(); ++it)
        if (it->capacity >= size) {
            PlaneSet set = std::move(*it);
            sets.erase(it);
            return set;
        }
    return {};
}

void PlanePool::give(PlaneSet set)
{
    if (set.capacity == 0)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    if (sets.size() < maxSets)
        sets.push_back(std::move(set));
}

size_t PlanePool::kept() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return sets.size();
}

}  // namespace Img
