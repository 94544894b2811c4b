/*
 * Builds the description of a saved game from the world's clock, campaign stage and difficulty,
 * plus the caller's play time and emblem. Each part is first made as a text of its own, and the
 * five results then fill the placeholders of kFormat in order.
 */
#include "client/SaveDescription.h"

#include "client/Ui/NameTexts.h"
#include "core/TextPlaceholders.h"
#include "database/World/World.h"
#include "l10n/L10n.h"

#include <string>

namespace Client {

namespace {

// A number as "%d" writes it.
std::u16string decimal(std::int64_t value)
{
    // Digits and the minus sign are plain ASCII, so widening each char gives the same character in
    // UTF-16.
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// A localised text with its placeholders replaced by the numbers.
Core::WideString textWith(const char* id, const Core::TextArgList& args)
{
    Core::WideString text = Core::fromTextId(id);
    Core::textReplaceArgs(text, args);
    return text;
}

std::u16string unitsOf(const Core::WideString& text) { return std::u16string(text.view()); }

} // namespace

Core::WideString SaveDescription::of(const Database::World& world, std::uint32_t playTime, std::uint8_t emblem,
                                     const StartTableIndex& startTableIndex)
{
    Core::WideString date;
    dateText(world.worldTime(), date);
    // Whole days, hours within the day, minutes within the hour; leftover seconds are dropped.
    // 93784 seconds give 1, 2 and 3.
    const Core::WideString played =
        textWith("ID_GUI_GAME_LOADSAVE_PLAYTIME",
                 {decimal(playTime / 86400), decimal(playTime / 3600 % 24), decimal(playTime / 60 % 60)});
    const std::u16string letter(1, static_cast<char16_t>(u'A' + emblem));
    Core::WideString mode;
    switch (const std::uint8_t gameMode = world.campaignStage()) {
    case 0:
        mode = Core::fromTextId("ID_GUI_FREE_PLAY");
        break;
    case 1:
        mode = Core::fromTextId("ID_GUI_CAMPAIGN");
        break;
    default: {
        // The index counts from 0 and the shown number from 1; 64 bits keep the + 1 from
        // overflowing.
        const std::int32_t index = startTableIndex ? startTableIndex(gameMode) : 0;
        mode = textWith("ID_GUI_SCENARIO", {decimal(std::int64_t{index} + 1)});
        break;
    }
    }
    const Core::WideString level = textWith("ID_GUI_LEVEL", {decimal(world.difficulty() + 1)});
    Core::WideString description{std::u16string_view(kFormat)};
    Core::textReplaceArgs(description, {unitsOf(date), unitsOf(played), letter, unitsOf(mode), unitsOf(level)});
    return description;
}

} // namespace Client
