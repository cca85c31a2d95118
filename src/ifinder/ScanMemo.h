// Scans already made of one analysis image, kept so finders that read the same rows of the same
// planes with the same scan make it once.
#pragma once

#include <compare>
#include <map>
#include <vector>

namespace Img {

class ScanMemo {
public:
    // Which scan, over which columns and rows: the same key on the same planes gives the same values.
    struct Key {
        int kind;
        int start;
        int end;
        int firstRow;
        int rowCount;
        auto operator<=>(const Key&) const = default;
    };

    // The values made for the key, made by make() the first time; what make() throws passes
    // through and nothing is kept.
    template <class Make>
    std::vector<double> get(const Key& key, Make make)
    {
        const auto found = scans.find(key);
        if (found != scans.end())
            return found->second;
        std::vector<double> values = make();
        scans.emplace(key, values);
        return values;
    }
    // Forgets every scan: the planes were rebuilt.
    void clear() { scans.clear(); }

private:
    std::map<Key, std::vector<double>> scans;
};

}  // namespace Img
