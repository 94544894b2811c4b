#pragma once
#include "database/Record.h"

#include <cstdint>

namespace Database {

// What a pirate clan keeps beyond its trader record.
class PirateInfo : public Record<PirateInfo> {
public:
    static constexpr const char* kTypeName = "PirateInfo";
    static constexpr std::uint32_t kTypeVersion = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
    }
};

} // namespace Database
