// The motion chip's commands: unit conversion and the raw frames of fixed command lists.
#include "machine/motor/motorpmd/PmdCommands.h"

#include <initializer_list>

namespace {

// The servo cycle as the chip's single-precision figure.
const double CYCLE = double(5.12e-5f);
constexpr double FRACTION = 65536.0;

// Truncation toward zero, held within the 32-bit word (an infinite or undefined figure gives 0).
int truncated(double value)
{
    if (!(value == value) || value > 2147483647.0 || value < -2147483648.0)
        return value > 0 ? 2147483647 : value < 0 ? int(-2147483647 - 1) : 0;
    return int(value);
}

void setBytes(PmdCommand& command, std::initializer_list<int> bytes)
{
    int position = PMD_DATA;
    for (const int byte : bytes)
        command.setat(position++, static_cast<signed char>(byte));
}

}  // namespace

namespace PmdUnits {

int velocity(float revPerSecond)
{
    const float counts = revPerSecond * 2048.0f;
    return truncated(double(counts) * CYCLE * FRACTION + 0.5);
}

int acceleration(float revPerSecondSquared)
{
    const float counts = revPerSecondSquared * 2048.0f;
    return truncated(double(counts) * CYCLE * CYCLE * FRACTION + 0.5);
}

float revPerSecond(int chipVelocity)
{
    return float(chipVelocity / FRACTION / CYCLE / 2048.0);
}

}  // namespace PmdUnits

PmdCmd2Byte::PmdCmd2Byte(int opcode, int b1, int b2) : PmdCommand(opcode, 2, 0)
{
    setBytes(*this, {b1, b2});
}

PmdCmd4Byte::PmdCmd4Byte(int opcode, int b1, int b2, int b3, int b4) : PmdCommand(opcode, 4, 0)
{
    setBytes(*this, {b1, b2, b3, b4});
}

PmdCmd6Byte::PmdCmd6Byte(int opcode, int b1, int b2, int b3, int b4, int b5, int b6)
    : PmdCommand(opcode, 6, 0)
{
    setBytes(*this, {b1, b2, b3, b4, b5, b6});
}
