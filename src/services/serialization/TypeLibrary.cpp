/*
 * Keeps the registered classes and moves references to their objects through the archives. A
 * registration changes the two maps, then rebuilds two flat tables whose entries point at support
 * objects the maps own, so a pointer into the tables must not be kept across a registration.
 * Saving goes from an object's dynamic type to its key, version and support; loading goes from the
 * stored key through admit to an object already loaded or a new one.
 */
#include "services/serialization/TypeLibrary.h"

#include "core/HashTypeName.h"
#include "services/serialization/Archives/Binary/ArchiveReference.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "core/Report.h"

#include <cstring>

namespace Serialization {

TypeLibrary::TypeLibrary() = default;

TypeLibrary::~TypeLibrary() = default;

std::uint32_t TypeLibrary::keyOf(const char* name)
{
    return hashTypeName(name, static_cast<int>(std::strlen(name)));
}

void TypeLibrary::enter(const char* name, std::unique_ptr<IBaseTypeInfo> info)
{
    const std::uint32_t key = keyOf(name);
    // Taken before info is moved into the map, which leaves the pointer null.
    const std::type_index type(info->type());
    if (const auto it = m_types.find(key); it != m_types.end()) {
        // The class that held the key would otherwise be saved through another class's body.
        const std::type_index previous(it->second->type());
        // The displaced class loses its entry only if that entry still names this key. One that
        // has since moved to another key stays savable there.
        if (previous != type) {
            if (const auto cls = m_classes.find(previous); cls != m_classes.end() && cls->second == key) {
                m_classes.erase(cls);
            }
        }
    }
    m_types[key] = std::move(info);
    m_classes[type] = key;
    index();
}

template <class V>
void TypeLibrary::FlatIndex<V>::rebuild(const std::vector<std::pair<std::uint64_t, V>>& entries)
{
    // The slot count is the smallest power of two, from 4 up, that is at least four times the
    // entries: 5 entries need 20 and get 32 slots, so bits is 5 and the shift 59. The free slots
    // also guarantee that a probe ends.
    unsigned bits = 2;
    while ((std::size_t{1} << bits) < entries.size() * 4) {
        ++bits;
    }
    m_slots.assign(std::size_t{1} << bits, {kEmpty, V{}});
    m_shift = 64 - bits;
    const std::size_t mask = m_slots.size() - 1;
    for (const auto& entry : entries) {
        std::size_t i = static_cast<std::size_t>((entry.first * 0x9E3779B97F4A7C15ull) >> m_shift);
        // Linear probing wraps at the end through the mask. Keys must be distinct and never all
        // ones, the mark of a free slot; 32-bit type keys widened to 64 bits cannot reach it.
        while (m_slots[i].first != kEmpty) {
            i = (i + 1) & mask;
        }
        m_slots[i] = entry;
    }
}

template <class V>
const V* TypeLibrary::FlatIndex<V>::find(std::uint64_t key) const
{
    // Before the first rebuild the shift is still 64, which is undefined for a 64-bit value, so
    // the lookup must stop here.
    if (m_slots.empty()) {
        return nullptr;
    }
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> m_shift);; i = (i + 1) & mask) {
        if (m_slots[i].first == key) {
            return &m_slots[i].second;
        }
        // Entries are never removed singly, so a free slot proves that the key is absent.
        if (m_slots[i].first == kEmpty) {
            return nullptr;
        }
    }
}

void TypeLibrary::index()
{
    std::vector<std::pair<std::uint64_t, Loadable>> byKey;
    std::vector<std::pair<std::uint64_t, Registered>> byAddress;
    for (const auto& [key, info] : m_types) {
        byKey.emplace_back(key, Loadable{info.get(), &info->type(), info->version()});
        // Only the class that holds its key is saved under it.
        const auto cls = m_classes.find(std::type_index(info->type()));
        // A class registered under A and then B has two entries in m_types, but only B passes
        // here. That keeps one entry per type address, as rebuild needs distinct keys.
        if (cls != m_classes.end() && cls->second == key) {
            byAddress.emplace_back(reinterpret_cast<std::uintptr_t>(&info->type()),
                                   Registered{key, info->version(), info.get()});
        }
    }
    m_byKey.rebuild(byKey);
    m_byAddress.rebuild(byAddress);
}

const TypeLibrary::Registered* TypeLibrary::registeredFor(const std::type_info& type) const
{
    if (const Registered* registered = m_byAddress.find(reinterpret_cast<std::uintptr_t>(&type))) {
        return registered;
    }
    // The same class may have more than one type information object (one per shared library).
    const auto cls = m_classes.find(std::type_index(type));
    if (cls == m_classes.end()) {
        return nullptr;
    }
    // Needs no check for a miss: enter sets both maps together and drops the class entry when
    // another class takes its key. The address of the support's own type object is the one that
    // index stored.
    const auto info = m_types.find(cls->second);
    return m_byAddress.find(reinterpret_cast<std::uintptr_t>(&info->second->type()));
}

void TypeLibrary::saveConstruct(BinaryOutArchive& archive, const Core::ReferencedObject* object) const
{
    // Must come before the typeid below, which throws for a null pointer.
    if (object == nullptr) {
        archive.saveScalar(ArchiveReference::kNull);
        return;
    }
    const Registered* registered = registeredFor(typeid(*object));
    if (registered == nullptr) {
        CORE_ERROR(kSerializationErrorCode, "Serialization::TypeLibrary::saveConstruct",
                   "The polymorphic type you are trying to serialize is not registered!");
    }
    const std::uint32_t version = registered->version;
    archive.saveScalar(registered->key);
    // The cast keeps the low eight bits: version 200 goes out as -56 and the load turns it back
    // into 200.
    archive.writeInt8(static_cast<std::int8_t>(version));
    registered->info->save(archive, *object, version);
}

// On null the archive has already been refused, so callers return without a report of their own.
const TypeLibrary::Loadable* TypeLibrary::admit(BinaryInArchive& archive, std::uint32_t key, std::uint32_t version) const
{
    const Loadable* loadable = m_byKey.find(key);
    if (loadable == nullptr) {
        archive.refuse(LoadError::UnknownType, kSerializationErrorCode, "Serialization::TypeLibrary::loadConstruct",
                       "Failed to load_construct object. Type unknown!");
        return nullptr;
    }
    // Game data reads a newer body as its own class decides; outside input is refused.
    if (version > loadable->version && archive.mode() == ReadMode::Checked) {
        archive.refuse(LoadError::NewerVersion, kSerializationErrorCode, "Serialization::TypeLibrary::loadConstruct",
                       "type version newer than this program reads");
        return nullptr;
    }
    return loadable;
}

Core::ReferencedObject* TypeLibrary::loadConstructObject(BinaryInArchive& archive) const
{
    // Key, version byte and object reference, each refused where it stands in the stream.
    constexpr std::size_t kKeyBytes = 4;
    constexpr std::size_t kHeadBytes = kKeyBytes + 1;
    constexpr std::size_t kReferenceBytes = 4;
    const Loadable* loadable = nullptr;
    std::uint32_t version = 0;
    std::uint32_t reference = 0;
    // Nine bytes in one piece allow a single check: key at 0, version at 4, reference at 5 to 8.
    // The other branch reads value by value, which also covers a null reference at the end of the
    // stream, where only four bytes remain.
    if (const unsigned char* head = archive.peek(kHeadBytes + kReferenceBytes)) {
        const auto key = decodeLittleEndianAt<std::uint32_t>(head);
        if (key == ArchiveReference::kNull) {
            archive.consume(kKeyBytes);
            return nullptr;
        }
        // Consumed before admit, so that a refusal falls just behind the version byte in both
        // branches. The bytes at head are still read afterwards and must stay in place.
        archive.consume(kHeadBytes);
        version = head[kKeyBytes];
        loadable = admit(archive, key, version);
        if (loadable == nullptr) {
            return nullptr;
        }
        reference = decodeLittleEndianAt<std::uint32_t>(head + kHeadBytes);
        archive.consume(kReferenceBytes);
    } else {
        if (archive.failed()) {
            return nullptr;
        }
        const auto key = archive.loadScalar<std::uint32_t>();
        if (archive.failed() || key == ArchiveReference::kNull) {
            return nullptr;
        }
        std::int8_t stored = 0;
        archive.readInt8(stored);
        if (archive.failed()) {
            return nullptr;
        }
        // Without the step through uint8_t a stored -56 would be sign-extended to 4294967240
        // instead of 200.
        version = static_cast<std::uint8_t>(stored);
        loadable = admit(archive, key, version);
        if (loadable == nullptr) {
            return nullptr;
        }
        reference = archive.loadScalar<std::uint32_t>();
        if (archive.failed()) {
            return nullptr;
        }
    }
    if (Core::ReferencedObject* known = archive.findObject(reference)) {
        // The class must match exactly; a derived class is a mismatch too, since the key names one
        // class.
        if (typeid(*known) != *loadable->type) {
            archive.refuse(LoadError::WrongClass, kSerializationErrorCode, "Serialization::TypeLibrary::loadConstruct",
                           "Failed to load_construct object. Type mismatch!");
            return nullptr;
        }
        // No body follows a repeated reference, so nothing more is read.
        return known;
    }
    // TypeInfo::loadNew enters the object in the archive before reading its fields, so a reference
    // back to it from its own body can be resolved.
    return loadable->info->loadNew(archive, reference, version);
}

const IBaseTypeInfo* TypeLibrary::find(std::uint32_t key) const
{
    const Loadable* loadable = m_byKey.find(key);
    return loadable != nullptr ? loadable->info : nullptr;
}

// Gives the key the class is saved under now. An older key still works with find but is not
// returned here.
std::optional<std::uint32_t> TypeLibrary::keyFor(const std::type_info& type) const
{
    const auto it = m_classes.find(std::type_index(type));
    if (it == m_classes.end()) {
        return std::nullopt;
    }
    return it->second;
}

} // namespace Serialization
