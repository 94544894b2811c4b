// The HUD's name inputs of the convoy, the cart train and the trade route (editing, commit,
// cancel, the Enter key's target and which of them take typing) and the experience bar's
// tooltip. Main thread only.
#include "screens/hud/GuiHud.h"

#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/ScreenTexts.h"
#include "client/Ui/UiProxyAutoTrade.h"
#include "client/Ui/UiProxyConvoy.h"
#include "client/Ui/UiProxyTownList.h"
#include "client/Ui/UiProxyTrekList.h"
#include "core/TextPlaceholders.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Traders/Trader.h"
#include "l10n/L10n.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/Elements/GuiTextInput.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiTooltipp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace NGFxGUI {

namespace {

// Each name edit passes through one message handler, which finds the input by its element id and
// turns confirmation, deactivation and cancelling into a commit or a restore. A commit trims the
// text, sends a non-empty name to the proxy that keeps it and falls back to the stored name for an
// empty one. The three constants are positions in m_nameInputs, so that list must keep this order.
// m_nameInputActive is set on activation and cleared by a commit or a cancel. The tooltip code at
// the end shares none of this editing state.
constexpr std::size_t kConvoyName = 0;
constexpr std::size_t kTrekName = 1;
constexpr std::size_t kRouteName = 2;
constexpr std::uint32_t kAlignCentre = GuiTextField::kAlignCenter;
constexpr std::u16string_view kBlanks = u" \t\r\n";
// Above this rank the player has reached the top and the tooltip shows the totals.
constexpr std::int32_t kLastClimbingRank = 8;

// The result is a view into the caller's text, so that text must outlive it. For " Adler " first
// is 1 and last is 5, which leaves the 5 characters of the name.
std::u16string_view trimmed(std::u16string_view text)
{
    const std::size_t first = text.find_first_not_of(kBlanks);
    // Text made of blanks alone has nothing to keep, and substr would throw on npos.
    if (first == std::u16string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

std::u16string decimal(std::int64_t value)
{
    const std::string digits = std::to_string(value);
    // Digits and the minus sign are ASCII, so widening each char gives valid UTF-16.
    return {digits.begin(), digits.end()};
}

std::u16string count(std::uint32_t value) { return decimal(static_cast<std::int32_t>(value)); }

std::u16string gold(std::uint64_t value)
{
    // The gold text takes a 32-bit amount: larger sums show as the largest it takes.
    constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    // The cap comes before the narrowing cast: 3,000,000,000 becomes 2,147,483,647 instead of a
    // negative amount.
    const auto capped = static_cast<std::int32_t>(std::min(value, kLargest));
    return std::u16string(formatPlayerGold(capped).view());
}

} // namespace

void GuiHud::onNameInputMessage(const Core::Message& message)
{
    const auto& gui = static_cast<const GuiMessage&>(message);
    // The list's size stands for "no match", so a message from another element ends at the check
    // after the loop.
    std::size_t input = m_nameInputs.size();
    for (std::size_t i = 0; i < m_nameInputs.size(); ++i) {
        if (m_nameInputs[i] && m_nameInputs[i]->elementId() == gui.elementId()) {
            input = i;
        }
    }
    if (input == m_nameInputs.size()) {
        return;
    }
    switch (gui.kind()) {
    case GuiMessage::kInputActivated: m_nameInputActive = true; break;
    case GuiMessage::kInputConfirmed:
    // Deactivation commits just as confirmation does, so leaving the field sends the text; a
    // cancel is what discards it.
    case GuiMessage::kInputDeactivated:
        if (input == kConvoyName) {
            commitConvoyName();
        } else if (input == kTrekName) {
            commitTrekName();
        } else {
            commitRouteName();
        }
        break;
    case GuiMessage::kInputCancelled: restoreNameInputs(); break;
    case GuiMessage::kFocus: onNameInputFocused(input); break;
    default: break;
    }
}

// Focus on the convoy's or the route's input sends Enter to that field. The cart train's input
// leaves the key's mapping as it is.
void GuiHud::onNameInputFocused(std::size_t input)
{
    if (input != kConvoyName && input != kRouteName) {
        return;
    }
    if (GuiTextInput* field = nameInput(input)) {
        mapKeyDown(kEnterKey, field->getPath());
    }
}

// Writes the trimmed name back to the field, so that the name on show equals the one sent. An
// empty result means a missing field or blank text; the field is then left alone and the caller
// decides what it shows.
Core::WideString GuiHud::committedName(std::size_t input)
{
    GuiTextInput* field = nameInput(input);
    if (field == nullptr) {
        return {};
    }
    const Core::WideString name(trimmed(field->text()));
    if (!name.view().empty()) {
        field->setTextFormatted(name.view(), kAlignCentre, kOwnNameColour, false);
    }
    return name;
}

void GuiHud::commitConvoyName()
{
    const Core::WideString name = committedName(kConvoyName);
    if (name.view().empty()) {
        // A blank name is not sent: the panel is drawn again from the stored row.
        showConvoyPanel();
    } else {
        m_context.convoy.renameConvoy(name);
    }
    m_nameInputActive = false;
}

void GuiHud::commitTrekName()
{
    const Core::WideString name = committedName(kTrekName);
    if (name.view().empty()) {
        showTrekPanel();
    } else {
        // The rename goes to the list's own selection; m_selectedTrek is not passed.
        m_context.trekList.renameSelectedTrek(name);
    }
    m_nameInputActive = false;
}

void GuiHud::commitRouteName()
{
    const Core::WideString name = committedName(kRouteName);
    if (name.view().empty()) {
        // A blank entry brings back the route's stored name, or clears the input when no route is
        // selected.
        const Database::AutoTradeLogic* route = m_context.autoTrade.selectedRoute();
        if (GuiTextInput* field = nameInput(kRouteName)) {
            field->setTextFormatted(route != nullptr ? route->name() : std::u16string_view(), kAlignCentre,
                                    kOwnNameColour, false);
        }
    } else {
        m_context.autoTrade.renameRoute(name.view());
    }
    // This runs for blank and filled names alike, because onNameInputFocused may have pointed
    // Enter at the input.
    mapKeyDown(kEnterKey, kTradeButton);
    m_nameInputActive = false;
}

// A cancel refills the inputs from stored data without asking which of them was edited.
void GuiHud::restoreNameInputs()
{
    m_nameInputActive = false;
    if (GuiTextInput* convoy = nameInput(kConvoyName)) {
        Client::UiConvoyRow row;
        m_context.convoy.fillConvoyRowById(row, m_selectedConvoy);
        convoy->setTextFormatted(row.name.view(), kAlignCentre, kOwnNameColour, false);
    }
    // The cart train's input gets its stored name back as well: a cancelled edit of it would
    // otherwise stay on show as if it had been sent.
    if (GuiTextInput* trek = nameInput(kTrekName); trek != nullptr && m_selectedTrek != -1) {
        Client::UiFleetInfo row;
        m_context.trekList.fillTrekRow(row, m_selectedTrek);
        trek->setTextFormatted(row.name.view(), kAlignCentre, kOwnNameColour, false);
    }
    const Database::AutoTradeLogic* route = m_context.autoTrade.selectedRoute();
    // The route's input is refilled only on its own tab and with a route selected.
    if (GuiTextInput* field = nameInput(kRouteName); field != nullptr && m_tab == kRouteTab && route != nullptr) {
        field->setTextFormatted(route->name(), kAlignCentre, kOwnNameColour, false);
    }
}

// Ownership decides for the convoy's input and the open tab for the route's. The cart train's
// input is not handled here; fillNameInput sets whether it takes typing.
void GuiHud::refreshNameInputs()
{
    const auto editable = [](GuiTextInput* field, bool on) {
        if (field != nullptr) {
            field->setEnabled(on, on, on);
            field->onFocusableChanged(on);
        }
    };
    editable(nameInput(kConvoyName), m_context.convoy.selectedOwnConvoy() != nullptr);
    editable(nameInput(kRouteName), m_tab == kRouteTab);
}

Core::WideString GuiHud::xpTooltipText(std::int32_t rank, float progress, std::uint64_t money, std::uint32_t first,
                                       std::uint32_t second, std::uint32_t third)
{
    Core::WideString text;
    if (rank > kLastClimbingRank) {
        // A third value of 1 selects a text of its own, and the value is then not passed as an
        // argument.
        if (third == 1) {
            text = Core::fromTextId("ID_GUI_TTD_XP_BAR_MAX0");
            Core::textReplaceArgs(text, {gold(money), count(first), count(second)});
        } else {
            text = Core::fromTextId("ID_GUI_TTD_XP_BAR_MAX");
            Core::textReplaceArgs(text, {gold(money), count(first), count(second), count(third)});
        }
        return text;
    }
    // Truncating keeps an unfinished rank below 100%: a progress of 0.999 shows as 99%.
    const auto percent = static_cast<std::int32_t>(std::trunc(static_cast<double>(progress) * 100.0));
    text = Core::fromTextId("ID_GUI_TTD_XP_BAR");
    Core::textReplaceArgs(text, {decimal(percent) + u"%", gold(money), count(first), count(second), count(third)});
    return text;
}

void GuiHud::showXpTooltip()
{
    GuiTooltipp* tooltip = GuiTooltipp::mouseTooltip();
    // Without a focused bar the tooltip is hidden and the flag cleared, so m_xpTooltipShown
    // follows what was last asked for.
    if (!m_xpBar || !m_xpBar->isFocused()) {
        m_xpTooltipShown = false;
        GuiTooltipp::hide(tooltip, -1);
        return;
    }
    Client::StateMgr* states = m_context.states;
    const Database::Trader* player = states != nullptr ? states->observation().localPlayer() : nullptr;
    std::uint64_t money = 0;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::uint32_t third = 0;
    const float progress = m_context.townList.rankProgress(money, first, second, third);
    // Without a local player the rank counts as 0, which selects the climbing text with its
    // percentage.
    const std::int32_t rank = player != nullptr ? player->rank() : 0;
    GuiTooltipp::showAtMouse(tooltip, xpTooltipText(rank, progress, money, first, second, third), -1);
    m_xpTooltipShown = true;
}

} // namespace NGFxGUI
