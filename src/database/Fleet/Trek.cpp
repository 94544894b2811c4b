/*
 * Keeps a trek and the records that list it in step: its owner's and location's trek lists, its
 * own references and its mover's cell. initialize joins both lists, setLocation moves the trek
 * between towns, and dissolve undoes the links. A town lists treks only through its data part, so
 * a town without one is still a valid location.
 */
#include "database/Fleet/Trek.h"

#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"

namespace Database {

namespace {

// Stands the mover on the town's cell; its position in map units stays.
void standOn(Mover& mover, const Town& town)
{
    mover.setPosition(mover.x(), mover.y(), town.mapNode.cell());
}

} // namespace

Trek::Trek() { m_mover.setSpeed(kStartSpeed); }

Trek::~Trek() = default;

void Trek::initialize(Trader* owner, std::uint32_t mode, Town* location, GoodsContainer* cargo, std::int16_t nameValue)
{
    // A null owner or location leaves the present one in place, while the cargo is overwritten
    // even by null.
    if (owner != nullptr) {
        m_owner = owner;
        appendUnique(owner->treks, this);
    }
    if (location != nullptr) {
        m_location = location;
        if (HideoutData* data = location->dataPart.get()) {
            appendUnique(data->treks, this);
        }
        standOn(m_mover, *location);
    }
    m_recordX.reset();
    m_cargo = cargo;
    m_autoTrade.reset();
    m_mode = mode;
    // In mode 1 every history entry starts at 60, in the default mode 3 at 0.
    m_loadHistory.fill(mode == kLoadedMode ? kInitialLoad : 0);
    m_noticeFlags = 0;
    m_flags = 0;
    m_nameValue = nameValue;
}

void Trek::setLocation(Town* town)
{
    if (town == m_location.get()) {
        return;
    }
    // Holds a reference to this trek, so that taking it off a list cannot free it before the
    // method ends.
    const Core::RefPtr<Trek> self(this);
    if (m_location && m_location->dataPart) {
        removeRecord(m_location->dataPart->treks, this);
    }
    m_location = town;
    // With no new town the mover keeps its cell and the arrival time its old value.
    if (town == nullptr) {
        return;
    }
    if (HideoutData* data = town->dataPart.get()) {
        appendUnique(data->treks, this);
    }
    standOn(m_mover, *town);
    if (const World* world = town->getWorld()) {
        m_arrivalTime = world->worldTime();
    }
}

void Trek::recordLoad()
{
    if (m_cargo) {
        Database::recordLoad(m_loadHistory, *m_cargo);
    }
}

void Trek::setAutoTradeLogic(AutoTradeLogic* logic) { m_autoTrade = logic; }

void Trek::dissolve()
{
    const Core::RefPtr<Trek> self(this);
    if (m_owner) {
        removeRecord(m_owner->treks, this);
        m_owner.reset();
    }
    if (m_location) {
        if (HideoutData* data = m_location->dataPart.get()) {
            removeRecord(data->treks, this);
        }
        m_location.reset();
    }
    m_recordX.reset();
    m_cargo.reset();
    if (const Core::RefPtr<AutoTradeLogic> logic = std::move(m_autoTrade)) {
        logic->clearStopsAndBestStops();
    }
    m_mover.releaseRoute();
}

} // namespace Database
