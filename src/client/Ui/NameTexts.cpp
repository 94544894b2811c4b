#include "client/Ui/NameTexts.h"

#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "l10n/L10n.h"
#include "shared/Names/NameMgr.h"

#include <string>

namespace Client {

namespace {

std::array<std::uint8_t, 3> traderNameBytes(const Database::Trader& trader)
{
    return {trader.nameBytes.firstName, trader.nameBytes.familyName, trader.nameBytes.region};
}

void textOfKey(const std::string& key, Core::WideString& text)
{
    text = key.empty() ? Core::WideString() : Core::fromTextId(key.c_str());
}

} // namespace

void firstNameText(const std::array<std::uint8_t, 3>& nameBytes, Core::WideString& text)
{
    const Shared::NameMgr* names = Shared::NameMgr::instance();
    textOfKey(names != nullptr ? names->firstNameKey(nameBytes) : std::string(), text);
}

void lastNameText(const std::array<std::uint8_t, 3>& nameBytes, Core::WideString& text)
{
    const Shared::NameMgr* names = Shared::NameMgr::instance();
    textOfKey(names != nullptr ? names->surnameKey(nameBytes) : std::string(), text);
}

void traderFirstName(const Database::Trader* trader, Core::WideString& text)
{
    if (trader == nullptr) {
        text = Core::WideString();
    } else if (trader->playerData) {
        text = trader->playerData->firstName();
    } else {
        firstNameText(traderNameBytes(*trader), text);
    }
}

void traderLastName(const Database::Trader* trader, Core::WideString& text)
{
    if (trader == nullptr) {
        text = Core::WideString();
    } else if (trader->playerData) {
        text = trader->playerData->secondName();
    } else {
        lastNameText(traderNameBytes(*trader), text);
    }
}

} // namespace Client
