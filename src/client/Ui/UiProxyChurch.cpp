/*
 * Drives the church screen: it times the player's prayer, names the church, and prices and sends
 * the donation, the indulgence and the feeding of the poor. The info methods read the town, the
 * player and the rules afresh on each call and fall back to a default answer when one they need is
 * absent. The sending methods just queue an action and change nothing here. The prayer is the one
 * state kept: pray() sets its end from the clock that update() stored last, so update() must keep
 * running for the prayer to end.
 */
#include "client/Ui/UiProxyChurch.h"

#include "client/Action/Send/ActionTown.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/Sound/Sound.h"
#include "client/Ui/TextIds.h"
#include "core/StringDatabase.h"
#include "database/GameNumbers.h"
#include "database/Towns/Town.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "l10n/L10n.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/PlayerRank.h"
#include "shared/DbAccess/TownRules.h"
#include "sound/EventSystem/Event.h"

#include <cmath>

namespace Client {

namespace Rules = Shared::DbAccess;

void UiProxyChurch::setOpen(bool open)
{
    if (open) {
        openInterior();
    } else {
        closeInterior();
    }
}

void UiProxyChurch::update(float now)
{
    // True for one frame per prayer: the end must lie after the previous clock and not after this
    // one. With the end at 12.0, frames at 11.9 and 12.1 signal on the second, and the next frame
    // fails the first test.
    if (m_prayerEnd > m_lastUpdate && now >= m_prayerEnd) {
        signal(kPrayerSignal, 3, -1, 0);
    }
    m_lastUpdate = now;
}

void UiProxyChurch::pray()
{
    // Praying again before the end moves the end back, so a single closing signal follows the last
    // prayer.
    m_prayerEnd = m_lastUpdate + kPrayerSeconds;
    signal(kPrayerSignal, 3, -1, 0);
    Sound* sound = m_client != nullptr ? m_client->getSound() : nullptr;
    if (sound != nullptr && sound->isOn()) {
        if (Core::RefPtr<::Sound::Event> event = sound->getEvent(Core::StringDatabase::instance()->intern(kPraySound))) {
            sound->startEvent(event.get());
        }
    }
}

bool UiProxyChurch::churchName(Core::WideString& text) const
{
    const Database::Town* current = town();
    // Stage 0 has no name and leaves the text untouched. Stages count from one but the text's
    // levels from zero, so stage 1 asks for level 0.
    if (current == nullptr || current->status.buildingStage == 0) {
        return false;
    }
    text = Core::fromTextId(buildingTextId(Database::BuildingType::kTownChurch,
                                           static_cast<std::uint8_t>(current->status.buildingStage - 1)));
    return true;
}

ChurchDonationInfo UiProxyChurch::donationInfo() const
{
    ChurchDonationInfo info;
    const Database::Trader* own = player();
    const Database::Town* current = town();
    const Shared::DataMgr* data = rules();
    if (own == nullptr || current == nullptr || data == nullptr ||
        current->byteB() >= data->gameRules.donationMaxSteps) {
        return info;
    }
    // Multiplied in 64 bits before the division, and the fraction is cut: rank 3 at a donation pay
    // of 250 costs 7.
    info.price = static_cast<std::int32_t>(std::int64_t{Rules::playerRank(*data, own)} * data->gameRules.donationPay / 100);
    info.affordable = own->money() >= info.price;
    return info;
}

void UiProxyChurch::donate()
{
    SendActionQueue* queue = sendQueue();
    if (queue != nullptr && player() != nullptr && town() != nullptr) {
        queue->push(new ActionPlayerTownDonate(player(), town(), false));
    }
}

ChurchIndulgenceInfo UiProxyChurch::indulgenceInfo() const
{
    ChurchIndulgenceInfo info;
    const Database::Trader* own = player();
    const Shared::DataMgr* data = rules();
    if (own == nullptr || data == nullptr) {
        return info;
    }
    const float sum = own->getNegativeReputationTotal();
    // Written as a negation so that a NaN sum is turned away along with zero and positive ones.
    if (!(sum < 0.0f)) {
        return info;
    }
    info.sum = sum;
    // The sum is negative, so it is negated: rank 2 with a sum of -3.5 costs 70.
    info.price = static_cast<std::int32_t>(static_cast<float>(Rules::playerRank(*data, own)) * 10.0f * -sum);
    info.affordable = own->money() >= info.price;
    return info;
}

void UiProxyChurch::buyIndulgence()
{
    SendActionQueue* queue = sendQueue();
    if (queue != nullptr && player() != nullptr && town() != nullptr) {
        queue->push(new ActionPlayerTownDonate(player(), town(), true));
    }
}

ChurchFeedingInfo UiProxyChurch::feedingInfo() const
{
    ChurchFeedingInfo info;
    const Database::Town* current = town();
    const Shared::DataMgr* data = rules();
    if (current == nullptr || current->market() == nullptr || data == nullptr) {
        info.smallMissing = info.bigMissing = info.noOffice = true;
        return info;
    }
    const Database::Trader* own = player();
    const Database::Office* office = own != nullptr ? own->findOffice(current) : nullptr;
    info.noOffice = office == nullptr;
    const Database::LimitedContainer* storage = office != nullptr ? office->storage.get() : nullptr;
    const auto fill = [&](auto& rows, std::uint32_t kind, bool& missing) {
        for (std::uint32_t step = 0; step < rows.size(); ++step) {
            const Rules::ReliefGoods need = Rules::poorReliefGoods(*data, step, *current->market(), kind);
            rows[step].good = need.good;
            rows[step].amount = static_cast<std::int32_t>(need.amount);
            // Without an office the storage is null and the row counts as not enough, yet its good
            // and amount are still filled in for display.
            rows[step].enough = storage != nullptr && need.good < Database::kNoGood &&
                                storage->amount(need.good) >= need.amount;
            if (!rows[step].enough) {
                missing = true;
            }
        }
    };
    fill(info.small, 0, info.smallMissing);
    fill(info.big, 1, info.bigMissing);
    info.state = static_cast<std::int32_t>(Rules::poorReliefState(*current));
    return info;
}

void UiProxyChurch::requestFeeding(std::int32_t size)
{
    SendActionQueue* queue = sendQueue();
    if (queue != nullptr && player() != nullptr && town() != nullptr) {
        queue->push(new ActionPlayerTownPoorReliefRequest(player(), town(), static_cast<std::uint8_t>(size)));
    }
}

} // namespace Client
