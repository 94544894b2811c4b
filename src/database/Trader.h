#pragma once
#include "core/RefPtr.h"
#include "database/Record.h"
#include "database/World.h"

#include <cstdint>

namespace Database {

// A merchant house or a pirate clan. So far the members that the shared trade rules read: its
// world and its money (for pirates a word of clan points).
class Trader : public Record<Trader> {
public:
    static constexpr const char* kTypeName = "Trader";
    static constexpr std::uint32_t kTypeVersion = 2;
    static constexpr std::uint32_t kMoneyChanged = 0x1;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.m_world, self.m_money);
    }

    World* world() const { return m_world.get(); }
    void setWorld(World* world) { m_world = world; }
    std::int32_t money() const { return m_money; }
    // Marks the money as changed when it changes.
    void setMoney(std::int32_t money)
    {
        if (money != m_money) {
            m_money = money;
            markChanged(kMoneyChanged);
        }
    }

private:
    Core::RefPtr<World> m_world;
    std::int32_t m_money = 0;
};

} // namespace Database
