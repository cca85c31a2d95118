#pragma once

#include <QtGlobal>

#include <algorithm>

#include <vector>

// The seeds a loop over drawn images checks. The plain run checks every seed of the range; the
// sanitizer runs, many times slower, check a few seeds spread evenly over the same range, enough to
// take the loop's paths under the sanitizer without passing the test time limit.
inline std::vector<quint32> drawnSeeds(quint32 first, quint32 count)
{
#ifdef OXEL_SANITIZED
    const quint32 taken = std::min<quint32>(count, 6);
#else
    const quint32 taken = count;
#endif
    std::vector<quint32> seeds;
    for (quint32 i = 0; i < taken; ++i)
        seeds.push_back(first + quint32(quint64(i) * count / taken));
    return seeds;
}
