/*
 * Keeps a simple sea map in memory for tests of battle actions. Calls to the overridden map
 * methods are logged first and then checked against the node's link state, so the log shows
 * requests even where nothing changed. Entering goes through place, which links a node to the
 * anchor's list and sets its position, and convoys pass through enter as well, which takes them
 * out of their port. The convoy and trek lists hold references, while bare nodes are only linked
 * and stay the caller's.
 */
#pragma once
// A side's sea map as the battle actions see it: one list of nodes behind an anchor, the convoys
// at sea (a convoy's node index is its place in the list) and the treks on the way, and a log of
// what was asked of it.
#include "core/RefPtr.h"
#include "database/Convoy.h"
#include "database/HideoutData.h"
#include "database/SeaBattle.h"
#include "database/SeaMapNode.h"
#include "database/Trek.h"
#include "shared/DbAction/SeaBattle/BattleSeaMap.h"

#include <string>
#include <vector>

namespace TestSupport {

class BattleSeaMapDouble : public Shared::BattleSeaMap {
public:
    // Index given to nodes that are not convoys; being negative, it cannot be confused with a
    // place in the convoy list.
    static constexpr std::int16_t kObject = -2;

    ~BattleSeaMapDouble() override { clear(); }

    // Movers are unlinked while the lists still hold their owners. The loops then detach whatever
    // remains on either side of the anchor, such as nodes from insertNode; they end because each
    // unlink brings another neighbour next to the anchor.
    void clear()
    {
        for (auto& convoy : convoys) {
            convoy->mover().unlink();
        }
        for (auto& trek : treks) {
            trek->mover().unlink();
        }
        convoys.clear();
        treks.clear();
        while (m_anchor.next() != nullptr) {
            m_anchor.next()->unlink();
        }
        while (m_anchor.prev() != nullptr) {
            m_anchor.prev()->unlink();
        }
    }

    void insertNode(Database::SeaMapNode& node, Database::SeaMapCell cell) override
    {
        log.push_back("insertNode");
        // A node that is already linked keeps its old cell, even if another one is passed.
        if (!node.isLinked()) {
            place(node, cell, kObject, 0.0f);
        }
    }
    void removeNode(Database::SeaMapNode& node) override
    {
        log.push_back("removeNode");
        if (node.isLinked()) {
            node.unlink();
        }
    }
    void addConvoy(Database::Convoy& convoy, Database::SeaMapCell cell, float heading) override
    {
        log.push_back("addConvoy");
        if (!convoy.mover().isLinked()) {
            enter(convoy, cell, heading);
        }
    }
    void leavePort(Database::Convoy& convoy) override
    {
        log.push_back("leavePort");
        if (!convoy.mover().isLinked() && convoy.location() != nullptr) {
            // Cell and heading are read from the port here, before enter sets the convoy's
            // location to null. A convoy without a location stays where it is.
            enter(convoy, convoy.location()->mapNode.cell(), convoy.location()->mapNode.heading());
        }
    }
    void addConvoyAtBattle(Database::Convoy& convoy, Database::SeaBattle& battle) override
    {
        log.push_back("addConvoyAtBattle");
        if (!convoy.mover().isLinked()) {
            // The position comes from the battle, but the convoy keeps the heading it had.
            enter(convoy, battle.mapNode().cell(), convoy.mover().heading());
        }
    }
    void removeConvoy(Database::Convoy& convoy) override
    {
        log.push_back("removeConvoy");
        if (!convoy.mover().isLinked()) {
            return;
        }
        for (std::size_t i = 0; i < convoys.size(); ++i) {
            if (convoys[i].get() == &convoy) {
                convoys[i] = convoys.back();
                convoys.pop_back();
                break;
            }
        }
        convoy.mover().unlink();
    }
    // Only logged: the convoy's position and heading stay as they were.
    void routeConvoyTo(Database::Convoy&, Database::SeaMapCell) override { log.push_back("routeConvoyTo"); }
    void addObject(Database::Trek& trek, Database::SeaMapCell cell, float heading) override
    {
        log.push_back("addObject");
        if (!trek.mover().isLinked()) {
            treks.emplace_back(&trek);
            place(trek.mover(), cell, kObject, heading);
        }
    }
    void removeObject(Database::Trek& trek) override
    {
        log.push_back("removeObject");
        if (!trek.mover().isLinked()) {
            return;
        }
        std::erase_if(treks, [&](const Core::RefPtr<Database::Trek>& t) { return t.get() == &trek; });
        trek.mover().unlink();
    }

    // Looks for this very object by address in the convoy list, not at whether its mover is
    // linked.
    bool holds(const Database::Convoy& convoy) const
    {
        for (const auto& c : convoys) {
            if (c.get() == &convoy) {
                return true;
            }
        }
        return false;
    }

    std::vector<Core::RefPtr<Database::Convoy>> convoys;
    std::vector<Core::RefPtr<Database::Trek>> treks;
    std::vector<std::string> log;

private:
    void place(Database::SeaMapNode& node, Database::SeaMapCell cell, std::int16_t index, float heading)
    {
        node.linkBefore(m_anchor, index);
        // The position is the cell's own coordinates as floats, so cell (4, 7) gives 4.0 and 7.0.
        node.setPosition(static_cast<float>(cell.x), static_cast<float>(cell.y), cell);
        node.setHeading(heading);
    }
    void enter(Database::Convoy& convoy, Database::SeaMapCell cell, float heading)
    {
        // A convoy at sea must not remain in its port's list. Both the location and its data part
        // may be null, in which case there is nothing to remove.
        if (Database::Hideout* location = convoy.location(); location != nullptr && location->dataPart) {
            std::erase_if(location->dataPart->convoys,
                          [&](const Core::RefPtr<Database::Convoy>& c) { return c.get() == &convoy; });
        }
        convoys.emplace_back(&convoy);
        // The convoy was appended just above, so its index is the new size less one: the third
        // convoy gets 2.
        place(convoy.mover(), cell, static_cast<std::int16_t>(convoys.size() - 1), heading);
        convoy.setLocation(nullptr);
    }

    Database::SeaMapNode m_anchor;
};

} // namespace TestSupport
