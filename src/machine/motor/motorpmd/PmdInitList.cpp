// The motion chip's initialisation list: 74 fixed frames written in one batch.
#include "machine/motor/motorpmd/PmdInitList.h"

#include "machine/motor/motorpmd/PmdBatchCommand.h"
#include "machine/motor/motorpmd/PmdCommands.h"

#include <memory>
#include <vector>

namespace {

// One frame of the list: the opcode and its data values, whose count raw() uses to pick the
// command class.
struct Frame {
    int opcode;
    std::vector<int> data;
};

// Opcode and data of each frame, in sending order (chip set-up: operating and profile modes,
// zero motion values, loop and output settings, then motor output on and the event bits reset).
const Frame FRAMES[] = {
    {0x65, {0x00, 0x31}}, {0x11, {0, 0, 0, 0}}, {0x90, {0, 0, 0, 0}}, {0x91, {0, 0, 0, 0}},
    {0x10, {0, 0, 0, 0}}, {0x4D, {0, 0, 0, 0}}, {0x1A, {}}, {0x12, {0xC0, 0x00}},
    {0x48, {0x00, 0x00, 0x00, 0x07}}, {0x02, {0x00, 0x07}}, {0x13, {0, 0, 0, 0}},
    {0x97, {0x00, 0x0F, 0x42, 0x40}}, {0xAA, {0x3D, 0x09}}, {0xBC, {0x00, 0x05}}, {0xA8, {0, 0}},
    {0xBE, {0, 0}}, {0x6A, {0, 0, 0, 0}}, {0x8D, {0, 0}}, {0xDA, {0, 0}}, {0xDE, {0x00, 0x01, 0x00, 0x01}},
    {0xA0, {0x00, 0x01}}, {0x14, {0, 0, 0, 0}}, {0x25, {0, 0}}, {0x26, {0, 0}}, {0x27, {0, 0}},
    {0x9E, {0, 0}}, {0x95, {0x00, 0x00, 0x03, 0xE8}}, {0x9C, {0x00, 0x80}}, {0x2B, {0, 0}},
    {0x93, {0, 0}}, {0x0F, {0, 0}}, {0x06, {0x7F, 0xFF}}, {0x77, {0, 0}}, {0xDC, {0x00, 0x01}},
    {0xEB, {0, 0}}, {0x2F, {0, 0}}, {0xA2, {0, 0}}, {0xE0, {0x00, 0x03}}, {0xD8, {0, 0}},
    {0x75, {0x00, 0x01}}, {0xE2, {0, 0}}, {0xE8, {0x00, 0x01}}, {0xE4, {0, 0}}, {0x72, {0, 0}},
    {0xE6, {0, 0}}, {0xD6, {0, 0, 0, 0, 0, 0}}, {0xD6, {0, 1, 0, 0, 0, 0}}, {0xD4, {0, 0, 0, 0}},
    {0xD4, {0, 1, 0, 0}}, {0x0C, {0x13, 0x88}}, {0x04, {0, 0, 0, 0}}, {0x04, {0, 1, 0, 0}},
    {0x04, {0, 2, 0, 0}}, {0x04, {0, 3, 0, 0}}, {0x04, {0, 4, 0, 0}}, {0x04, {0, 5, 0, 0}},
    {0x04, {0, 6, 0, 0}}, {0x04, {1, 0, 0, 0}}, {0x04, {1, 1, 0, 0}}, {0x04, {1, 2, 0, 0}},
    {0x04, {1, 3, 0, 0}}, {0x04, {1, 4, 0, 0}}, {0x04, {1, 5, 0, 0}}, {0x04, {1, 6, 0, 0}},
    {0x0A, {0, 0}}, {0x5E, {0, 0, 0, 0}}, {0x5E, {0x00, 0x01, 0x7F, 0xFF}},
    {0x45, {0, 0, 0, 0, 0, 0}}, {0x48, {0x00, 0x01, 0x00, 0x08}}, {0x48, {0x00, 0x02, 0x00, 0x08}},
    {0x48, {0x00, 0x03, 0x00, 0x05}}, {0x65, {0x00, 0x33}}, {0x1A, {}}, {0x34, {0xFE, 0xFF}},
};
// The table's length must equal PmdInitList::FRAMES, so adding or removing a frame without
// changing that constant stops the build.
static_assert(sizeof FRAMES / sizeof FRAMES[0] == PmdInitList::FRAMES);

// Builds the command for one frame from its number of data values. Every frame in FRAMES has 0, 2,
// 4 or 6 values, and the default case takes six.
std::unique_ptr<PmdCommand> raw(const Frame& frame)
{
    const std::vector<int>& d = frame.data;
    switch (d.size()) {
    case 0: return std::make_unique<PmdCmd0Byte>(frame.opcode);
    case 2: return std::make_unique<PmdCmd2Byte>(frame.opcode, d[0], d[1]);
    case 4: return std::make_unique<PmdCmd4Byte>(frame.opcode, d[0], d[1], d[2], d[3]);
    default: return std::make_unique<PmdCmd6Byte>(frame.opcode, d[0], d[1], d[2], d[3], d[4], d[5]);
    }
}

// Builds every command in table order, then a batch over plain pointers to them. members owns the
// commands and is declared before batch, so it is destroyed after batch and the batch never
// outlives what it points to.
struct InitList {
    InitList()
    {
        for (const Frame& frame : FRAMES)
            members.push_back(raw(frame));
        QList<PmdCommand*> pointers;
        for (const auto& member : members)
            pointers.append(member.get());
        batch = std::make_unique<PmdBatchCommand>(pointers);
    }
    std::vector<std::unique_ptr<PmdCommand>> members;
    std::unique_ptr<PmdBatchCommand> batch;
};

}  // namespace

PmdBatchCommand& PmdInitList::batch()
{
    // The list is a function-local static, so it is built on the first call only. Concurrent first
    // callers wait for that one construction, and later calls return the same batch.
    static InitList list;
    return *list.batch;
}
