/*
 * Prepares the payloads of player requests that need more than a plain copy of the arguments.
 */
#include "client/Action/Send/ActionPlayer.h"

#include "database/Traders/PlayerData.h"

namespace Client {

ActionPlayerCreate::ActionPlayerCreate(std::uint8_t slot, const Shared::PlayerProfile& profile)
    : SendRequest({.seat = slot, .profile = profile})
{
    // The profile is copied whole first, then both names are replaced in the payload, so the
    // caller's profile stays unchanged.
    m_payload.profile.firstName = Shared::requestText(profile.firstName);
    m_payload.profile.familyName = Shared::requestText(profile.familyName);
}

void ActionPlayerCreate::setGenderFlag(Shared::PlayerProfile& profile, bool on)
{
    profile.choices[Shared::PlayerCreateRequest::kGenderChoice] = on ? 1 : 0;
    std::uint8_t& portrait = profile.choices[Shared::PlayerCreateRequest::kAvatarChoice];
    // Portrait 3 becomes 11 when on, and 11 becomes 3 when off; one already in range stays, so
    // repeated calls are harmless.
    if (on && portrait < kPortraitsPerGender) {
        portrait = static_cast<std::uint8_t>(portrait + kPortraitsPerGender);
    } else if (!on && portrait >= kPortraitsPerGender) {
        portrait = static_cast<std::uint8_t>(portrait - kPortraitsPerGender);
    }
}

ActionPlayerTip::ActionPlayerTip(Database::Trader* player, std::uint8_t tip, std::uint8_t value)
    : SendRequest({.trader = player, .hint = tip, .parameter = value})
{
    Database::PlayerData* data = player != nullptr ? player->playerData.get() : nullptr;
    if (data == nullptr) {
        return;
    }
    // The modulo keeps the shift below kHints; OR keeps the tips recorded earlier.
    const std::uint32_t word = data->valueC() | (1u << (tip % Shared::PlayerTipRequest::kHints));
    data->setValueC(word);
}

} // namespace Client
