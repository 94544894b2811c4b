#pragma once
#include "core/RefPtr.h"
#include "database/Record.h"
#include "database/SeaMap/SeaMapNode.h"

#include <cstdint>

namespace Database {

class World;

// A piece of flotsam: lies still on the sea map until its timer runs out.
class Flotsam : public Record<Flotsam> {
public:
    static constexpr const char* kTypeName = "Flotsam";
    static constexpr std::uint32_t kTypeVersion = 1;

    static constexpr std::uint32_t kDefaultValue = 5;
    // Timer steps from this one up mean no timer.
    static constexpr std::uint32_t kNoTimer = 0xFFFFFFFE;

    Flotsam();
    ~Flotsam() override;

    // Joins the world's flotsam list unless the flotsam has a world already.
    void initialize(std::uint32_t value, std::uint32_t timerStep, World* world);
    // Leaves the sea map's proximity list and the world's flotsam list.
    void unlinkFromSeaMap();

    World* world() const { return m_world.get(); }
    SeaMapNode& node() { return m_node; }
    const SeaMapNode& node() const { return m_node; }
    std::uint32_t value() const { return m_value; }
    // The world step at which the timer runs out.
    std::uint32_t timerStep() const { return m_timerStep; }
    bool hasTimer() const { return m_timerStep < kNoTimer; }
    void setTimerStep(std::uint32_t step) { m_timerStep = step; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.base(self);
        v.field(self.m_world, self.m_node, self.m_value);
        v.since(version, 1, self.m_timerStep, 0u);
    }

private:
    Core::RefPtr<World> m_world;
    SeaMapNode m_node;
    std::uint32_t m_value = kDefaultValue;
    std::uint32_t m_timerStep = 0;
};

} // namespace Database
