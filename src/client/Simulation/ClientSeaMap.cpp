/*
 * Keeps the client's sea map in step with the world's clock and works out which nodes the observed
 * player sees. The nested Model runs the shared operation first and then reports placements,
 * removals and finished routes to its owner, which queues the seen records that left. update()
 * takes the owed steps before it spots around the player's towns, convoys and treks; the order
 * matters, because a step resets the visibility that spotting adds. setMaps() has to come before
 * bind(), which builds the model from those tables.
 */
#include "client/Simulation/ClientSeaMap.h"

#include "client/Action/Receive/Reaction.h"
#include "client/GuiSignals.h"
#include "client/MessageDatasetUpdate.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/SeaMapNode.h"
#include "database/SeaMap/Storm.h"
#include "database/Towns/Town.h"
#include "database/TownMap/TownSiteSet.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Map/SeaMap.h"
#include "shared/Map/SeaMapIndex.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

namespace Client {

namespace {

// Change kind of the flotsam message that asks the view to look at the flotsam's fog again.
constexpr std::uint32_t kFlotsamSeenChanged = 2;

// Takes the record out of the queue, matching by address; a record that is not queued leaves the
// queue as it was.
template <class R>
void unqueue(std::vector<Core::RefPtr<R>>& queue, const R& record)
{
    std::erase_if(queue, [&record](const Core::RefPtr<R>& queued) { return queued.get() == &record; });
}

// Appends the record unless the same address is already queued. A convoy that leaves, is placed
// again unseen and then leaves once more is therefore still listed once.
template <class R>
void enqueue(std::vector<Core::RefPtr<R>>& queue, R& record)
{
    const bool queued = std::any_of(queue.begin(), queue.end(),
                                    [&record](const Core::RefPtr<R>& entry) { return entry.get() == &record; });
    if (!queued) {
        queue.emplace_back(&record);
    }
}

} // namespace

// The shared model under the client's map: every operation the received actions call runs the
// shared one, then tells the client's map what became of the record.
class ClientSeaMap::Model final : public Shared::SeaMap {
public:
    Model(ClientSeaMap& owner, const Shared::DataMgr& rules, const Shared::NavMap* navMap)
        : SeaMap(rules, navMap), m_owner(owner)
    {
    }

    void addConvoy(Database::Convoy* convoy, Database::SeaMapCell cell, float heading) override
    {
        SeaMap::addConvoy(convoy, cell, heading);
        placed(convoy);
    }
    void leavePort(Database::Convoy* convoy) override
    {
        SeaMap::leavePort(convoy);
        placed(convoy);
    }
    void addConvoyAtBattle(Database::Convoy* convoy, Database::SeaBattle* battle) override
    {
        SeaMap::addConvoyAtBattle(convoy, battle);
        placed(convoy);
    }
    void removeConvoy(Database::Convoy* convoy) override
    {
        // The shared removal may give up the last other reference, so this one keeps the convoy
        // readable for the checks below.
        const Core::RefPtr<Database::Convoy> hold(convoy);
        const bool wasOnMap = convoy != nullptr && convoy->mover().isLinked();
        SeaMap::removeConvoy(convoy);
        // wasOnMap implies a convoy, so no further null check is needed. Only a change from linked
        // to unlinked is reported; a convoy that was not on the map, or is still on it, is not.
        if (wasOnMap && !convoy->mover().isLinked()) {
            m_owner.onConvoyRemoved(*convoy, isVisible(convoy->mover()));
        }
    }
    void addObject(Database::Trek* trek, Database::SeaMapCell cell, float heading) override
    {
        SeaMap::addObject(trek, cell, heading);
        if (trek != nullptr && trek->mover().isLinked()) {
            m_owner.onObjectPlaced(*trek);
        }
    }
    void removeObject(Database::Trek* trek) override
    {
        const Core::RefPtr<Database::Trek> hold(trek);
        const bool wasOnMap = trek != nullptr && trek->mover().isLinked();
        SeaMap::removeObject(trek);
        if (wasOnMap && !trek->mover().isLinked()) {
            m_owner.onObjectRemoved(*trek, isVisible(trek->mover()));
        }
    }
    void routeFinished(Database::Convoy* convoy) override
    {
        SeaMap::routeFinished(convoy);
        if (convoy != nullptr) {
            m_owner.onRouteFinished(*convoy);
        }
    }

private:
    void placed(Database::Convoy* convoy)
    {
        // The shared call may leave the convoy off the map, so the mover's link decides whether it
        // counts as placed.
        if (convoy != nullptr && convoy->mover().isLinked()) {
            m_owner.onConvoyPlaced(*convoy);
        }
    }

    ClientSeaMap& m_owner;
};

bool ClientSeaMap::isVisible(const Database::SeaMapNode& node) { return node.byteA() != 0; }

void ClientSeaMap::setVisible(Database::SeaMapNode& node, bool visible)
{
    // The node takes both bytes in one call, so the vision class is read and passed back to keep
    // it unchanged.
    node.setBytes(visible ? 1 : 0, node.byteB());
}

std::uint8_t ClientSeaMap::visionClass(const Database::SeaMapNode& node) { return node.byteB(); }

void ClientSeaMap::setVisionClass(Database::SeaMapNode& node, std::uint8_t visionClass)
{
    node.setBytes(node.byteA(), visionClass);
}

ClientSeaMap::ClientSeaMap() = default;

ClientSeaMap::~ClientSeaMap() { clear(); }

Shared::SeaMap* ClientSeaMap::model() const { return m_model.get(); }

void ClientSeaMap::setMaps(const Shared::DataMgr* rules, const Shared::NavMap* navMap)
{
    m_rules = rules;
    m_navMap = navMap;
}

void ClientSeaMap::bind(Database::World* world, ClientData* client)
{
    // Comes first because it detaches the old model from its world and also nulls the two pointers
    // set next.
    clear();
    m_world = world;
    m_client = client;
    if (world != nullptr && m_rules != nullptr) {
        m_model = std::make_unique<Model>(*this, *m_rules, m_navMap);
        m_model->attachWorld(world, Shared::SeaMapPlacement::AsCopied);
    }
    // Starting at the world's time means that catchUp() owes nothing for the copy: bound at 500,
    // the first step is taken once the clock reads 501.
    m_stepCounter = world != nullptr ? world->worldTime() : 0;
}

// The rule tables, the navigation map and the show-all flag survive, so a later bind() can build a
// new model without another setMaps().
void ClientSeaMap::clear()
{
    if (m_model) {
        m_model->attachWorld(nullptr);
        m_model.reset();
    }
    m_world = nullptr;
    m_client = nullptr;
    m_removedConvoys.clear();
    m_removedObjects.clear();
    m_stepCounter = 0;
    m_ownConvoys = false;
    m_ownTreks = false;
}

void ClientSeaMap::update()
{
    catchUp();
    refreshVisibility();
}

void ClientSeaMap::catchUp()
{
    // A counter at 10 with the clock at 13 takes three steps; a clock at or behind the counter
    // takes none. Without a model the counter still advances while step() returns at once, so no
    // steps pile up.
    while (m_world != nullptr && m_stepCounter < m_world->worldTime()) {
        ++m_stepCounter;
        step();
    }
}

void ClientSeaMap::takeClockAt(std::uint32_t step) { m_stepCounter = step; }

void ClientSeaMap::step()
{
    const Shared::SeaMapIndex* index = m_model ? m_model->index() : nullptr;
    if (index == nullptr) {
        return;
    }
    const Database::Trader* player = observedPlayer();
    // Last to first: a convoy whose route ends may leave the list behind the walk.
    const std::vector<Core::RefPtr<Database::Convoy>> convoys(index->convoys().begin(), index->convoys().end());
    bool own = false;
    // The walk runs over copied references, so routeFinished() may change the index without
    // upsetting the iterator or releasing the convoy in hand.
    for (auto it = convoys.rbegin(); it != convoys.rend(); ++it) {
        Database::Convoy* convoy = it->get();
        if (convoy == nullptr) {
            continue;
        }
        const bool mine = player != nullptr && convoy->owner() == player;
        own = own || mine;
        // Written anew at each step: a foreign convoy goes dark here until refreshVisibility()
        // spots it again, unless everything is shown.
        setVisible(convoy->mover(), mine || m_showAll);
        if (convoy->mover().advance()) {
            // Goes through the model and not straight to the mover, so that the shared handling
            // runs and the player is told of an own convoy.
            m_model->routeFinished(convoy);
        }
    }
    // Lets refreshVisibility() skip its walk over all convoys when the player has none on the map.
    m_ownConvoys = own;

    const std::vector<Core::RefPtr<Database::Trek>> treks(index->objects().begin(), index->objects().end());
    own = false;
    for (auto it = treks.rbegin(); it != treks.rend(); ++it) {
        Database::Trek* trek = it->get();
        if (trek == nullptr) {
            continue;
        }
        const bool mine = player != nullptr && trek->owner() == player;
        own = own || mine;
        setVisible(trek->mover(), mine || m_showAll);
        // A trek has no route handling of its own here: its mover is just stopped and nobody is
        // told.
        if (trek->mover().advance()) {
            trek->mover().stop();
        }
    }
    m_ownTreks = own;

    if (Database::World* world = index->world()) {
        // Storms are only moved; this step does not touch their visibility.
        for (const auto& storm : world->storms()) {
            if (storm && storm->mover().advance()) {
                storm->mover().stop();
            }
        }
    }
}

void ClientSeaMap::refreshVisibility()
{
    const Shared::SeaMapIndex* index = m_model ? m_model->index() : nullptr;
    Database::World* world = index != nullptr ? index->world() : nullptr;
    if (world == nullptr) {
        return;
    }
    // Seen flotsam is hidden again (unless everything is shown) and spotted anew below; the view
    // hears of it once.
    bool told = false;
    for (const auto& flotsam : world->flotsam()) {
        if (!flotsam || !isVisible(flotsam->node())) {
            continue;
        }
        if (!told) {
            Reaction(m_client).postMade<MessageFlotsamUpdate>(flotsam.get(), kFlotsamSeenChanged);
            told = true;
        }
        setVisible(flotsam->node(), m_showAll);
    }

    const Database::Trader* player = observedPlayer();
    // Without a player nothing can be spotted, but the flotsam reset above has already taken
    // effect.
    if (player == nullptr) {
        return;
    }
    // The towns where the player has convoys, treks or offices; a town number the world's list
    // does not hold is no town.
    std::set<std::size_t> towns;
    // The set holds a town once however many convoys, treks and offices the player has there, so
    // the spotting below runs once for each.
    const auto note = [&towns, world](const Database::Town* town) {
        if (town != nullptr && town->index < world->towns().size()) {
            towns.insert(town->index);
        }
    };
    for (const auto& convoy : player->convoys) {
        if (convoy) {
            note(convoy->getTown());
        }
    }
    for (const auto& trek : player->treks) {
        if (trek) {
            note(trek->location());
        }
    }
    for (const auto& office : player->offices) {
        if (office) {
            note(office->town.get());
        }
    }
    for (const std::size_t town : towns) {
        // Spotting walks the neighbours of the node in its list, so a town whose node is not
        // linked is passed over.
        if (const auto& record = world->towns()[town]; record && record->mapNode.isLinked()) {
            spotAround(record->mapNode);
        }
    }
    // The flag comes from the last step or from enterView(). It only saves the walk; ownership is
    // still checked for each convoy.
    if (m_ownConvoys) {
        for (const auto& convoy : index->convoys()) {
            if (convoy && convoy->owner() == player) {
                spotAround(convoy->mover());
            }
        }
    }
    if (m_ownTreks) {
        for (const auto& trek : index->objects()) {
            if (trek && trek->owner() == player) {
                spotAround(trek->mover());
            }
        }
    }
}

void ClientSeaMap::spotAround(const Database::SeaMapNode& node) const
{
    if (m_rules == nullptr) {
        return;
    }
    // Held in 64 bits so that the squares of the distances below are formed in 64 bits too.
    const std::int64_t near = m_rules->seaMapMovement.rangeOfVision1;
    const std::int64_t far = m_rules->seaMapMovement.rangeOfVision2;
    const std::int64_t x = node.cell().x;
    const std::int64_t y = node.cell().y;
    const auto spot = [&](Database::SeaMapNode& other) {
        const std::int64_t dx = other.cell().x - x;
        const std::int64_t dy = other.cell().y - y;
        // The class of the node being looked at picks the range, not that of the node looking.
        const std::int64_t range = visionClass(other) == 0 ? near : far;
        // Comparing squares needs no root, and the edge of the range counts as seen. With a range
        // of 5, an offset of 3 and 4 gives 25 against 25 and is seen, while 4 and 4 gives 32 and
        // is not.
        if (dx * dx + dy * dy <= range * range) {
            setVisible(other, true);
        }
    };
    // Along next the columns fall, along prev they rise; a column the far range does not reach
    // ends the walk.
    for (Database::SeaMapNode* other = node.next(); other != nullptr && std::abs(other->cell().x - x) < far;
         other = other->next()) {
        spot(*other);
    }
    // Both walks start beside the node, so its own visibility is not changed here.
    for (Database::SeaMapNode* other = node.prev(); other != nullptr && std::abs(other->cell().x - x) < far;
         other = other->prev()) {
        spot(*other);
    }
}

void ClientSeaMap::enterView()
{
    // Marks the player's own records at once, as the next step would, so the view does not have to
    // wait for the clock to move on.
    if (Database::Trader* player = observedPlayer()) {
        for (const auto& convoy : player->convoys) {
            if (convoy) {
                setVisible(convoy->mover(), true);
            }
        }
        for (const auto& trek : player->treks) {
            if (trek) {
                setVisible(trek->mover(), true);
            }
        }
        // Set without looking at the map: true merely makes refreshVisibility() walk the lists,
        // and it does so before the next step works the flags out again.
        m_ownConvoys = true;
        m_ownTreks = true;
        refreshVisibility();
    }
}

void ClientSeaMap::addTown(Database::Town* town)
{
    if (m_model && town != nullptr) {
        m_model->addTown(*town);
    }
}

void ClientSeaMap::rebuildLandRoutes(const Database::TownSiteSet& openHighways)
{
    if (m_model) {
        m_model->landRoutes().rebuild(openHighways);
    }
}

std::vector<Core::RefPtr<Database::Convoy>> ClientSeaMap::takeRemovedConvoys()
{
    // Hands the queue over and leaves an empty one behind, so the caller now holds the references
    // and the next take starts afresh.
    return std::exchange(m_removedConvoys, {});
}

std::vector<Core::RefPtr<Database::Trek>> ClientSeaMap::takeRemovedObjects()
{
    return std::exchange(m_removedObjects, {});
}

void ClientSeaMap::onConvoyPlaced(Database::Convoy& convoy)
{
    // A convoy that is back and seen must no longer be reported as gone. One that is back unseen
    // stays queued, since the view still has to drop it.
    if (isVisible(convoy.mover())) {
        unqueue(m_removedConvoys, convoy);
    }
}

void ClientSeaMap::onConvoyRemoved(Database::Convoy& convoy, bool wasSeen)
{
    // A convoy that was not seen when it left is not queued, as the queue is for those the player
    // could see.
    if (wasSeen) {
        enqueue(m_removedConvoys, convoy);
    }
}

void ClientSeaMap::onObjectPlaced(Database::Trek& trek)
{
    if (isVisible(trek.mover())) {
        unqueue(m_removedObjects, trek);
    }
}

void ClientSeaMap::onObjectRemoved(Database::Trek& trek, bool wasSeen)
{
    if (wasSeen) {
        enqueue(m_removedObjects, trek);
    }
}

void ClientSeaMap::onRouteFinished(Database::Convoy& convoy)
{
    const Database::Trader* player = observedPlayer();
    // Routes of other traders' convoys end without a signal.
    if (player != nullptr && convoy.owner() == player) {
        Reaction(m_client).signal(GuiSignalId::Convoy, ConvoySignal::kOne, Reaction::idOf(&convoy), 0);
    }
}

// Looked up at each call and not kept, so a change of player takes effect at the next use. It may
// be null, which callers check before using it.
Database::Trader* ClientSeaMap::observedPlayer() const { return Reaction(m_client).localPlayer(); }

} // namespace Client
