// Colour plane storage, allocated to be mapped in few page faults and kept between analysis
// images so each analysis does not fault in fresh pages.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace Img {

// Frees what allocatePlane gave.
struct FreePlane {
    void operator()(double* values) const noexcept { std::free(values); }
};
using PlaneMemory = std::unique_ptr<double[], FreePlane>;

// Storage for a plane of `values` (at least 1) doubles, on a cache line; throws std::bad_alloc. A
// plane of 2 MB or more is rounded up to whole 2 MB pages on a 2 MB boundary and offered to the
// kernel for huge pages, so fresh storage is mapped in a few faults rather than one per 4 KB page.
PlaneMemory allocatePlane(size_t values);

// The planes of one image (red, green, blue, then two of values kept by the scans) and the number
// of values each holds.
struct PlaneSet {
    static constexpr int COUNT = 5;
    PlaneMemory planes[COUNT];
    size_t capacity = 0;
};

// A few plane sets handed from one image to the next. The owner (whoever constructs the analyses)
// keeps the pool alive longer than every image built with it; images may be built and destroyed
// on different threads.
class PlanePool {
public:
    explicit PlanePool(size_t maxSets = 2) : maxSets(maxSets) {}
    PlanePool(const PlanePool&) = delete;
    PlanePool& operator=(const PlanePool&) = delete;

    // A kept set of at least `size` values per plane, or an empty set (capacity 0) when none fits.
    PlaneSet take(size_t size);
    // Keeps the set for a later image; beyond maxSets the set is freed.
    void give(PlaneSet set);
    size_t kept() const;

private:
    const size_t maxSets;
    mutable std::mutex mutex;
    std::vector<PlaneSet> sets;
};

}  // namespace Img
