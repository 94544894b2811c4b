/*
 * Applies a broadside to its ship and lets the player see and hear it. Each side that fired is set
 * firing and signalled to the GUI, whether or not the ship's battle is being observed. Sounds and
 * the not-loaded message are for the observed battle only. An order that fired neither side is
 * reported just to the player slot that the action's value names.
 */
#include "client/Action/Receive/ActionSeaBattleReceiveShipFire.h"

#include "client/Action/Receive/Reaction.h"
#include "client/ClientData.h"
#include "client/View/ViewMgr.h"
#include "database/Battles/SeaBattleShip.h"
#include "shared/Sync/Translation.h"

namespace Client {

namespace {

// The player's order found no side loaded.
constexpr std::uint32_t kMessageNotLoaded = 40;
constexpr const char* kCannonSound = "vl/battle/atmo/torch_cannon";
constexpr const char* kNotLoadedSound = "vl/battle/atmo/negative_cannon";

} // namespace

ActionSeaBattleReceiveShipFire::ActionSeaBattleReceiveShipFire(ClientData* client)
    : m_client(client), m_fire(Core::makeRef<Shared::ActionDataSeaBattleShipFire>())
{
}

void ActionSeaBattleReceiveShipFire::execute(Shared::ActionContext&)
{
    const Shared::ActionDataSeaBattleShipFire& fire = *m_fire;
    Database::SeaBattleShip* ship = fire.ship.get();
    if (ship == nullptr) {
        return;
    }
    const Reaction reaction(m_client);
    const bool observed = Reaction::is(ship->battle(), reaction.observedBattle());
    const Shared::Translation* translation = m_client != nullptr ? m_client->getTranslation() : nullptr;
    const std::uint32_t mapped = translation != nullptr ? translation->idOf(*ship) : 0;
    // Translation id 0 counts as no id, so the signals then carry -1; a mapped id of 17 is sent as
    // 17.
    const std::int32_t id = mapped != 0 ? static_cast<std::int32_t>(mapped) : -1;
    if (fire.leftFired) {
        // Side 0 is left and side 1 right; both may fire in one action, each with its own target.
        ship->setFiring(0, fire.leftTarget.get());
        reaction.signal(GuiSignalId::BattleShip, BattleShipSignal::kLeftReloads, id, 0);
    }
    if (fire.rightFired) {
        ship->setFiring(1, fire.rightTarget.get());
        reaction.signal(GuiSignalId::BattleShip, BattleShipSignal::kRightReloads, id, 0);
    }
    if (!observed) {
        return;
    }
    Sound* sound = reaction.soundOn();
    if (fire.leftFired || fire.rightFired) {
        if (sound != nullptr) {
            ViewMgr* views = m_client->getViewMgr();
            // One cannon sound serves the whole action, even when both sides fired, placed at the
            // ship's position as converted by the view manager if there is one.
            const Database::Vector4& position = ship->pose().position;
            sound->playEvent3d(kCannonSound, views != nullptr ? views->soundPosition(position) : position);
        }
        return;
    }
    const Observation* seen = reaction.observation();
    // The value is compared as a slot only here, after a shot has been ruled out. The
    // kNoPlayerSlot test keeps a client without a slot from matching.
    if (seen == nullptr || seen->localPlayerSlot() == Observation::kNoPlayerSlot ||
        fire.value != static_cast<std::int32_t>(seen->localPlayerSlot())) {
        return;
    }
    if (UiProxySet* proxies = reaction.proxies()) {
        proxies->messages().playSignal(kMessageNotLoaded, 0, 0, 0, {});
    }
    if (sound != nullptr) {
        sound->playEvent(kNotLoadedSound);
    }
}

} // namespace Client
