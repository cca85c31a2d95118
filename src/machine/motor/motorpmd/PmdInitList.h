// The motion chip's initialisation list: 74 fixed frames written in one batch.
#pragma once

class PmdBatchCommand;

namespace PmdInitList {
constexpr int FRAMES = 74;
// The one program-wide batch, built on first use and kept until the program ends.
PmdBatchCommand& batch();
}  // namespace PmdInitList
