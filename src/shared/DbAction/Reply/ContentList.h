#pragma once
// The list of a content reply: a trader's records with the pending content values of their
// cargo, in the form both content replies share.
#include "core/RefPtr.h"
#include "database/Dataset.h"
#include "database/Traders/Trader.h"

#include <cstdint>
#include <vector>

namespace Database {
class GoodsContainer;
}

namespace Shared {

class ActionReader;
class ActionWriter;
class Translation;

struct ContentList {
    // Appends the record with its cargo's pending value, which is pending no more; nothing for a
    // cargo without one.
    void add(Database::Dataset* record, Database::GoodsContainer* cargo);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.trader);
        // A peer's negative count is none and the pairs of records the reader does not know are
        // dropped: no list form reads so.
        v.custom(self, writePairs, readPairs);
    }

    Core::RefPtr<Database::Trader> trader; // none: no pairs follow
    std::vector<Core::RefPtr<Database::Dataset>> records;
    std::vector<std::uint32_t> values;

private:
    static void writePairs(const ContentList& self, Translation& translation, ActionWriter& out);
    // A count beyond the bytes left refuses a checked stream.
    static void readPairs(ContentList& self, Translation& translation, ActionReader& in);
};

} // namespace Shared
