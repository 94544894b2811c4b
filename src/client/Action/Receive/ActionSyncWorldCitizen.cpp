/*
 * Reads entries of town index, citizen count and satisfaction, and writes each into the matching
 * towns as soon as it is read.
 */
#include "client/Action/Receive/ActionSyncWorldCitizen.h"

#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "shared/DbAction/ActionReader.h"

namespace Client {

void ActionSyncWorldCitizen::read(Shared::Translation& translation, Shared::ActionReader& in)
{
    in.ref(translation, m_world);
    // Every entry takes at least its index byte, so the list cannot outrun the bytes left.
    while (!in.failed()) {
        const std::uint8_t index = in.u8();
        if (index == kEnd || in.failed()) {
            return;
        }
        const std::uint32_t citizens = in.u32();
        const std::uint8_t satisfaction = in.u8();
        // The six bytes of the entry are already consumed here, so without a world the list is
        // still read to its end mark.
        if (in.failed() || !m_world) {
            continue;
        }
        // The loop does not stop at a match: every town with this index takes the figures.
        for (const auto& town : m_world->towns()) {
            if (!town || town->index != index) {
                continue;
            }
            town->setWealth(satisfaction);
            if (Database::TradeContainer* market = town->market()) {
                market->setCountValue(citizens);
            }
        }
    }
}

} // namespace Client
