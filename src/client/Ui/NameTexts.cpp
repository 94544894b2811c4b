#include "client/Ui/NameTexts.h"

#include "client/ClientData.h"

#include "database/Traders/NameBytes.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "l10n/L10n.h"

#include <cstdio>
#include <string>

namespace Client {

namespace {

constexpr const char* kProfessionKey = "ID_NAME_PROFESSION_%u";

// The localised text of the key; the empty text for no key.
void textOf(const std::string& key, Core::WideString& text)
{
    text = key.empty() ? Core::WideString() : Core::fromTextId(key.c_str());
}

} // namespace

const Shared::NameMgr* namesOf(ClientData* client) { return client != nullptr ? client->getNames() : nullptr; }

Shared::NameMgr::Seed nameSeedOf(const Database::NameBytes& bytes)
{
    return {bytes.firstName, bytes.familyName, bytes.region};
}

void firstNameText(const Shared::NameMgr* names, const Shared::NameMgr::Seed& name, Core::WideString& text)
{
    textOf(names != nullptr ? names->firstNameKey(name) : std::string(), text);
}

void lastNameText(const Shared::NameMgr* names, const Shared::NameMgr::Seed& name, Core::WideString& text)
{
    textOf(names != nullptr ? names->surnameKey(name) : std::string(), text);
}

void professionText(const Shared::NameMgr* names, std::uint8_t number, Core::WideString& text)
{
    if (names == nullptr || names->professionCount == 0) {
        text = Core::WideString();
        return;
    }
    char key[40];
    std::snprintf(key, sizeof key, kProfessionKey, static_cast<unsigned>(number % names->professionCount));
    textOf(key, text);
}

void pirateNameText(const Shared::NameMgr* names, std::uint8_t number, Core::WideString& text)
{
    textOf(names != nullptr ? names->pirateNameKey(number) : std::string(), text);
}

void traderFirstName(const Shared::NameMgr* names, const Database::Trader* trader, Core::WideString& text)
{
    if (trader == nullptr) {
        text = Core::WideString();
    } else if (trader->playerData) {
        text = trader->playerData->firstName();
    } else {
        firstNameText(names, nameSeedOf(trader->nameBytes), text);
    }
}

void traderLastName(const Shared::NameMgr* names, const Database::Trader* trader, Core::WideString& text)
{
    if (trader == nullptr) {
        text = Core::WideString();
    } else if (trader->playerData) {
        text = trader->playerData->secondName();
    } else {
        lastNameText(names, nameSeedOf(trader->nameBytes), text);
    }
}

} // namespace Client
