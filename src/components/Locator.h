#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "platform/animation/Transform.h"
#include "platform/kit/Matrix4.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Components {

// A mesh node whose name starts with one of the reserved prefixes: where a particle system, an
// extra emitter, a child asset, a critter or a spawn point belongs on the mesh.
class Locator : public Core::ReferencedObject {
public:
    // The longest locator name.
    static constexpr std::size_t kMaxNameLength = 63;

    struct Prefix {
        std::string_view text;
        // How the locator's name is taken from the node name's parts (counted from 1, split at
        // every "_"): parts 3 and 4 without digits, or part 2.
        bool effectName;
    };
    // Tested in this order; the first that starts the node name wins (case-sensitive).
    static constexpr std::array<Prefix, 5> kPrefixes = {{
        {"fx_ps_", true},
        {"fx_pe_", true},
        {"asset_", false},
        {"critter_", false},
        {"spawn_", false},
    }};
    enum PrefixIndex : std::size_t { ParticleSystem = 0, ParticleEmitter, ChildAsset, Critter, SpawnPoint };

    Locator(std::uint32_t kind, const anim::Transform& transform, const char* name, const char* nodeName);
    ~Locator() override;

    // The name hash of the prefix that matched.
    std::uint32_t kind() const { return m_kind; }
    const anim::Transform& transform() const { return m_transform; }
    // Interned.
    const char* name() const { return m_name; }
    const char* nodeName() const { return m_nodeName; }

    // The kind of the prefix (its name hash).
    static std::uint32_t kindOf(PrefixIndex prefix);
    // The index of the first prefix that starts the node name; kPrefixes.size() for none.
    static std::size_t matchPrefix(std::string_view nodeName);
    // The locator name the node name gives under the prefix.
    static std::string parseName(std::string_view nodeName, const Prefix& prefix);

private:
    std::uint32_t m_kind;
    anim::Transform m_transform;
    const char* m_name;
    const char* m_nodeName;
};

// The locators of one asset's mesh, in node order.
class LocatorSet : public Core::ReferencedObject {
public:
    explicit LocatorSet(const char* key);
    ~LocatorSet() override;

    // Appends the locator of the node when its name starts with a reserved prefix; the node's
    // object-space matrix places it. A node or locator name longer than the format allows is
    // refused with a report. True when a locator was added.
    bool addNode(const char* nodeName, const kit::Matrix4& nodeMatrix);

    // The interned asset name.
    const char* key() const { return m_key; }
    const std::vector<Core::RefPtr<Locator>>& locators() const { return m_locators; }

private:
    const char* m_key;
    std::vector<Core::RefPtr<Locator>> m_locators;
};

} // namespace Components
