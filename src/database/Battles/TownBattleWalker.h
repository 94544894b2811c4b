#pragma once
#include "database/Geometry/Vector2.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Database {

template <class R>
struct SyncBody;
class TownBattle;

// Something that walks a town battle along a timed path (an attacking soldier, the battering
// ram): its position at a world step and the points still ahead, each with the step at which it
// is reached.
class TownBattleWalker {
public:
    static constexpr std::uint8_t kLayoutVersion = 1;

    struct PathPoint {
        Vector2 position;
        std::uint32_t step = 0;

        template <class Self, class V>
        static void fields(Self& self, V& v, std::uint32_t)
        {
            v.field(self.position, self.step);
        }

        bool operator==(const PathPoint&) const = default;
    };

    // Starts at the first point and heads for the second; nothing for no point.
    void setPath(std::span<const PathPoint> points);
    // Starts at the last point and walks the path back to the first.
    void setPathReversed(std::span<const PathPoint> points);
    // Walks on to step t, passing the points reached by then; an earlier step changes nothing.
    void advanceTo(std::uint32_t t);
    // The source's path, position and movement, moved by the offset.
    void copyPathShifted(const TownBattleWalker& source, Vector2 offset);

    // The next point is the last.
    const std::vector<PathPoint>& pendingPoints() const { return m_pendingPoints; }
    Vector2 position() const { return m_position; }
    Vector2 velocity() const { return m_velocity; } // map units per step
    Vector2 direction() const { return m_direction; }
    Vector2 secondDirection() const { return m_secondDirection; }
    void setDirections(Vector2 direction, Vector2 secondDirection);
    std::uint32_t step() const { return m_step; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.field(self.m_pendingPoints, self.m_position, self.m_velocity);
        if (version >= 1) {
            v.field(self.m_direction, self.m_secondDirection);
        }
        v.field(self.m_step);
        v.onLoad(self, [](auto& walker) { walker.repairDirections(); });
    }

private:
    // The synchronisation reads the path and sets a soldier's position as the server sends them.
    friend struct SyncBody<TownBattle>;

    // Velocity towards the next point, from the current position and step.
    void headForNextPoint();
    // Takes the points reached by step t as the position; t itself once none is left.
    void popReachedPoints(std::uint32_t t);
    // A direction far from unit length was not written by a walker.
    void repairDirections();

    std::vector<PathPoint> m_pendingPoints;
    Vector2 m_position;
    Vector2 m_velocity{0.0f, 1.0f};
    Vector2 m_direction{0.0f, 1.0f};
    Vector2 m_secondDirection{0.0f, 1.0f};
    std::uint32_t m_step = 0;
};

} // namespace Database
