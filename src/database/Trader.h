#pragma once
#include "database/Record.h"
#include "database/RecordArray.h"

#include <cstdint>

namespace Database {

class Convoy;
class Trek;
class World;

// A merchant house or a pirate clan: a human player's company, a computer merchant or pirates.
// It owns convoys and land treks. Only the members its convoys and treks use so far; the class
// joins the registered records once its body is whole.
class Trader : public Record<Trader> {
public:
    static constexpr const char* kTypeName = "Trader";
    static constexpr std::uint32_t kTypeVersion = 2;

    // Kinds: 0 a town's static trader, 1 a computer merchant, 2 to 4 pirates, 5 a human player.
    static constexpr std::uint32_t kHumanPlayer = 5;
    static constexpr std::uint32_t kMoneyChanged = 0x1;

    Trader();
    ~Trader() override;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.base(self);
        v.field(self.world, self.convoys);
        v.since(version, 2, self.treks);
        v.field(self.kind);
    }

    std::int32_t money() const { return m_money; }
    // Marks the money as changed when it changes.
    void setMoney(std::int32_t money)
    {
        if (money != m_money) {
            m_money = money;
            markChanged(kMoneyChanged);
        }
    }

    Core::RefPtr<World> world;
    RecordArray<Convoy> convoys;
    RecordArray<Trek> treks;
    std::uint32_t kind = 0;

private:
    std::int32_t m_money = 0;
};

} // namespace Database
