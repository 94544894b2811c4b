#pragma once
#include "database/Record.h"

#include <cstdint>

namespace Database {

// A fleet of ships under one owner, in a town or at sea.
class Convoy : public Record<Convoy> {
public:
    static constexpr const char* kTypeName = "Convoy";
    static constexpr std::uint32_t kTypeVersion = 6;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
    }
};

} // namespace Database
