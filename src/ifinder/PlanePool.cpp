// Colour plane storage kept between analysis images, so each analysis does not fault in fresh pages.
#include "ifinder/PlanePool.h"

namespace Img {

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
