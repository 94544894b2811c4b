#pragma once
// The list of a content reply: records with the pending content values of their cargo, in the
// form both content replies share.
#include "core/RefPtr.h"

#include <cstdint>
#include <vector>

namespace Database {
class Dataset;
class GoodsContainer;
class Trader;
} // namespace Database

namespace Shared {

class ActionReader;
class ActionWriter;
class Translation;

struct ContentList {
    // Appends the record with its cargo's pending value, which is pending no more; nothing for a
    // cargo without one.
    void add(Database::Dataset* record, Database::GoodsContainer* cargo);

    // Without a trader two zero words; else the trader's id, the count and the pairs.
    void write(const Database::Trader* trader, ActionWriter& out) const;
    // Keeps only the pairs whose record the reader knows. A count beyond the bytes left refuses a
    // checked stream.
    void read(const Translation& translation, Core::RefPtr<Database::Trader>& trader, ActionReader& in);

    std::vector<Core::RefPtr<Database::Dataset>> records;
    std::vector<std::uint32_t> values;
};

} // namespace Shared
