// The process-wide list of coloured debug markers that the image analysis posts.
#pragma once

#include <QList>

#include <vector>

// One debug marker: an image position and a 0xRRGGBB colour.
struct Node {
    int x;
    int y;
    unsigned colour;
};

// The marker list. Markers are posted but not kept (addNode stores nothing), so the list stays
// empty and the operations that read or edit it find nothing; nothing draws it.
class interface_Node {
public:
    static interface_Node* instance();
    // Deletes every marker of the single list.
    static void reset();

    int size() const { return list.size(); }
    void addNode(int x, int y, unsigned colour);
    // One marker per entry, entry i at column (entry + 0.5 truncated) + columnOffset and row
    // firstRow + i; stops at the first entry that is negative, not a number, infinite or too large
    // for a column.
    void addVector(std::vector<double>& values, short columnOffset, int firstRow, unsigned colour);
    // The marker at `index`; throws std::out_of_range outside the list.
    Node* getNode(int index) const;
    // Deletes the markers of `colour` whose column lies strictly between x - range and x + range.
    void removeNodes(int x, int range, unsigned colour);
    // Recolours every marker at exactly (x, y).
    void changeColors(int x, int y, unsigned colour);

    static unsigned getR(const Node* node) { return (node->colour >> 16) & 0xFF; }
    static unsigned getG(const Node* node) { return (node->colour >> 8) & 0xFF; }
    static unsigned getB(const Node* node) { return node->colour & 0xFF; }

protected:
    interface_Node() = default;
    ~interface_Node();
    interface_Node(const interface_Node&) = delete;
    interface_Node& operator=(const interface_Node&) = delete;
    void clearNodes();

    QList<Node*> list;
};
