#include "client/Action/Receive/ConvoyDeparture.h"

#include "client/Action/Receive/ConvoySignals.h"
#include "client/Action/Receive/Reaction.h"
#include "client/Action/Receive/TownConvoyCounter.h"
#include "database/Fleet/Convoy.h"
#include "database/Towns/Town.h"

namespace Client {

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
    if (town == nullptr || town == target) {
        return;
    }
    if (TownConvoyCounter::decrement(*town)) {
        Reaction::signal(ConvoySignals::kChanged, ConvoySignals::kListChanged, -1, 0);
        if (town->playerConvoys == 0) {
            Reaction::signal(ConvoySignals::kPresence, ConvoySignals::kLeft, Reaction::idOf(town), 0);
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
    Reaction::signal(ConvoySignals::kChanged, ConvoySignals::kOneChanged, Reaction::idOf(m_convoy), 0);
    if (UiProxySet* proxies = m_reaction.proxies()) {
        proxies->convoy().refreshConvoyRow(m_convoy);
    }
}

} // namespace Client
