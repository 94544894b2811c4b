#pragma once
#include "core/RefPtr.h"
#include "database/Record.h"
#include "database/SeaMap/SeaMapNode.h"

#include <cstdint>

namespace Database {

class Trek;
class World;

// An attack on a land trek while it lasts; the simulation resolves it at its due step.
class TrekBattle : public Record<TrekBattle> {
public:
    static constexpr const char* kTypeName = "TrekBattle";
    static constexpr std::uint32_t kTypeVersion = 1;

    // Half a day of world steps from set-up to resolution.
    static constexpr std::uint32_t kDuration = 128;

    TrekBattle();
    ~TrekBattle() override;

    // Due half a day after the world's current step; at step 0 without a world.
    void initialize(World* world, Trek* trek, float factor, std::uint8_t flag);
    // Lets world and trek go, leaves the sea map's list and is due at 0.
    void release();

    World* world() const { return m_world.get(); }
    Trek* trek() const { return m_trek.get(); }
    SeaMapNode& mapNode() { return m_mapNode; }
    const SeaMapNode& mapNode() const { return m_mapNode; }
    std::uint32_t dueStep() const { return m_dueStep; }
    float factor() const { return m_factor; }
    std::uint8_t flag() const { return m_flag; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.base(self);
        v.field(self.m_world, self.m_trek, self.m_mapNode, self.m_dueStep);
        v.since(version, 1, self.m_factor, 1.0f);
        v.since(version, 1, self.m_flag, std::uint8_t{0});
    }

private:
    Core::RefPtr<World> m_world;
    Core::RefPtr<Trek> m_trek;
    SeaMapNode m_mapNode;
    std::uint32_t m_dueStep = 0; // world step
    float m_factor = 1.0f;
    std::uint8_t m_flag = 0;
};

} // namespace Database
