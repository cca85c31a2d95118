// The scene in the rotor following the simulated motor board's rotor.
#pragma once

#include "boards/SimMotorDrive.h"

#include <mutex>

class RotorScene;

namespace SceneFollower {
// An observer that sets the scene's rotor position where the rotor comes to rest and turns the
// tube into its spun counterpart when a run ends, each with `lock` held (the scene's commands
// take the same lock).
SimMotorDrive::Observer observer(RotorScene& scene, std::mutex& lock);
}  // namespace SceneFollower
