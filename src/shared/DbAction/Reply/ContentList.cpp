/*
 * Collects the pending totals of cargoes and passes them through a stream as pairs of record id
 * and value. records and values run in parallel: add and readPairs append to both or to neither.
 */
#include "shared/DbAction/Reply/ContentList.h"

#include "database/Trade/GoodsContainer.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

namespace {

// A 4-byte id and a 4-byte value.
constexpr std::uint32_t kPairBytes = 8;

} // namespace

void ContentList::add(Database::Dataset* record, Database::GoodsContainer* cargo)
{
    // The synchronised total is the pending value, the contents-changed byte says it is pending.
    if (record == nullptr || cargo == nullptr || cargo->contentsChanged() == 0) {
        return;
    }
    records.emplace_back(record);
    // With the byte cleared, a second add of the same cargo finds nothing pending.
    cargo->clearContentsChanged();
    values.push_back(cargo->synchronisedTotal());
}

void ContentList::writePairs(const ContentList& self, Translation&, ActionWriter& out)
{
    if (!self.trader) {
        out.u32(0);
        return;
    }
    out.u32(static_cast<std::uint32_t>(self.records.size()));
    for (std::size_t i = 0; i < self.records.size(); ++i) {
        const Database::Dataset* record = self.records[i].get();
        out.id(record);
        // A null record still writes its pair, as the count above includes it.
        out.u32(record != nullptr && i < self.values.size() ? self.values[i] : 0);
    }
}

void ContentList::readPairs(ContentList& self, Translation& translation, ActionReader& in)
{
    // Read as signed, so 0xFFFFFFFF is -1 and gives no pairs.
    const auto count = static_cast<std::int32_t>(in.u32());
    if (count <= 0 || in.failed()) {
        return;
    }
    const std::uint32_t admitted = in.archive().admitCount(static_cast<std::uint32_t>(count), kPairBytes);
    // Room is reserved by what the archive allows, not by the count as the stream states it.
    const std::size_t room = in.archive().capacityFor(admitted, kPairBytes);
    self.records.reserve(room);
    self.values.reserve(room);
    for (std::uint32_t i = 0; i < admitted && !in.failed(); ++i) {
        Core::RefPtr<Database::Dataset> record;
        in.id(translation, record);
        const std::uint32_t value = in.u32();
        // The value has been read by now, so dropping the pair leaves the stream at the next one.
        if (record && !in.failed()) {
            self.records.push_back(std::move(record));
            self.values.push_back(value);
        }
    }
}

} // namespace Shared
