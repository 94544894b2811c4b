/*
 * Declares the office record, whose body is the base-class part followed by the town.
 */
#pragma once
#include "database/Record.h"
#include "database/Town.h"

#include <cstdint>

namespace Database {

// A trader's trading office in a town.
class Office : public Record<Office> {
public:
    static constexpr const char* kTypeName = "Office";
    static constexpr std::uint32_t kTypeVersion = 4;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        // Record's dropReferences and collectReferences also walk this list, which is how they
        // find the town.
        v.field(self.town);
    }

    Core::RefPtr<Town> town;
};

} // namespace Database
