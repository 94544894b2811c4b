#pragma once
// Stand-in for the culling structures' box visible until they are built: it keeps its owner,
// its visibility group and its box; its list logs the calls that matter.
#include "core/ReferencedObject.h"

#include <array>
#include <cstdint>

namespace Visibility {

// Something a culling list can find: an owner (not counted; the owner holds the visible) and a
// box given as minimum then maximum, four floats each.
class AabbVisible : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Visibility::AabbVisible";

    virtual void setOwner(Core::ReferencedObject* owner) { m_owner = owner; }
    // The group is a process-wide value shared with the views; its address names it.
    virtual void setVisibilityGroup(const std::uint32_t* group) { m_group = group; }
    virtual void setBounds(const std::array<float, 4>& minimum, const std::array<float, 4>& maximum);

    Core::ReferencedObject* owner() const { return m_owner; }
    const std::uint32_t* visibilityGroup() const { return m_group; }
    const std::array<float, 4>& minimum() const { return m_minimum; }
    const std::array<float, 4>& maximum() const { return m_maximum; }

private:
    Core::ReferencedObject* m_owner = nullptr;
    const std::uint32_t* m_group = nullptr;
    std::array<float, 4> m_minimum{};
    std::array<float, 4> m_maximum{};
};

// The plain box visible the lists make.
class BasicAabbVisible : public AabbVisible {
public:
    static constexpr const char* kTypeName = "Visibility::BasicAabbVisible";
};

} // namespace Visibility
