#include "client/Ui/UiEntryTexts.h"

#include "client/Ui/NameTexts.h"
#include "client/Ui/TextHelpers.h"
#include "client/Ui/TextIds.h"
#include "core/TextPlaceholders.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "l10n/L10n.h"

#include <cstdio>
#include <string>

namespace Client::EntryTexts {

namespace {

constexpr std::uint32_t kRankCount = 10;

} // namespace

Core::WideString numbered(const char* pattern, long number)
{
    char id[96];
    std::snprintf(id, sizeof id, pattern, number);
    return Core::fromTextId(id);
}

Core::WideString unsignedNumber(std::uint32_t value)
{
    const std::string digits = std::to_string(value);
    return Core::WideString(std::u16string(digits.begin(), digits.end()));
}

Core::WideString town(std::uint32_t index) { return numbered("ID_GUI_TOWN_%02ld", index); }

Core::WideString sovereign(std::uint32_t number) { return numbered("ID_NAME_SOVEREIGN_%ld", number); }

Core::WideString region(std::uint32_t number) { return Core::fromTextId(regionTextId(number)); }

Core::WideString good(std::uint32_t number) { return Core::fromTextId(goodTextId(number)); }

Core::WideString rank(std::uint32_t number)
{
    return Core::fromTextId(number < kRankCount ? playerRankTextId(number) : "ID_TYPE_UNKNOWN");
}

Core::WideString pirate(const Shared::NameMgr* names, std::uint8_t seed)
{
    Core::WideString text;
    pirateNameText(names, seed, text);
    return text;
}

Core::WideString traderName(const Shared::NameMgr* names, const Database::Trader* trader)
{
    Core::WideString first;
    Core::WideString last;
    traderFirstName(names, trader, first);
    traderLastName(names, trader, last);
    Core::WideString text = Core::fromTextId("ID_FMT_TRADER_NAME");
    fill(text, {first, last});
    return text;
}

Core::WideString ownConvoyName(const Database::Trader* trader, std::uint32_t number)
{
    const Core::WideString* own =
        trader != nullptr && trader->playerData ? trader->playerData->customName(number) : nullptr;
    return own != nullptr ? copyTextChars(*own) : Core::fromTextId("ID_GUI_KONVOI");
}

Core::WideString goodsAmount(std::uint32_t amount)
{
    Core::WideString text = Core::fromTextId("ID_FMT_GOODS_AMOUNT");
    fill(text, {unsignedNumber(amount)});
    return text;
}

Core::WideString goodsMessageAmount(std::uint32_t amount)
{
    Core::WideString text = Core::fromTextId("ID_FMT_GOODS_MESSAGEAMOUNT");
    fill(text, {unsignedNumber(amount)});
    return text;
}

Core::WideString goldReward(std::int32_t amount)
{
    Core::WideString number = Core::fromTextId("ID_GUI_NUM_PLAYER_GOLD");
    insertNumberFirst(number, amount);
    Core::WideString text = Core::fromTextId("ID_FMT_GOLD_REWARD");
    fill(text, {number});
    return text;
}

Core::WideString gold(std::int32_t amount)
{
    Core::WideString text = Core::fromTextId("ID_GUI_NUM_PLAYER_GOLD");
    insertNumberFirst(text, amount);
    const Core::WideString icon = Core::fromTextId("ID_ICON_GOLD_BIG");
    return Core::WideString(std::u16string(text.view()) + std::u16string(icon.view()));
}

void fill(Core::WideString& text, std::initializer_list<Core::WideString> args)
{
    Core::TextArgList list;
    for (const Core::WideString& arg : args) {
        list.emplace_back(arg.view());
    }
    Core::textReplaceArgs(text, list);
}

} // namespace Client::EntryTexts
