/*
 * Turns numbers, names and amounts into finished texts that can be passed straight to fill. The
 * helpers either form a text id and localise it, or wrap a function that writes into an output
 * parameter so that it returns its text by value. No state is kept between calls.
 */
#include "client/Ui/UiEntryTexts.h"

#include "client/Ui/NameTexts.h"
#include "client/Ui/TextHelpers.h"
#include "client/Ui/TextIds.h"
#include "core/TextPlaceholders.h"
#include "l10n/L10n.h"

#include <cstdio>
#include <string>

namespace Client::EntryTexts {

namespace {

constexpr std::uint32_t kRankCount = 10;

} // namespace

// The pattern must hold exactly one conversion for a long, such as %ld, since it goes to snprintf
// as it is. Town 7 with "ID_GUI_TOWN_%02ld" asks for ID_GUI_TOWN_07; an id longer than 95
// characters would be cut off.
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
    Core::WideString text;
    traderNameText(names, trader, false, text);
    return text;
}

Core::WideString ownConvoyName(const Database::Trader* trader, std::uint32_t number)
{
    Core::WideString text;
    // The qualified name is needed, as the plain one would find the function being defined here.
    Client::ownConvoyName(trader, number, text);
    return text;
}

Core::WideString goodsAmount(std::uint32_t amount)
{
    Core::WideString text;
    goodsAmountText(amount, text);
    return text;
}

Core::WideString goodsMessageAmount(std::uint32_t amount)
{
    Core::WideString text;
    goodsMessageAmountText(amount, text);
    return text;
}

Core::WideString goldReward(std::int32_t amount)
{
    Core::WideString text;
    setGoldRewardText(amount, text);
    return text;
}

Core::WideString gold(std::int32_t amount)
{
    Core::WideString text;
    goldText(amount, text);
    return text;
}

void fill(Core::WideString& text, std::initializer_list<Core::WideString> args)
{
    Core::TextArgList list;
    for (const Core::WideString& arg : args) {
        list.emplace_back(arg.view());
    }
    // One call replaces them all; done one by one, a first argument containing "%2" would have the
    // second put inside it.
    Core::textReplaceArgs(text, list);
}

} // namespace Client::EntryTexts
