#include "shared/Sync/Translation.h"

#include "core/Report.h"
#include "database/Data.h"
#include "shared/Sync/WorldWalk.h"

#include <cinttypes>
#include <limits>

namespace Shared {

Translation::Translation() = default;

Translation::~Translation()
{
    clear();
}

std::uint32_t Translation::getId(Database::Data& record)
{
    if (const auto it = m_ids.find(&record); it != m_ids.end()) {
        return it->second;
    }
    const std::uint32_t id = m_nextId++;
    mapPair(id, record, true);
    return id;
}

void Translation::add(std::uint32_t id, Database::Data& record)
{
    switch (tryAdd(id, record)) {
    case AddResult::Ok:
        return;
    case AddResult::IdInUse:
        CORE_ERROR(kErrorCode, "Shared::Translation::add", "Map entry already used (%" PRIxPTR ",%d)",
                   reinterpret_cast<std::uintptr_t>(&record), static_cast<int>(id));
    case AddResult::IdOutOfRange:
        CORE_ERROR(kErrorCode, "Shared::Translation::add", "Network id out of range (%" PRIxPTR ",%u)",
                   reinterpret_cast<std::uintptr_t>(&record), id);
    }
}

Translation::AddResult Translation::tryAdd(std::uint32_t id, Database::Data& record)
{
    if (id == 0 || id == std::numeric_limits<std::uint32_t>::max()) {
        return AddResult::IdOutOfRange;
    }
    if (id >= m_nextId) {
        m_nextId = id + 1;
    }
    const auto own = m_ids.find(&record);
    if (own != m_ids.end() && own->second == id) {
        return AddResult::Ok;
    }
    if (m_records.contains(id)) {
        return AddResult::IdInUse;
    }
    if (own != m_ids.end()) {
        // One id per record: the old id is given up, the reference stays.
        unmapPair(own->second, record, false);
        mapPair(id, record, false);
        return AddResult::Ok;
    }
    mapPair(id, record, true);
    return AddResult::Ok;
}

void Translation::remove(Database::Data& record)
{
    if (const auto it = m_ids.find(&record); it != m_ids.end()) {
        unmapPair(it->second, record, true);
        return;
    }
    record.setId(0);
}

void Translation::removeId(std::uint32_t id)
{
    if (const auto it = m_records.find(id); it != m_records.end()) {
        unmapPair(id, *it->second, true);
    }
}

Database::Data* Translation::find(std::uint32_t id) const
{
    const auto it = m_records.find(id);
    return it != m_records.end() ? it->second : nullptr;
}

std::uint32_t Translation::idOf(const Database::Data& record) const
{
    const auto it = m_ids.find(&record);
    return it != m_ids.end() ? it->second : 0;
}

void Translation::clear()
{
    std::unordered_map<std::uint32_t, Database::Data*> records;
    records.swap(m_records);
    m_ids.clear();
    m_nextId = 1;
    for (const auto& [id, record] : records) {
        record->setId(0);
        record->removeReference();
    }
}

Translation::AddResult Translation::registerWorld(Database::World* world, bool assign)
{
    clear();
    if (world == nullptr) {
        return AddResult::Ok;
    }
    AddResult result = AddResult::Ok;
    WorldWalk::visit(*world, [&](Database::Data& record) {
        if (assign) {
            getId(record);
        } else if (record.id() > 0 && result == AddResult::Ok) {
            result = tryAdd(record.id(), record);
        }
    });
    if (result != AddResult::Ok) {
        clear();
    }
    return result;
}

void Translation::mapPair(std::uint32_t id, Database::Data& record, bool addReference)
{
    m_records.emplace(id, &record);
    m_ids.emplace(&record, id);
    record.setId(id);
    if (addReference) {
        record.addReference();
    }
    if (m_journal != nullptr) {
        m_journal->push_back({true, id, &record});
    }
}

void Translation::unmapPair(std::uint32_t id, Database::Data& record, bool dropReference)
{
    m_records.erase(id);
    m_ids.erase(&record);
    record.setId(0);
    if (m_journal != nullptr) {
        m_journal->push_back({false, id, &record});
    }
    if (dropReference) {
        record.removeReference();
    }
}

// Every change is undone in reverse; each mapping held one reference of the Translation.
void Translation::undo(std::uint32_t nextId)
{
    std::vector<Change>* journal = m_journal;
    m_journal = nullptr;
    for (auto it = journal->rbegin(); it != journal->rend(); ++it) {
        Database::Data& record = *it->record;
        if (it->mapped) {
            m_records.erase(it->id);
            m_ids.erase(&record);
            record.setId(0);
            record.removeReference();
        } else {
            m_records.emplace(it->id, &record);
            m_ids.emplace(&record, it->id);
            record.setId(it->id);
            record.addReference();
        }
    }
    m_nextId = nextId;
}

Translation::Tentative::Tentative(Translation& translation) : m_translation(translation), m_nextId(translation.m_nextId)
{
    m_translation.m_changes.clear();
    m_translation.m_journal = &m_translation.m_changes;
}

Translation::Tentative::~Tentative()
{
    if (!m_kept) {
        m_translation.undo(m_nextId);
    }
    m_translation.m_journal = nullptr;
    m_translation.m_changes.clear();
}

void Translation::Tentative::keep()
{
    m_kept = true;
}

} // namespace Shared
