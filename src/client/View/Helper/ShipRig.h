#pragma once
#include "core/RefPtr.h"
#include "platform/animation/Quaternion.h"
#include "platform/animation/Vector4.h"
#include "platform/kit/Matrix4.h"
#include "render/VectorParameter.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace Components {
class RenderableInterface;
}

namespace Shared {
class DataMgr;
}

namespace Client {

// The sails and yards of a shown ship: the rig bones that its ship type names are nodes of the
// ship's render mesh. The rig sets the sails (furled 0 to full 1), turns the yards to the wind
// within the limits of their kinds, and tells the sail shader through "g_wind" which way the
// canvas billows. A plain value held by its owner; bound to the first mesh it is applied to.
class ShipRig {
public:
    static constexpr std::size_t kKinds = 5;
    static constexpr std::uint8_t kNoKind = 255;
    // Sail change per second and largest yard turn per call, slow and fast.
    static constexpr float kSlowSailRate = 0.25f;
    static constexpr float kFastSailRate = 1.0f;
    static constexpr float kSlowYardTurn = 0.05236f; // about 3 degrees
    static constexpr float kFastYardTurn = 3.14159265f;

    // Full sails, no bones.
    ShipRig();

    // The rig of the ship type from the rules; a type beyond the table (or no rules) gives a rig
    // without bones, which changes nothing. fast: the fast rates.
    void init(std::uint8_t shipType, const Shared::DataMgr* rules, bool full, bool fast);
    // Moves the sail setting towards the target by the seconds' worth of the sail rate.
    void setSail(float target, float dt);
    // Turns every yard towards the wind coming at the angle (radians, relative to the heading,
    // -pi to pi), by at most the yard rate.
    void turnYards(float windAngle);
    // Which way the sails billow for the wind vector on a ship turned by the heading; nothing
    // before the sails have their parameter.
    void setWind(const anim::Vector4& wind, const anim::Quaternion& heading);
    // The first call matches the mesh's nodes to the bones and gives the sail units "g_wind";
    // every call sets the bones' node matrices. True when this call bound the rig.
    bool apply(Components::RenderableInterface& renderable);

    std::uint8_t shipType() const { return m_shipType; }
    std::uint8_t boneCount() const { return m_boneCount; }
    bool bound() const { return m_bound; }
    bool fast() const { return m_fast; }
    float sail() const { return m_sail; }
    float sailWidth() const { return m_sailWidth; }
    const std::vector<float>& angles() const { return m_angles; }
    // The bone's kind; kNoKind past the kinds the type lists.
    std::uint8_t kind(std::size_t bone) const { return bone < m_kinds.size() ? m_kinds[bone] : kNoKind; }
    Render::VectorParameter* windParameter() const { return m_wind.get(); }

private:
    Core::RefPtr<Render::VectorParameter> m_wind;
    std::vector<kit::Matrix4> m_bindMatrices;
    std::vector<float> m_angles;
    std::vector<const char*> m_names; // interned
    std::vector<std::uint8_t> m_kinds;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_matches; // node, bone
    std::array<float, kKinds> m_largest{};
    std::array<float, kKinds> m_smallest{};
    float m_sail = 1.0f;
    float m_sailWidth = 1.0f; // the square root of the setting
    std::uint8_t m_shipType = 0;
    std::uint8_t m_boneCount = 0;
    bool m_bound = false;
    bool m_fast = false;
};

} // namespace Client
