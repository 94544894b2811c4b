/*
 * Declares a record without members of its own: its field list, which also drives reference
 * dropping and collection, visits only the base-class part.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/Record.h"

#include <cstdint>

namespace Database {

class Town;

// A town's mayor balance.
class MayorBalance : public Record<MayorBalance> {
public:
    static constexpr const char* kTypeName = "MayorBalance";
    static constexpr std::uint32_t kTypeVersion = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
    }
};

} // namespace Database
