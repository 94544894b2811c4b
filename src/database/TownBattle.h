/*
 * Declares a record type with no data of its own: its field list consists of the record base
 * alone.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/Record.h"

#include <cstdint>

namespace Database {

class Town;

// A battle for a town.
class TownBattle : public Record<TownBattle> {
public:
    static constexpr const char* kTypeName = "TownBattle";
    static constexpr std::uint32_t kTypeVersion = 1;

    // The version plays no part, so the layout does not vary with it.
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
    }
};

} // namespace Database
