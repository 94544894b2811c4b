#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/Vfs/FsGeneratedHandleAsync.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Core {
class Buffer;
class GenericResource;
} // namespace Core

namespace Render {
class Batch;
class Device;
class Mesh;
class Skinner;
class Unit;
} // namespace Render

namespace Components {

class MmAnimation;
class RenderableInterface;

// One animation of the list: the path hash of its file, its length and the distance it covers
// in seconds and world units, and the slices its shared player plays it in (at least 1).
struct AnimationListEntry {
    std::uint32_t name = 0;
    float length = 0.0f;
    float distance = 0.0f;
    std::int32_t slices = 1;

    bool operator==(const AnimationListEntry&) const = default;
};

// The content of "/ini/animationlist.dat" made from "/ini/animationlist.xml": every element from
// the root's first "Animation" child on that has a name, in document order. Empty without the
// XML file.
class AnimationListHandle : public Core::FsGeneratedHandleAsync {
public:
    static Core::RefPtr<Core::Buffer> build();

    Core::RefPtr<Core::Buffer> generate() override { return build(); }
};

// Lets many objects share animation: keeps the animation list and one shared player per pair of
// animation and drawn geometry; shared skeletons bind their objects' units to the players, which
// the manager advances with the game clock and submits for drawing. Main thread.
class MotionManager : public Core::ReferencedObject {
public:
    static constexpr const char* kListPath = "/ini/animationlist.dat";
    static constexpr const char* kSourcePath = "/ini/animationlist.xml";
    // Slices per second of an animation when its entry does not say.
    static constexpr float kSlicesPerSecond = 4.0f;
    static constexpr std::size_t kBuildCapacity = 0x20000;

    // Registers the generated list unless the tree has one, and asks for its load.
    MotionManager(Render::Device* device, Render::Skinner* skinner);
    ~MotionManager() override;
    MotionManager(const MotionManager&) = delete;
    MotionManager& operator=(const MotionManager&) = delete;

    // False until the list is loaded; then reads its entries (a file without bytes is an empty
    // list) and is true from then on.
    bool load(bool useInstancing);
    // Advances every player by the time since the last call: 0 on the first call and whenever
    // advance is false (the time is recorded all the same). Then the players hand out the loop
    // notices of their slices, in the order they came.
    void update(float time, bool advance);
    // Every player with an instance adds its units to the batches.
    void submit(std::span<Render::Batch* const> batches);

    // Moves the renderable's units to the players of the animation and hides it; a renderable
    // bound before leaves its old players first.
    void bind(RenderableInterface& renderable, std::uint32_t animation, std::uint32_t skeletonId);
    // Takes the renderable's units from their players and shows it again; false when it was not
    // bound (not hidden).
    bool unbind(RenderableInterface& renderable);
    // The player of the animation and of the geometry the unit draws, made on first use.
    MmAnimation* getPlayer(std::uint32_t animation, RenderableInterface& renderable, Render::Unit& unit,
                           std::uint32_t skeletonId);

    const std::vector<AnimationListEntry>& entries() const { return m_entries; }
    // The entry of the animation, or none.
    const AnimationListEntry* entry(std::uint32_t animation) const;
    std::size_t playerCount() const { return m_players.size(); }
    // The player that draws the unit, or none.
    MmAnimation* playerOf(const Render::Unit* unit) const;

    // The binary list: archive version 0, count, then per entry version 1, name, length,
    // distance, slices.
    static void writeList(std::vector<std::uint8_t>& out, std::span<const AnimationListEntry> entries);
    // Reads a binary list; entries of version 0 take their slices from their length. An empty
    // list has no bytes; cut or damaged bytes are the archive's fatal report.
    static std::vector<AnimationListEntry> readList(const void* data, std::size_t size);
    // The slices of a length: 4 per second, truncated, at least 1.
    static std::int32_t slicesOf(float length);
    // A stored or written slice count: an animation plays in one slice at least.
    static std::int32_t atLeastOne(long slices);

private:
    void registerGeneratedFile();

    std::vector<AnimationListEntry> m_entries;
    std::unordered_map<std::uint32_t, std::size_t> m_entryIndex;
    std::vector<Core::RefPtr<MmAnimation>> m_players;
    // One player per animation and geometry, keyed by both, never by address bits alone.
    std::map<std::pair<std::uint32_t, const Render::Mesh*>, MmAnimation*> m_playerByKey;
    std::unordered_map<const Render::Unit*, MmAnimation*> m_playerByUnit;
    float m_lastTime = -1.0f;
    Core::RefPtr<Render::Skinner> m_skinner;
    bool m_useInstancing = false;
    Core::RefPtr<Render::Device> m_device;
    std::uint32_t m_generatedPath = 0;
    Core::RefPtr<Core::GenericResource> m_source;
    bool m_loaded = false;
};

} // namespace Components
