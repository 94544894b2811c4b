#include "client/Action/Send/ActionPlayer.h"

#include "database/Traders/PlayerData.h"

namespace Client {

ActionPlayerCreate::ActionPlayerCreate(std::uint8_t slot, const Shared::PlayerProfile& profile)
    : m_slot(slot), m_profile(profile)
{
    m_profile.firstName = requestText(profile.firstName);
    m_profile.familyName = requestText(profile.familyName);
}

void ActionPlayerCreate::setGenderFlag(Shared::PlayerProfile& profile, bool on)
{
    profile.choices[kGenderFlag] = on ? 1 : 0;
    std::uint8_t& portrait = profile.choices[kPortrait];
    if (on && portrait < kPortraitsPerGender) {
        portrait = static_cast<std::uint8_t>(portrait + kPortraitsPerGender);
    } else if (!on && portrait >= kPortraitsPerGender) {
        portrait = static_cast<std::uint8_t>(portrait - kPortraitsPerGender);
    }
}

ActionPlayerTip::ActionPlayerTip(Database::Trader* player, std::uint8_t tip, std::uint8_t value)
    : m_player(player), m_tip(tip), m_value(value)
{
    Database::PlayerData* data = player != nullptr ? player->playerData.get() : nullptr;
    if (data == nullptr) {
        return;
    }
    const std::uint32_t word = data->valueC() | (1u << (tip % 32));
    if (word != data->valueC()) {
        data->setValueC(word);
        data->markChanged(Database::PlayerData::kValueCChanged);
    }
}

} // namespace Client
