#include "shared/DbAction/Player/DbActionPlayerTradeBuilding.h"

#include "database/Office.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

namespace {

constexpr std::uint64_t kBytesPerBuilding = 4;

} // namespace

DbActionPlayerTradeBuilding::DbActionPlayerTradeBuilding() : Sv2ClAction(kType) {}

DbActionPlayerTradeBuilding::DbActionPlayerTradeBuilding(Database::Trader* from, Database::Trader* to,
                                                         Database::Town* town, bool startingBuildings)
    : Sv2ClAction(kType), m_from(from), m_to(to), m_town(town), m_flag(startingBuildings)
{
}

void DbActionPlayerTradeBuilding::addBuilding(Database::Building* building) { m_buildings.emplace_back(building); }

void DbActionPlayerTradeBuilding::execute(ActionContext&)
{
    if (!m_from || !m_to || !m_town) {
        return;
    }
    Database::Office* receiving = m_to->findOffice(m_town.get());
    if (receiving == nullptr || m_from->findOffice(m_town.get()) == nullptr) {
        return;
    }
    for (const auto& building : m_buildings) {
        if (building) {
            building->moveToOffice(receiving);
        }
    }
}

void DbActionPlayerTradeBuilding::write(Translation& translation, ActionWriter& out) const
{
    out.ref(translation, m_from.get());
    out.ref(translation, m_to.get());
    out.ref(translation, m_town.get());
    out.u32(static_cast<std::uint32_t>(m_buildings.size()));
    for (const auto& building : m_buildings) {
        out.ref(translation, building.get());
    }
    out.boolean(m_flag);
}

void DbActionPlayerTradeBuilding::read(Translation& translation, ActionReader& in)
{
    in.ref(translation, m_from);
    in.ref(translation, m_to);
    in.ref(translation, m_town);
    const std::uint32_t count = in.u32();
    if (in.failed()) {
        return;
    }
    if (count * kBytesPerBuilding > in.remaining()) {
        in.refuse(ActionStreamError::CountTooLarge);
        return;
    }
    m_buildings.clear();
    m_buildings.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        Core::RefPtr<Database::Building> building;
        in.ref(translation, building);
        if (building) {
            m_buildings.push_back(std::move(building));
        }
    }
    m_flag = in.booleanOne();
}

} // namespace Shared
