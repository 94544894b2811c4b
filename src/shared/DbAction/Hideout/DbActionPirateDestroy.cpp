/*
 * Removes a pirate trader from the world's lists and, for a clan, from its hideout, before
 * destroying its contents.
 */
#include "shared/DbAction/Hideout/DbActionPirateDestroy.h"

#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/HideoutData.h"
#include "database/World/World.h"
#include "shared/DbAction/Hideout/PirateClan.h"
#include "shared/DbAction/Hideout/PirateLists.h"

namespace Shared {

namespace {

constexpr std::uint32_t kOtherKind = 4; // any kind but 2 and 3 lives in this kind's list

} // namespace

DbActionPirateDestroy::DbActionPirateDestroy(Database::Trader* trader) : m_trader(trader) {}

void DbActionPirateDestroy::execute(ActionContext&)
{
    if (!m_trader) {
        return;
    }
    // Holds the trader while the lists and the hideout drop their references to it.
    const Core::RefPtr<Database::Trader> trader = m_trader;
    if (trader->kind == PirateClan::kClanKind) {
        Database::Hideout* home = trader->hideout.get();
        // The resident is cleared only if it is still this trader, so a hideout that has since
        // passed to another keeps its new one.
        if (home != nullptr && home->dataPart && home->dataPart->residentTrader == trader) {
            home->dataPart->residentTrader.reset();
        }
        if (trader->world) {
            PirateLists::remove(PirateLists::forKind(*trader->world, PirateClan::kClanKind), trader.get());
            // A clan is looked for in both lists; remove does nothing where it is absent.
            PirateLists::remove(PirateLists::forKind(*trader->world, kOtherKind), trader.get());
        }
    } else if (trader->world) {
        PirateLists::remove(PirateLists::forKind(*trader->world, trader->kind), trader.get());
    }
    // Comes last because the steps above read the trader's kind, hideout and world.
    trader->destroyContents();
}

} // namespace Shared
