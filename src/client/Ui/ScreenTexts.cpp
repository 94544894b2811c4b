/*
 * Turns numbers, dates and goods amounts into localised texts: a template is fetched by its text
 * id and its placeholders are filled by the client's text helpers. The format functions return a
 * new text, appendGoodLine extends the caller's text, and the two setters write into a text field.
 * Wording and digit grouping belong to the templates, so the code supplies only values in a fixed
 * argument order.
 */
#include "client/Ui/ScreenTexts.h"

#include "client/Ui/TextHelpers.h"
#include "client/Ui/TextIds.h"
#include "core/TextPlaceholders.h"
#include "database/World/GameDate.h"
#include "l10n/L10n.h"
#include "l10n/L10nLib.h"
#include "services/gui/Elements/GuiTextField.h"

#include <cstdio>
#include <string>

namespace NGFxGUI {

namespace {

// Copies each byte into one UTF-16 unit without decoding, so it suits digits and other ASCII text
// only.
Core::WideString ascii(const char* text)
{
    const std::string narrow(text);
    return Core::WideString(std::u16string(narrow.begin(), narrow.end()));
}

// The value fills the placeholders with index 1; a template without one comes back unchanged.
Core::WideString numberInto(const char* id, std::int32_t value)
{
    Core::WideString text = Core::fromTextId(id);
    Client::insertNumber(text, value, 1);
    return text;
}

bool hasText(const char* id)
{
    return id != nullptr && NL10nIntern::CL10nLib::instance().getTextByIdAll(id) != nullptr;
}

constexpr std::uint32_t kNegativeColour = 0xD50023;

} // namespace

Core::WideString formatPlayerGold(std::int32_t amount) { return numberInto("ID_GUI_NUM_PLAYER_GOLD", amount); }

Core::WideString formatCitizenCount(std::int32_t count) { return numberInto("ID_GUI_NUM_CITIZEN", count); }

Core::WideString formatCappedNumber(std::int32_t value)
{
    if (value >= -9999 && value <= 9999) {
        return ascii(std::to_string(value).c_str());
    }
    // The division cuts toward zero: 12345 passes 12 to the template and -10500 passes -10.
    return numberInto("ID_GUI_NUM_CAPPED", value / 1000);
}

// Each number is capped by itself, so 500 and 12000 give a plain "500" beside the capped form of
// 12.
Core::WideString formatAmountPair(std::int32_t first, std::int32_t second)
{
    Core::WideString text = Core::fromTextId("ID_GUI_1_SLASH_2");
    Client::textReplaceArgs2(text, formatCappedNumber(first), formatCappedNumber(second));
    return text;
}

Core::WideString formatHudDate(const Database::GameDate& date)
{
    char day[8];
    std::snprintf(day, sizeof day, "%02d", static_cast<int>(date.day()));
    char monthId[40];
    // The month ids start at 00, so month 3 takes ID_GUI_MONTH_SHORT_02.
    std::snprintf(monthId, sizeof monthId, "ID_GUI_MONTH_SHORT_%02d", static_cast<int>(date.month()) - 1);
    Core::WideString text = Core::fromTextId("ID_GUI_HUD_DATUM");
    Client::textReplaceArgs3(text, ascii(day), Core::fromTextId(monthId),
                             ascii(std::to_string(date.year()).c_str()));
    return text;
}

// Works from the inside out: the amount goes into its own template, then icon and amount go into
// the line template. No line break is added here, so it has to come from the templates or the text
// already there.
void appendGoodLine(Core::WideString& text, std::uint32_t good, std::uint32_t amount)
{
    Core::WideString amountText = Core::fromTextId("ID_FMT_GOODS_AMOUNT");
    const std::string digits = std::to_string(amount);
    Core::textReplaceArg(amountText, std::u16string(digits.begin(), digits.end()));
    Core::WideString line = Core::fromTextId("ID_GUI_ICON_GOOD_LINE_TMPL");
    Client::textReplaceArgs2(line, Core::fromTextId(Client::goodIconTextId(good)), amountText);
    std::u16string joined(text.view());
    joined += line.view();
    text = Core::WideString(joined);
}

void setLocalizedNumberText(const char* id, GuiTextField* field, std::int32_t value)
{
    if (field == nullptr || !hasText(id)) {
        return;
    }
    Core::WideString text = Core::fromTextId(id);
    Client::insertNumberFirst(text, value);
    field->setTextFormatted(text.view(), GuiTextField::kAlignCenter, 0, false);
}

void setLocalizedSignedNumberText(const char* id, GuiTextField* field, std::int32_t value)
{
    if (field == nullptr || !hasText(id)) {
        return;
    }
    Core::WideString text = Core::fromTextId(id);
    Client::insertNumber(text, value, 1);
    // Zero counts as not negative and keeps colour 0.
    field->setTextFormatted(text.view(), GuiTextField::kAlignCenter, value < 0 ? kNegativeColour : 0, false);
}

} // namespace NGFxGUI
