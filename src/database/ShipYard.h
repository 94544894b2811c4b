/*
 * Declares a record type that adds no data: its field list hands over only what the record base
 * holds.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/Record.h"

#include <cstdint>

namespace Database {

class Town;

// A town's shipyard.
class ShipYard : public Record<ShipYard> {
public:
    static constexpr const char* kTypeName = "ShipYard";
    static constexpr std::uint32_t kTypeVersion = 2;

    // The version is ignored, so the layout is the same for each version number.
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
    }
};

} // namespace Database
