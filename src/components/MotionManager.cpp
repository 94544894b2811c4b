/*
 * Plays shared animations: a binary list, generated from XML when the tree has none, gives the
 * number of slices for an animation, and bound units go to one player per pair of animation and
 * mesh. The constructor requests the list and load() is polled until it returns true; bind()
 * belongs after that, because a player takes its slice count and instancing flag when it is made.
 * From then on update() advances the players and submit() passes the batches to those with
 * instances. m_players owns the players and drops none before the manager dies, so both maps can
 * hold plain pointers to them.
 */
#include "components/MotionManager.h"

#include "components/GeneratedFile.h"
#include "components/MmAnimation.h"
#include "components/RenderMeshComponent.h"
#include "core/Hash.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsCustomHandleFactory.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/GenericResource.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/MemoryStreamReader.h"
#include "render/Device.h"
#include "render/Skinner.h"
#include "render/Unit.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace Components {

namespace {

// The fewest bytes of one stored entry: its version byte and the three words of version 0.
constexpr std::uint32_t kMinimumEntryBytes = 13;

// The entry of an element with a name; false for one without.
bool entryOf(const TiXmlElement& element, AnimationListEntry& entry)
{
    // The name is the only required attribute, since its hash is the key under which entry() finds
    // the animation.
    const char* name = element.Attribute("name");
    if (name == nullptr || *name == '\0') {
        return false;
    }
    entry.name = Core::hashString(0, name);
    const char* length = element.Attribute("length");
    const char* distance = element.Attribute("distance");
    entry.length = length != nullptr ? static_cast<float>(std::strtod(length, nullptr)) : 0.0f;
    entry.distance = distance != nullptr ? static_cast<float>(std::strtod(distance, nullptr)) : 0.0f;
    // A written slice count wins over the length. With length="2.6" alone the entry gets 10
    // slices; adding slices="3" makes it 3, and text that is no number parses as 0 and is raised
    // to 1.
    const char* slices = element.Attribute("slices");
    entry.slices = slices != nullptr ? MotionManager::atLeastOne(std::strtol(slices, nullptr, 10))
                                     : MotionManager::slicesOf(entry.length);
    return true;
}

} // namespace

Core::RefPtr<Core::Buffer> AnimationListHandle::build()
{
    // Stays empty when the root, the node or its content is missing, and readList turns such a
    // buffer into an empty list. An XML file without a matching element still yields a version
    // byte and a count of 0.
    std::vector<std::uint8_t> bytes;
    Core::FsRoot* root = Core::FsRoot::instance();
    const Core::FsNode* source = root != nullptr ? root->findNode(MotionManager::kSourcePath) : nullptr;
    const Core::RefPtr<Core::FsHandle> handle = source != nullptr ? source->open() : Core::RefPtr<Core::FsHandle>();
    const Core::RefPtr<Core::Buffer> text = handle ? handle->readAll() : Core::RefPtr<Core::Buffer>();
    if (text) {
        TiXmlDocument document;
        // Parse expects zero-terminated text and the buffer is only known by its size, so the
        // string copy supplies the terminator.
        document.Parse(std::string(text->data(), text->size()).c_str());
        std::vector<AnimationListEntry> entries;
        const TiXmlElement* top = document.RootElement();
        const TiXmlElement* first = top != nullptr ? top->FirstChildElement("Animation") : nullptr;
        // From the first "Animation" on, every following element counts, whatever its name.
        for (const TiXmlElement* element = first; element != nullptr; element = element->NextSiblingElement()) {
            AnimationListEntry entry;
            if (entryOf(*element, entry)) {
                entries.push_back(entry);
            }
        }
        bytes.reserve(MotionManager::kBuildCapacity);
        MotionManager::writeList(bytes, entries);
    }
    return Core::RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<std::uint8_t>(std::move(bytes)));
}

MotionManager::MotionManager(Render::Device* device, Render::Skinner* skinner) : m_skinner(skinner), m_device(device)
{
    // Comes before the resource is requested, so that the list's path already has a node when the
    // load looks for it.
    registerGeneratedFile();
    // Without a manager m_source stays null, and load() then finishes at once with an empty list.
    if (Core::GenericManager* manager = Core::GenericManager::instance()) {
        const Core::RefPtr<Core::ResourceBase> resource = manager->getResource(Core::hashString(0, kListPath));
        m_source = static_cast<Core::GenericResource*>(resource.get());
        if (m_source) {
            m_source->requestLoad();
        }
    }
}

// Defined here, where the types that the header only declares and holds by reference are complete.
MotionManager::~MotionManager() = default;

void MotionManager::registerGeneratedFile()
{
    Core::FsRoot* root = Core::FsRoot::instance();
    // A nonzero m_generatedPath marks the list as registered by this manager, so a second call
    // does nothing.
    if (m_generatedPath != 0 || root == nullptr || root->findNode(kListPath) != nullptr) {
        return; // a shipped list is used as it is
    }
    m_generatedPath = Core::hashString(0, kListPath);
    insertGeneratedFile("ini", "animationlist.dat",
                        Core::RefPtr<Core::FsCustomHandleFactoryBase>::adopt(
                            new Core::FsCustomHandleFactory<AnimationListHandle>()));
}

bool MotionManager::load(bool useInstancing)
{
    // Taken on every call, even after the list is read, but it reaches only players made later;
    // existing ones keep the flag they were built with.
    m_useInstancing = useInstancing;
    if (m_loaded) {
        return true;
    }
    // Only a load still under way makes the caller wait. A failed one goes on, or load() would
    // return false forever.
    if (m_source && !m_source->isLoaded() && !m_source->hasFailed()) {
        return false;
    }
    // A list that cannot be read is an empty list, as is a missing one.
    const Core::RefPtr<Core::Buffer> bytes = m_source ? m_source->buffer() : Core::RefPtr<Core::Buffer>();
    m_entries = bytes ? readList(bytes->data(), bytes->size()) : std::vector<AnimationListEntry>();
    m_entryIndex.clear();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        // emplace keeps the first index for a name, so of two entries with the same name the
        // earlier one is found, though both remain in m_entries.
        m_entryIndex.emplace(m_entries[i].name, i);
    }
    m_source = nullptr;
    m_loaded = true;
    return true;
}

void MotionManager::update(float time, bool advance)
{
    // The negative start value of m_lastTime marks that no time is known yet. Calls at 10.0 and
    // 10.5 give 0 and 0.5 seconds; a call at 12.0 without advance gives 0 but records 12.0, so the
    // next at 12.5 advances by 0.5 and the pause is not caught up.
    const float seconds = m_lastTime < 0.0f || !advance ? 0.0f : time - m_lastTime;
    m_lastTime = time;
    for (const Core::RefPtr<MmAnimation>& player : m_players) {
        player->update(seconds);
    }
    // The loop notices go out once the walk is over: their receivers bind anew, which may add
    // players and moves units between slices.
    for (std::size_t i = 0; i < m_players.size(); ++i) {
        // The index and the reference held here stay valid when a receiver's bind appends to
        // m_players and moves its storage, which would break an iterator. Players added meanwhile
        // are visited too, as the size is read anew each round.
        const Core::RefPtr<MmAnimation> player = m_players[i];
        player->deliverNotices();
    }
}

void MotionManager::submit(std::span<Render::Batch* const> batches)
{
    for (const Core::RefPtr<MmAnimation>& player : m_players) {
        // Players outlive their last unit, so idle ones are still in the list and are passed over
        // here.
        if (player->instanceCount() > 0) {
            player->submit(batches);
        }
    }
}

void MotionManager::bind(RenderableInterface& renderable, std::uint32_t animation, std::uint32_t skeletonId)
{
    // Must come first: addInstance below would otherwise put a unit in a new player while the old
    // one still counts it.
    unbind(renderable);
    for (std::uint32_t i = 0; i < renderable.unitCount(); ++i) {
        Render::Unit* unit = renderable.unit(i);
        if (unit == nullptr) {
            continue;
        }
        MmAnimation* player = getPlayer(animation, renderable, *unit, skeletonId);
        player->addInstance(*unit, renderable.unitBuckets(i), renderable.owner());
        m_playerByUnit[unit] = player;
    }
    // The hidden flag doubles as the mark of being bound, which unbind() tests. It is set even
    // when the renderable has no units.
    renderable.setHidden(true);
}

bool MotionManager::unbind(RenderableInterface& renderable)
{
    if (!renderable.isHidden()) {
        return false;
    }
    // The units themselves are the keys to their players, so the renderable must still hold the
    // ones it was bound with.
    for (std::uint32_t i = 0; i < renderable.unitCount(); ++i) {
        const Render::Unit* unit = renderable.unit(i);
        if (const auto found = m_playerByUnit.find(unit); found != m_playerByUnit.end()) {
            found->second->removeInstance(*unit);
            m_playerByUnit.erase(found);
        }
    }
    renderable.setHidden(false);
    return true;
}

MmAnimation* MotionManager::getPlayer(std::uint32_t animation, RenderableInterface& renderable, Render::Unit& unit,
                                      std::uint32_t skeletonId)
{
    // Only animation and mesh select a player. The renderable, unit and skeleton id shape a new
    // one and are ignored when the pair already has its player.
    const std::pair<std::uint32_t, const Render::Mesh*> key(animation, unit.mesh());
    if (const auto found = m_playerByKey.find(key); found != m_playerByKey.end()) {
        return found->second;
    }
    const AnimationListEntry* listed = entry(animation);
    // An animation missing from the list is still played, in a single slice.
    const std::int32_t slices = listed != nullptr ? listed->slices : 1;
    auto player = Core::makeRef<MmAnimation>(m_device.get(), m_useInstancing, renderable, unit, animation, skeletonId,
                                             m_skinner.get(), slices);
    m_playerByKey.emplace(key, player.get());
    m_players.push_back(player);
    return player.get();
}

const AnimationListEntry* MotionManager::entry(std::uint32_t animation) const
{
    // The pointer returned stays good once load() has succeeded, because m_entries is not changed
    // again.
    const auto found = m_entryIndex.find(animation);
    return found != m_entryIndex.end() ? &m_entries[found->second] : nullptr;
}

MmAnimation* MotionManager::playerOf(const Render::Unit* unit) const
{
    const auto found = m_playerByUnit.find(unit);
    return found != m_playerByUnit.end() ? found->second : nullptr;
}

void MotionManager::writeList(std::vector<std::uint8_t>& out, std::span<const AnimationListEntry> entries)
{
    kit::ArrayStreamWriter stream(out);
    Serialization::BinaryOutArchive archive(stream);
    archive.writeUInt8(0);
    archive.writeUInt32(static_cast<std::uint32_t>(entries.size()));
    for (const AnimationListEntry& entry : entries) {
        // readList takes the fields back in exactly this order. A new field needs a higher entry
        // version here and a branch on it there.
        archive.writeUInt8(1);
        archive.writeUInt32(entry.name);
        archive.writeFloat(entry.length);
        archive.writeFloat(entry.distance);
        archive.writeInt32(entry.slices);
    }
    archive.finish();
}

std::vector<AnimationListEntry> MotionManager::readList(const void* data, std::size_t size)
{
    std::vector<AnimationListEntry> entries;
    // Returns before the archive is made, since reading even the version byte from no data would
    // end in the fatal report.
    if (size == 0) {
        return entries;
    }
    kit::MemoryStreamReader stream(data, size);
    Serialization::BinaryInArchive archive(stream, Serialization::ReadMode::Fatal);
    // Every field goes through the archive's fatal read: a list cut short ends in its report.
    archive.loadScalar<std::uint8_t>(); // the archive's version
    const std::uint32_t count = archive.loadScalar<std::uint32_t>();
    // Room only for the entries the bytes left can hold; a larger count runs into the report.
    entries.reserve(archive.capacityFor(count, kMinimumEntryBytes));
    for (std::uint32_t i = 0; i < count && !archive.failed(); ++i) {
        AnimationListEntry entry;
        const auto entryVersion = archive.loadScalar<std::uint8_t>();
        entry.name = archive.loadScalar<std::uint32_t>();
        entry.length = archive.loadScalar<float>();
        entry.distance = archive.loadScalar<float>();
        // Version 0 stores no slice count. Reading one regardless would swallow the start of the
        // next entry and shift everything after it.
        entry.slices = entryVersion != 0 ? atLeastOne(archive.loadScalar<std::int32_t>()) : slicesOf(entry.length);
        entries.push_back(entry);
    }
    return entries;
}

std::int32_t MotionManager::slicesOf(float length)
{
    // A length of 2.6 gives 10.4 and so 10 slices; 0.2 gives 0.8 and is raised to 1. The negated
    // test also catches NaN, which fails every comparison. The upper bound is the largest float
    // below 2^31, so the cast cannot overflow.
    const float slices = length * kSlicesPerSecond;
    // Truncated toward zero; a length past what the count holds (or none at all) keeps in range.
    if (!(slices >= 1.0f)) {
        return 1;
    }
    return slices < 2147483520.0f ? static_cast<std::int32_t>(slices) : 2147483520;
}

std::int32_t MotionManager::atLeastOne(long slices)
{
    // long may be wider than 32 bits, so the value is capped before the cast; 5000000000 becomes
    // 2147483647, not a wrapped number.
    return slices < 1 ? 1 : static_cast<std::int32_t>(std::min<long>(slices, 0x7FFFFFFF));
}

} // namespace Components
