#pragma once
#include "core/RefPtr.h"

#include <cstdint>

namespace Database {

class Trader;

// A trader's membership of a guild, with the guild privileges the trader holds.
struct GuildMember {
    GuildMember();
    explicit GuildMember(Trader* member);
    ~GuildMember();
    GuildMember(const GuildMember&) = delete;
    GuildMember& operator=(const GuildMember&) = delete;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.trader, self.privileges);
    }

    Core::RefPtr<Trader> trader;
    std::uint32_t privileges = 0; // bit n: privilege n
};

} // namespace Database
