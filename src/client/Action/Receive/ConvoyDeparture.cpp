/*
 * Brackets a convoy's move with the client's updates: beforeMove while the convoy still reports
 * the town it leaves, afterMove once the change is applied. Both do nothing for a convoy that is
 * not local.
 */
#include "client/Action/Receive/ConvoyDeparture.h"

#include "client/Action/Receive/Reaction.h"
#include "client/Action/Receive/TownConvoyCounter.h"
#include "client/GuiSignals.h"
#include "database/Fleet/Convoy.h"
#include "database/Towns/Town.h"

namespace Client {

// Locality is settled once here, so both steps agree. The reaction is held by reference and must
// outlive this object.
ConvoyDeparture::ConvoyDeparture(const Reaction& reaction, Database::Convoy* convoy)
    : m_reaction(reaction), m_convoy(convoy), m_local(reaction.isLocal(convoy))
{
}

void ConvoyDeparture::beforeMove(const Database::Town* target) const
{
    if (!m_local) {
        return;
    }
    Database::Town* town = m_convoy->getTown();
    // Also skips closing the trade window.
    if (town == nullptr || town == target) {
        return;
    }
    if (TownConvoyCounter::decrement(*town)) {
        m_reaction.signal(GuiSignalId::Convoy, ConvoySignal::kList, -1, 0);
        // Read after the decrement: at 0 the presence signal follows the list signal, at 1 only
        // the list signal goes out.
        if (town->playerConvoys == 0) {
            m_reaction.signal(GuiSignalId::TownPresence, PresenceSignal::kLeft, Reaction::idOf(town), 0);
        }
    }
    UiProxySet* proxies = m_reaction.proxies();
    if (proxies == nullptr || !m_reaction.isSelectedConvoy(m_convoy)) {
        return;
    }
    UiProxyTrade& trade = proxies->trade();
    if (trade.isOpen() &&
        (trade.partyPair() == UiProxyTrade::kConvoyTown || trade.partyPair() == UiProxyTrade::kConvoyOffice)) {
        trade.close();
    }
}

void ConvoyDeparture::afterMove() const
{
    if (!m_local) {
        return;
    }
    m_reaction.signal(GuiSignalId::Convoy, ConvoySignal::kOne, Reaction::idOf(m_convoy), 0);
    if (UiProxySet* proxies = m_reaction.proxies()) {
        proxies->convoy().refreshConvoyRow(m_convoy);
    }
}

} // namespace Client
