#pragma once
#include "core/RefPtr.h"
#include "database/Record.h"
#include "database/Traders/MissionObjects.h"

#include <cstdint>

namespace Database {

class Town;
class Trader;

// A mission given to a trader: its kind, its home town, its state and what its
// script keeps.
class Mission : public Record<Mission> {
public:
    static constexpr const char* kTypeName = "Mission";
    static constexpr std::uint32_t kTypeVersion = 0;

    static constexpr std::uint32_t kStateChanged = 0x1;

    // Mission states the mission manager sets.
    static constexpr std::uint32_t kStateNew = 3;
    static constexpr std::uint32_t kStateFailed = 4;
    static constexpr std::uint32_t kStateSucceeded = 5;

    Mission();
    ~Mission() override;

    void assign(std::uint32_t kindKey, Trader* trader, Town* homeTown, std::uint32_t state,
                const MissionObjects& objects);
    void releaseObjects() { m_objects.release(); }
    void freeObjectLists() { m_objects.freeLists(); }
    // Drops the trader and the home town and releases the objects.
    void releaseReferences();

    // The key of the mission's kind in the rules data's mission table.
    std::uint32_t kindKey() const { return m_kindKey; }
    Trader* trader() const { return m_trader.get(); }
    Town* homeTown() const { return m_homeTown.get(); }
    std::uint32_t state() const { return m_state; }
    void setState(std::uint32_t state);
    MissionObjects& objects() { return m_objects; }
    const MissionObjects& objects() const { return m_objects; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.m_kindKey, self.m_trader, self.m_homeTown, self.m_state, self.m_objects);
    }

private:
    friend struct SyncBody<Mission>;

    std::uint32_t m_kindKey = 0;
    Core::RefPtr<Trader> m_trader;
    Core::RefPtr<Town> m_homeTown;
    std::uint32_t m_state = kStateNew;
    MissionObjects m_objects;
};

} // namespace Database
