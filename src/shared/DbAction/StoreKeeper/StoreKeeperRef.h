#pragma once
// The store keeper of the settings actions on the wire: its network id, -1 while it has none,
// 0 for no store keeper. Read back, 0, -1 and an id the reader does not know are all none.
#include "core/RefPtr.h"
#include "database/Trade/StoreKeeper.h"

#include <cstdint>

namespace Shared {

class ActionReader;
class ActionWriter;
class Translation;

struct StoreKeeperRef {
    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        // A record without an id is written as -1, not mapped: no record form writes so.
        v.custom(self, write, read);
    }

    Core::RefPtr<Database::StoreKeeper> keeper;

private:
    static void write(const StoreKeeperRef& self, Translation& translation, ActionWriter& out);
    static void read(StoreKeeperRef& self, Translation& translation, ActionReader& in);
};

} // namespace Shared
