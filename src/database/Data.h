#pragma once
#include "core/ReferencedObject.h"

#include <cstdint>
#include <type_traits>
#include <vector>

namespace Database {

// The fields of a record that the change synchronisation carries, described once with the
// synchronisation (src/shared/Sync); a record class with a body befriends its SyncBody.
template <class R>
struct SyncBody;

// What every record of the game-state database shares: counting without locked instructions
// (a database is changed by one thread), the change bits the synchronisation of clients reads
// and the record id that crosses the wire. Abstract: only record classes are created, each
// through Database::Record, which generates the two reference walks below from its field list.
class Data : public Core::ReferencedObjectUnchecked {
public:
    // One bit per group of synchronised fields changed since the last synchronisation; the
    // meaning of each bit belongs to the record class. Never saved.
    std::uint32_t changeBits() const { return m_changeBits; }
    // Setters of synchronised fields OR their bit in; the database itself never clears a bit.
    void markChanged(std::uint32_t bits) { m_changeBits |= bits; }
    // The synchronisation clears the word once it has sent the fields the bits select.
    void clearChangeBits() { m_changeBits = 0; }
    // Clears only the given bits, for a sender of some of the fields.
    void clearChangeBits(std::uint32_t bits) { m_changeBits &= ~bits; }

    // 0 until the id translation registers the record or a body restores it.
    std::uint32_t id() const { return m_id; }
    void setId(std::uint32_t id) { m_id = id; }

    enum class Drop : std::uint8_t {
        OwnRelease, // the class's own release: members it keeps stay
        Everything, // taking a graph apart: nothing stays
    };

    // Releases the counted references the record holds, so that the cycles through it break.
    virtual void dropReferences(Drop drop) = 0;
    void dropReferences() { dropReferences(Drop::OwnRelease); }
    // Appends every record the record holds, directly or through its structures.
    virtual void collectReferences(std::vector<Core::ReferencedObject*>& out) const = 0;

    // The record's own part of every body: the id (the body head is a version byte and this).
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        using Own = std::conditional_t<std::is_const_v<Self>, const Data, Data>;
        v.field(static_cast<Own&>(self).m_id);
    }

protected:
    Data() = default;
    ~Data() override = default;

private:
    std::uint32_t m_changeBits = 0;
    std::uint32_t m_id = 0;
};

} // namespace Database
