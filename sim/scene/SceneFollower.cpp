// The scene in the rotor following the simulated motor board's rotor.
#include "scene/SceneFollower.h"

#include "scene/RotorScene.h"

#include <cstdio>

SimMotorDrive::Observer SceneFollower::observer(RotorScene& scene, std::mutex& lock)
{
    SimMotorDrive::Observer follower;
    follower.positionReached = [&scene, &lock](int counts) {
        std::lock_guard locker(lock);
        QString error;
        if (!scene.setRotorPosition(counts, error))
            std::fprintf(stderr, "rotor position %d: %s\n", counts, qPrintable(error));
    };
    follower.runCompleted = [&scene, &lock] {
        std::lock_guard locker(lock);
        QString error;
        // A rotor without a tube that changes when spun stays as it is.
        scene.spin(error);
    };
    return follower;
}
