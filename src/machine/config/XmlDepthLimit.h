// The nesting limit that every XML reader of the program applies.
#pragma once

class QXmlStreamReader;

// Counts the elements open around a stream reader's position. Elements nested deeper than
// MAX_DEPTH make a document unreadable: the readers and Qt's DOM spend a call per level, when
// reading, writing and freeing, and no settings or record file comes near the limit.
class XmlDepthLimit {
public:
    static constexpr int MAX_DEPTH = 256;

    // Counts the element start the reader is at. Past the limit it raises the reader's error
    // ("elements nested deeper than 256") and returns false without counting the element.
    bool enter(QXmlStreamReader& reader);
    // Counts the end of an element that enter() admitted.
    void leave() { --depth; }

private:
    int depth = 0;
};
