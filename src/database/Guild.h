#pragma once
#include "database/Record.h"

#include <cstdint>

namespace Database {

// A guild of merchants that traders belong to.
class Guild : public Record<Guild> {
public:
    static constexpr const char* kTypeName = "Guild";
    static constexpr std::uint32_t kTypeVersion = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
    }
};

} // namespace Database
