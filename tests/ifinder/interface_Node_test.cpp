// Tests of the debug marker list: nothing is kept, and edits of a filled list.
#include "ifinder/interface_Node.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <climits>

namespace {

// A marker list of its own that the test can fill directly.
class FilledMarkers : public interface_Node {
public:
    void put(int x, int y, unsigned colour) { list.append(new Node{x, y, colour}); }
    std::vector<int> columns() const
    {
        std::vector<int> xs;
        for (const Node* node : list)
            xs.push_back(node->x);
        return xs;
    }
};

TEST(MarkerList, PostedMarkersAreNotKept)
{
    interface_Node* markers = interface_Node::instance();
    EXPECT_EQ(markers, interface_Node::instance());
    markers->addNode(10, 20, 0xFF);
    std::vector<double> values{1.4, 2.5, -1, 7};
    markers->addVector(values, 100, 5, 0xFF0000);
    EXPECT_EQ(markers->size(), 0);
    EXPECT_THROW(markers->getNode(0), std::out_of_range);
}

TEST(MarkerList, EntriesWithNoColumnEndTheVector)
{
    // Converting these to a column would be undefined; the sanitizer build reports any attempt.
    const double inf = std::numeric_limits<double>::infinity();
    for (const double bad : {std::nan(""), inf, 3e9, double(INT_MAX)}) {
        std::vector<double> values{1.0, bad, 2.0};
        interface_Node::instance()->addVector(values, 32767, 5, 0xFF0000);
    }
    EXPECT_EQ(interface_Node::instance()->size(), 0);
}

TEST(MarkerList, RemoveAndRecolour)
{
    const unsigned c = 0xFF0000;
    FilledMarkers markers;
    for (int x : {95, 96, 100, 104, 105})
        markers.put(x, 1, c);
    markers.put(100, 2, 0x00FF00);
    markers.removeNodes(100, 5, c);
    EXPECT_EQ(markers.columns(), (std::vector<int>{95, 105, 100}));  // other colours stay
    EXPECT_EQ(markers.getNode(2)->colour, 0x00FF00u);

    markers.changeColors(105, 1, 0x123456);
    EXPECT_EQ(markers.getNode(1)->colour, 0x123456u);
    EXPECT_EQ(markers.getNode(0)->colour, c);
    EXPECT_EQ(interface_Node::getR(markers.getNode(1)), 0x12u);
    EXPECT_EQ(interface_Node::getG(markers.getNode(1)), 0x34u);
    EXPECT_EQ(interface_Node::getB(markers.getNode(1)), 0x56u);
    EXPECT_THROW(markers.getNode(3), std::out_of_range);
}

}  // namespace
