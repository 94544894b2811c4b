/*
 * Keeps a material's state sets by pass name, with one current set as the fallback, and reads or
 * writes them as a binary archive. Names are matched by pointer, so the methods that change
 * entries or the current set intern the name first, while find and addPassParameters expect one
 * already interned. Loading fills the entry list, passes it through add to settle repeated names,
 * and reads the current set last. The current set is held separately and does not follow later
 * changes to the entries.
 */
#include "render/DeviceObjects/MaterialData.h"

#include "core/Report.h"
#include "core/StringDatabase.h"
#include "platform/kit/MemoryStreamReader.h"
#include "render/Device.h"
#include "render/DeviceObjects/StateSet.h"
#include "services/serialization/TypeInfo.h"

#include <algorithm>

namespace Render {

namespace {

const char* intern(const char* name)
{
    Core::StringDatabase* strings = Core::StringDatabase::instance();
    // Without a string database the caller's pointer is kept as it is: the text must then outlive
    // the entry, and only that same pointer finds it again.
    return strings != nullptr ? strings->intern(name) : name;
}

} // namespace

MaterialData::MaterialData() = default;

MaterialData::~MaterialData() = default;

void MaterialData::registerType()
{
    Serialization::TypeLibrary* library = Serialization::TypeLibrary::instance();
    // A type that already has a key is left alone, which makes repeated calls from new devices
    // harmless.
    if (library == nullptr || library->keyFor(typeid(MaterialData)).has_value()) {
        return;
    }
    library->registerType<MaterialData>();
}

Core::RefPtr<MaterialData> MaterialData::load(Device* device, const void* data, std::size_t size,
                                              const char* fileName)
{
    auto material = Core::makeRef<MaterialData>();
    kit::MemoryStreamReader stream(data, size);
    Serialization::BinaryInArchive in(stream, Serialization::ReadMode::Checked);
    // The device must be registered before the body is read, so that references to import 1 can be
    // resolved.
    in.registerImport(device);
    in.loadScalar<std::uint8_t>();
    material->loadArchive(in);
    // The checked archive remembers a failure, so one test after the whole read is enough; a
    // partly read material is dropped with its local reference.
    if (!in.failed()) {
        return material;
    }
    CORE_REPORT(kErrorCode, "Render::MaterialData::load", "material %s refused: %s at byte %llu",
                fileName != nullptr ? fileName : "(unnamed)", in.result().describe(),
                static_cast<unsigned long long>(in.result().offset()));
    return {};
}

std::vector<MaterialData::Entry>::const_iterator MaterialData::findEntry(const char* passName) const
{
    // Compares addresses, not characters: equal text at another address does not match.
    return std::find_if(m_entries.begin(), m_entries.end(),
                        [passName](const Entry& entry) { return entry.name == passName; });
}

void MaterialData::addPassParameters(const MaterialData* data, const char* passName, StateSet& set)
{
    const StateSet* entry = data != nullptr ? data->find(passName) : nullptr;
    if (entry == nullptr) {
        return;
    }
    for (const auto& parameter : entry->parameters()) {
        set.add(parameter.get());
    }
}

StateSet* MaterialData::find(const char* passName) const
{
    const auto it = findEntry(passName);
    return it != m_entries.end() ? it->set.get() : m_current.get();
}

StateSet* MaterialData::select(const char* passName)
{
    const auto it = findEntry(intern(passName));
    // An unknown name clears the current set, so find then returns null for passes without an
    // entry. After selecting an existing A, find of an unknown C returns A's set.
    m_current = it != m_entries.end() ? it->set.get() : nullptr;
    return m_current.get();
}

void MaterialData::add(const char* passName, StateSet* set)
{
    const char* name = intern(passName);
    const auto it = findEntry(name);
    if (it != m_entries.end()) {
        // Counted before the old set goes, so storing the same set again keeps it alive.
        m_entries[static_cast<std::size_t>(it - m_entries.begin())].set = set;
    } else {
        // New names go to the back, which keeps the order that setDefault relies on when it takes
        // the first entry.
        m_entries.push_back({name, set});
    }
}

void MaterialData::remove(const char* passName)
{
    const auto it = findEntry(intern(passName));
    if (it == m_entries.end()) {
        return;
    }
    // Out of the map before the release.
    const Core::RefPtr<StateSet> removed = it->set;
    // The current set is left as it was, so a removed set that is current goes on serving as the
    // fallback.
    m_entries.erase(it);
}

void MaterialData::setDefault(const char* name)
{
    if (name != nullptr) {
        const auto it = findEntry(intern(name));
        m_current = it != m_entries.end() ? it->set.get() : nullptr;
        return;
    }
    // The error must not return, because front on an empty vector is undefined.
    if (m_entries.empty()) {
        Core::raiseError(kErrorCode, ".\\DeviceObjects\\MaterialData", 65, "Render::MaterialData::setDefault",
                         "Material severly broken!");
    }
    m_current = m_entries.front().set;
}

bool MaterialData::isReady() const
{
    // An entry stored without a set has nothing to wait for.
    return std::all_of(m_entries.begin(), m_entries.end(),
                       [](const Entry& entry) { return !entry.set || entry.set->isReady(); });
}

void MaterialData::addLoaded()
{
    std::vector<Entry> loaded;
    // The list is emptied first, so add rebuilds it from nothing while the local copy holds the
    // sets. Names A, B, A with sets 1, 2, 3 become A with 3, then B with 2.
    loaded.swap(m_entries);
    for (const Entry& entry : loaded) {
        add(entry.name, entry.set.get());
    }
}

void MaterialData::saveArchive(Serialization::BinaryOutArchive& out) const
{
    Serialization::FieldWriter writer(out);
    // Saving and loading share fields, so a change to its order changes the stored form in both
    // directions.
    fields(*this, writer, kTypeVersion);
}

void MaterialData::loadArchive(Serialization::BinaryInArchive& in)
{
    Serialization::FieldReader reader(in);
    fields(*this, reader, kTypeVersion);
}

} // namespace Render
