#pragma once

namespace Database {

// Where an object stands on a town map: position in map units, heading in radians.
struct Pose {
    float x = 0.0f;
    float y = 0.0f;
    float heading = 0.0f;
};

} // namespace Database
