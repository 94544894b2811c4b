#pragma once
#include "core/RefPtr.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Database {
class Data;
class World;
} // namespace Database

namespace Shared {

// The two-way map between records and the 32-bit network ids that name them on the wire. Ids
// start at 1 (0 means none) and are not handed out again until clear. Every mapped record is
// held with one reference per id and carries its id in its id field. One id maps one record; a
// record normally has one id, but one of our own actions may give a mapped record a second id:
// both ids then find it, the newer is its id, and each id holds its own reference.
class Translation {
public:
    static constexpr std::uint32_t kErrorCode = 10004;

    enum class AddResult : std::uint8_t {
        Ok,         // mapped, or already mapped under that id
        IdInUse,    // the id maps another record
        IdOutOfRange, // 0, or the id after which no next id is left
    };

    Translation();
    ~Translation();
    Translation(const Translation&) = delete;
    Translation& operator=(const Translation&) = delete;

    // The record's id; a record not yet mapped receives the next id.
    std::uint32_t getId(Database::Data& record);
    // Maps the record under a given id, for our own streams (the reader of a created record).
    // A record mapped under another id gains the new id and keeps the old; an id that maps
    // another record is taken from it (that record loses the id and the reference it held).
    // A record mapped under another id, given an id that maps another record, or an id out of
    // range, is a fatal report.
    void add(std::uint32_t id, Database::Data& record);
    // Maps the record under a given id for outside input (a peer's stream, a world keeping its
    // stored ids): only a fresh pair, or the pair as it stands, is taken. A record mapped under
    // another id, or an id that maps another record, is refused with the reason, nothing changed.
    [[nodiscard]] AddResult tryAdd(std::uint32_t id, Database::Data& record);
    // Unmaps the record's id (its id field becomes 0 in any case) and drops that id's reference.
    void remove(Database::Data& record);
    // Unmaps the id and drops its reference; the record's id field becomes 0 when it was its id.
    void removeId(std::uint32_t id);
    Database::Data* find(std::uint32_t id) const;
    // The record's mapped id, 0 when it has none.
    std::uint32_t idOf(const Database::Data& record) const;
    // Unmaps every record; the next id is 1 again.
    void clear();

    // Maps a whole world in the fixed walking order: with assign, records are numbered in that
    // order; without, every record keeps the id its id field holds (0 skips it). Two records
    // stored under one id refuse the world: the Translation is left empty.
    [[nodiscard]] AddResult registerWorld(Database::World* world, bool assign);

    std::uint32_t nextId() const { return m_nextId; }
    // Visits every mapped id with its record, in no particular order.
    template <class F>
    void forEachRecord(F visit) const
    {
        for (const auto& [id, record] : m_records) {
            visit(id, *record);
        }
    }
    // How many ids are mapped.
    std::size_t size() const { return m_records.size(); }

    // Changes made while outside input is read: undone when the input is refused (the object
    // goes without keep), kept otherwise. One at a time.
    class Tentative {
    public:
        explicit Tentative(Translation& translation);
        ~Tentative();
        Tentative(const Tentative&) = delete;
        Tentative& operator=(const Tentative&) = delete;
        void keep();

    private:
        Translation& m_translation;
        std::uint32_t m_nextId;
        bool m_kept = false;
    };

private:
    struct Change {
        bool mapped; // false: unmapped
        std::uint32_t id;
        // Mapped: the record's id before (0: none); unmapped: the id when it was the record's
        // own, 0 when it was an older one.
        std::uint32_t own;
        Core::RefPtr<Database::Data> record; // alive until the change is kept or undone
    };

    // The id maps the record, which takes it as its id, with one more reference.
    void mapPair(std::uint32_t id, Database::Data& record);
    // The id no longer maps the record, and drops its reference.
    void unmapPair(std::uint32_t id, Database::Data& record);
    void undo(std::uint32_t nextId);

    std::unordered_map<std::uint32_t, Database::Data*> m_records; // each holds one reference
    std::unordered_map<const Database::Data*, std::uint32_t> m_ids;
    std::uint32_t m_nextId = 1;
    std::vector<Change>* m_journal = nullptr;
    std::vector<Change> m_changes;
};

} // namespace Shared
