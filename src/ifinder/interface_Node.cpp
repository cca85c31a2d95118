// The process-wide list of coloured debug markers that the image analysis posts.
#include "ifinder/interface_Node.h"

#include <climits>
#include <stdexcept>

interface_Node* interface_Node::instance()
{
    // Made once, also when analyses on several threads start at the same moment.
    static interface_Node* const theInstance = new interface_Node;
    return theInstance;
}

void interface_Node::reset()
{
    instance()->clearNodes();
}

interface_Node::~interface_Node()
{
    clearNodes();
}

void interface_Node::clearNodes()
{
    qDeleteAll(list);
    list.clear();
}

void interface_Node::addNode(int, int, unsigned)
{
    // Markers are not kept: the debug view they served is not part of this program.
}

namespace {
// The largest entry whose column, offset by any short, still fits an int.
constexpr double MAX_ENTRY = double(INT_MAX) - 32768.0;
}  // namespace

void interface_Node::addVector(std::vector<double>& values, short columnOffset, int firstRow, unsigned colour)
{
    if (values.empty() || firstRow < 0)
        return;
    for (size_t i = 0; i < values.size(); ++i) {
        // A negative entry ends the list; so do entries with no column (not a number, infinite,
        // or too large for one).
        if (!(values[i] >= 0 && values[i] < MAX_ENTRY))
            break;
        addNode(int(values[i] + 0.5) + columnOffset, firstRow + int(i), colour);
    }
}

Node* interface_Node::getNode(int index) const
{
    if (index < 0 || index >= list.size())
        throw std::out_of_range("interface_Node::getNode");
    return list.at(index);
}

void interface_Node::removeNodes(int x, int range, unsigned colour)
{
    for (qsizetype i = 0; i < list.size();) {
        Node* node = list.at(i);
        if (node->colour == colour && node->x > x - range && node->x < x + range) {
            delete node;
            list.removeAt(i);
        } else {
            ++i;
        }
    }
}

void interface_Node::changeColors(int x, int y, unsigned colour)
{
    for (Node* node : list)
        if (node->x == x && node->y == y)
            node->colour = colour;
}
