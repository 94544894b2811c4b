#pragma once
#include "core/RefPtr.h"
#include "database/Geometry/Vector4.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Database {

class SeaBattleShip;

// The guns of a ship in a sea battle: where they stand on the ship and the firing state of
// the two sides (0 port, 1 starboard).
struct ShipGuns {
    static constexpr std::size_t kSides = 2;
    static constexpr std::uint8_t kNotFiring = 255;
    // A side may fire once its reload progress has reached this.
    static constexpr float kReloaded = 1.0f;

    // A gun of a ship type: x, height, z and the ship class it belongs to.
    using GunEntry = std::array<float, 4>;

    ShipGuns();
    ~ShipGuns();

    // A mirrored pair of gun points (port with x negated, then starboard) for each gun of the
    // ship class; both sides loaded and not firing.
    void setup(std::uint8_t shipClass, std::span<const GunEntry> gunTable);
    // Sides unloaded and not firing, side targets let go, no gun points (their storage kept).
    void reset();
    // As reset, and the gun points' storage freed.
    void clear();

    std::vector<Vector4> gunPoints; // relative to the ship
    std::array<Core::RefPtr<SeaBattleShip>, kSides> sideTargets; // the enemy each side aims at, or none
    std::array<float, kSides> sideReload = {};
    std::array<std::uint8_t, kSides> sideFiring = {kNotFiring, kNotFiring}; // the side number, or 255
    std::uint8_t ammunition = 0; // kind chosen by the player

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.gunPoints, self.sideTargets, self.sideReload, self.sideFiring, self.ammunition);
    }
};

} // namespace Database
