#include "shared/Sync/Translation.h"

#include "core/Report.h"
#include "database/Data.h"
#include "shared/Sync/WorldWalk.h"

#include <cinttypes>
#include <limits>
#include <utility>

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
    mapPair(id, record);
    return id;
}

namespace {

constexpr bool inRange(std::uint32_t id)
{
    return id != 0 && id != std::numeric_limits<std::uint32_t>::max();
}

} // namespace

void Translation::add(std::uint32_t id, Database::Data& record)
{
    if (!inRange(id)) {
        CORE_ERROR(kErrorCode, "Shared::Translation::add", "Network id out of range (%" PRIxPTR ",%u)",
                   reinterpret_cast<std::uintptr_t>(&record), id);
    }
    if (id >= m_nextId) {
        m_nextId = id + 1;
    }
    const auto own = m_ids.find(&record);
    const auto held = m_records.find(id);
    if (own == m_ids.end() && held != m_records.end() && held->second == &record) {
        // An older id of the record, which has lost its newer one: it is the record's id again.
        m_ids.emplace(&record, id);
        record.setId(id);
        return;
    }
    if (own == m_ids.end() || held == m_records.end()) {
        if (held != m_records.end()) {
            // The id is taken from the record it named, with the reference it held for it.
            Database::Data& former = *held->second;
            unmapPair(id, former);
        }
        // A record mapped under another id keeps that id as well (it still finds the record, and
        // holds its own reference); the new id is the record's id from now on.
        mapPair(id, record);
        return;
    }
    if (own->second != id) {
        CORE_ERROR(kErrorCode, "Shared::Translation::add", "Map entry already used (%" PRIxPTR ",%d)",
                   reinterpret_cast<std::uintptr_t>(&record), static_cast<int>(id));
    }
}

Translation::AddResult Translation::tryAdd(std::uint32_t id, Database::Data& record)
{
    if (!inRange(id)) {
        return AddResult::IdOutOfRange;
    }
    const auto own = m_ids.find(&record);
    const bool same = own != m_ids.end() && own->second == id;
    // Outside input neither renames a record nor takes an id from the record it names.
    if (!same && (own != m_ids.end() || m_records.contains(id))) {
        return AddResult::IdInUse;
    }
    if (id >= m_nextId) {
        m_nextId = id + 1;
    }
    if (!same) {
        mapPair(id, record);
    }
    return AddResult::Ok;
}

void Translation::remove(Database::Data& record)
{
    if (const auto it = m_ids.find(&record); it != m_ids.end()) {
        unmapPair(it->second, record);
        return;
    }
    record.setId(0);
}

void Translation::removeId(std::uint32_t id)
{
    if (const auto it = m_records.find(id); it != m_records.end()) {
        unmapPair(id, *it->second);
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
    if (m_journal != nullptr) {
        // Outside input being read (a joined client's full world): every pair goes as a change
        // of its own, so that a refusal of the input brings them all back.
        std::vector<std::pair<std::uint32_t, Database::Data*>> pairs(m_records.begin(), m_records.end());
        for (const auto& [id, record] : pairs) {
            unmapPair(id, *record);
        }
        m_nextId = 1;
        return;
    }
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

void Translation::mapPair(std::uint32_t id, Database::Data& record)
{
    std::uint32_t before = 0;
    if (const auto own = m_ids.find(&record); own != m_ids.end()) {
        before = own->second;
    }
    m_records.insert_or_assign(id, &record);
    m_ids.insert_or_assign(&record, id);
    record.setId(id);
    record.addReference();
    if (m_journal != nullptr) {
        m_journal->push_back({true, id, before, &record});
    }
}

void Translation::unmapPair(std::uint32_t id, Database::Data& record)
{
    m_records.erase(id);
    // An older id of a record that has a newer one leaves the record its id.
    std::uint32_t own = 0;
    if (const auto it = m_ids.find(&record); it != m_ids.end() && it->second == id) {
        m_ids.erase(it);
        record.setId(0);
        own = id;
    }
    if (m_journal != nullptr) {
        m_journal->push_back({false, id, own, &record});
    }
    record.removeReference();
}

// Every change is undone in reverse; each id held one reference of the Translation.
void Translation::undo(std::uint32_t nextId)
{
    std::vector<Change>* journal = m_journal;
    m_journal = nullptr;
    for (auto it = journal->rbegin(); it != journal->rend(); ++it) {
        Database::Data& record = *it->record;
        if (it->mapped) {
            m_records.erase(it->id);
            if (it->own != 0) {
                m_ids.insert_or_assign(&record, it->own);
            } else {
                m_ids.erase(&record);
            }
            record.setId(it->own);
            record.removeReference();
        } else {
            m_records.emplace(it->id, &record);
            if (it->own != 0) {
                m_ids.insert_or_assign(&record, it->own);
                record.setId(it->own);
            }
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
