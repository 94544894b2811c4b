// The market's town information tab: the town's type and name, the player's reputation, the
// town's wealth, population and buildings, the goods it produces, the player's buildings there
// and its current events. It only shows what the town list tells.
#include "screens/trade/GuiTrade.h"

#include "client/Ui/TextHelpers.h"
#include "client/Ui/TextIds.h"
#include "client/Ui/ScreenTexts.h"
#include "client/Ui/UiProxyTownList.h"
#include "l10n/L10n.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace NGFxGUI {

namespace {

// Passed to setTextFormatted as the alignment and the colour of the tab's texts.
constexpr std::uint32_t kCentre = 2;
constexpr std::uint32_t kBlack = 0;
// The frame labels of an event icon, indexed by the event number that townEventIcons delivers, so
// the order is fixed. Numbers 0 and 6 share the frame "sea", while their tooltips still differ
// because the number itself is the tooltip id.
constexpr const char* kEventLabels[] = {"sea",  "siege", "pest",    "frozen", "hunger", "rats",
                                        "sea",  "frost", "draught", "storm",  "fire",   "harbourfee"};
// Has to equal the number of labels above: fillTownEvents checks against it before it indexes
// them, and a larger value would read past the array.
constexpr std::int32_t kEventKinds = 12;

// The format has to take exactly one int. A literal percent sign is written twice, so u"%d%%" with
// 75 gives "75%".
Core::WideString number(const char16_t* format, std::int32_t value)
{
    Core::WideString text;
    text.format(format, static_cast<int>(value));
    return text;
}

} // namespace

// Takes one set of details from the town list and writes every field of the tab from it, then
// leaves the event icons to fillTownEvents. Most elements are used without a null check, so they
// have to be bound before this is called.
void GuiTrade::fillTownInfo()
{
    const Client::UiProxyTownList& towns = m_context.townList;
    Client::UiTownDetails details;
    towns.fillTownDetails(details);

    // The longest id built here, "ID_GUI_TOWN_TYPE_" with two digits, takes 20 bytes with its
    // terminator.
    char typeId[32];
    // Kinds 0 to 3 have a text each: kind 2 gives "ID_GUI_TOWN_TYPE_02". A higher kind falls back
    // to the unknown text instead of asking for an id outside that range.
    if (details.townKind <= 3) {
        std::snprintf(typeId, sizeof typeId, "ID_GUI_TOWN_TYPE_%02u", static_cast<unsigned>(details.townKind));
    } else {
        std::snprintf(typeId, sizeof typeId, "ID_TYPE_UNKNOWN");
    }
    Core::WideString title = Core::fromTextId("ID_GUI_MARKETHALL_TOWNINFO_TITLE");
    Client::textReplaceArgs2(title, Core::fromTextId(typeId), details.name);
    m_townTitle->setTextFormatted(title.view(), kCentre, kBlack, false);

    m_reputation->setText(number(u"%d%%", details.reputation).view(), kBlack);
    const bool negative = towns.isReputationNegative();
    // The two icons are set to opposite values, so exactly one of them is asked to show.
    setVariableBool("dialog.towninfo.ansehen.icon_reputation.icon_positiv._visible", !negative);
    setVariableBool("dialog.towninfo.ansehen.icon_reputation.icon_negativ._visible", negative);

    // Both the text id and the tooltip number are computed from the class, so the marker for "no
    // class" must not get in here.
    if (details.wealthClass != Client::UiTownDetails::kNoWealthClass) {
        Core::WideString wealth = Core::fromTextId("ID_GUI_MARKETHALL_TOWNINFO_WEALTH_TMPL");
        Client::textReplaceArgs2(wealth,
                                 Core::fromTextId(Client::townWealthTextId(static_cast<std::uint32_t>(details.wealthClass))),
                                 number(u"%d", details.wealthLevel));
        m_wealth->setTextFormatted(wealth.view(), kCentre, kBlack, false);
        // The wealth tooltips follow each other from 46: class 0 shows 46, class 2 shows 48.
        m_wealthInfo->setTooltipId(46 + details.wealthClass);
        // Read after the new text is set, since both icons are placed around it at a distance of
        // 15. With the text at 100 and 80 wide, the info icon goes to 85 and the tendency icon to
        // 195.
        const double x = m_wealth->getVariableNumber("_x", 0.0);
        m_wealthInfo->setVariableNumber("_x", x - 15.0);
        m_tendency->setVariableNumber("_x", x + m_wealth->getVariableNumber("_width", 0.0) + 15.0);
    }
    // The beggars are the market's pool of idle people; its last change shows as rising or falling.
    setLocalizedNumberText("ID_GUI_NUM_SIMPLE", m_beggars.get(), details.sailors);
    setLocalizedSignedNumberText("ID_GUI_NUM_SIMPLE", m_beggarsChange.get(), details.growth);
    // A change of 0 counts as rising: it gets tooltip 129 and the increase icon.
    const bool rising = details.growth >= 0;
    m_beggarsChangeIcon->setTooltipId(rising ? 129 : 130);
    m_beggarsChangeIcon->setVariableBool("icon_normal._visible", false);
    m_beggarsChangeIcon->setVariableBool("icon_increase._visible", rising);
    m_beggarsChangeIcon->setVariableBool("icon_decrease._visible", !rising);

    // Any value other than rising or falling ends at the neutral frame.
    if (details.trend == Client::UiTownDetails::kRising) {
        m_tendency->gotoAndStopChild("icon", "up");
    } else if (details.trend == Client::UiTownDetails::kFalling) {
        m_tendency->gotoAndStopChild("icon", "down");
    } else {
        m_tendency->gotoAndStopChild("icon", "norm");
    }

    const auto citizens = [](std::int32_t count) {
        Core::WideString text = Core::fromTextId("ID_GUI_NUM_CITIZEN");
        Client::insertNumber(text, count, 1);
        return text;
    };
    // A figure reaches its field only by its position in this array, so one inserted in the middle
    // shifts all that follow it.
    const Core::WideString figures[] = {citizens(details.citizens),
                                        number(u"%d", details.businesses),
                                        number(u"%d", details.houses),
                                        citizens(details.classCitizens[0]),
                                        citizens(details.classCitizens[1]),
                                        citizens(details.classCitizens[2]),
                                        number(u"%d%%", details.occupancy)};
    // The fields in the order init binds them: citizens, production buildings, houses, the three
    // classes, the house utilisation.
    for (std::size_t i = 0; i < m_townTexts.size() && i < std::size(figures); ++i) {
        m_townTexts[i]->setTextFormatted(figures[i].view(), kCentre, kBlack, false);
    }
    m_utilisationBackground->gotoAndStop(details.crowded != 0 ? "yellow" : "normal");

    // Goods beyond the number of icons are not shown: 7 goods with 5 icons give 5.
    const std::size_t produced = std::min(details.productionGoods.size(), m_productionIcons.size());
    for (std::size_t k = 0; k < m_productionIcons.size(); ++k) {
        GuiFocusElement& icon = *m_productionIcons[k];
        if (k < produced) {
            icon.setShown(true);
            icon.setVariableBool("_visible", true);
            // The good's number picks the picture and, two lines down, serves unchanged as the
            // tooltip id.
            icon.gotoAndStopChild("button_set.icon", goodFrameLabel(details.productionGoods[k]));
            icon.setTooltipId(details.productionGoods[k]);
        } else {
            icon.setVariableBool("_visible", false);
        }
    }
    // A row that is not full is centred in its area. Each icon takes one spacing, less the gap
    // after the last one: 3 goods at spacing 40 and gap 8 are 112 wide, so in an area of 200 the
    // row moves 44 to the right.
    if (produced < m_productionIcons.size()) {
        const double shown = static_cast<double>(produced) * m_goodsSpacing - m_goodsGap;
        setVariableNumber("dialog.towninfo.goods._x", m_goodsAreaX + (m_goodsAreaWidth - shown) * 0.5);
    } else {
        setVariableNumber("dialog.towninfo.goods._x", m_goodsAreaX);
    }

    // Fields 0 to 2 hold the counts and field 3 the sentence shown in their place; with fewer
    // fields the sentence is left out.
    GuiTextField* officeText = m_buildingTexts.size() > 3 ? m_buildingTexts[3].get() : nullptr;
    const char* officeId = "ID_GUI_MARKETHALL_TOWNINFO_NOOFFICE";
    bool show = false;
    // There are three outcomes: no office gives the "no office" sentence, an office with nothing
    // else owned gives the "office" sentence, and an office with at least one depot, business or
    // house gives the counts.
    if (details.officeBuilding != 0) {
        show = details.depots + details.ownBusinesses + details.ownHouses > 0;
        officeId = "ID_GUI_MARKETHALL_TOWNINFO_OFFICE";
        if (show) {
            const std::int32_t counts[] = {details.depots, details.ownBusinesses, details.ownHouses};
            for (std::size_t i = 0; i < 3 && i < m_buildingTexts.size(); ++i) {
                m_buildingTexts[i]->setTextFormatted(number(u"%d", counts[i]).view(), kCentre, kBlack, false);
                m_buildingTexts[i]->autoSize();
            }
        }
    }
    // The counts and the sentence take turns, so one of the two clips is always switched off.
    setVariableBool("dialog.towninfo.elemente._visible", show);
    setVariableBool("dialog.towninfo.text_player_office._visible", !show);
    if (!show && officeText != nullptr) {
        officeText->setTextFormatted(Core::fromTextId(officeId).view(), kCentre, kBlack, false);
        officeText->autoSize();
    }
    fillTownEvents();
}

// Slot i shows event i. An event number without a label hides its own slot, and the events after
// it keep theirs; events beyond the last slot are dropped.
void GuiTrade::fillTownEvents()
{
    std::vector<std::int32_t> events;
    m_context.townList.townEventIcons(events);
    std::size_t shown = 0;
    for (std::size_t i = 0; i < m_eventIcons.size(); ++i) {
        GuiFocusElement& icon = *m_eventIcons[i];
        // The size test has to come first, as it protects the two reads of events[i] after it.
        if (i >= events.size() || events[i] < 0 || events[i] >= kEventKinds) {
            icon.setVariableBool("_visible", false);
            continue;
        }
        icon.setVariableBool("_visible", true);
        icon.gotoAndStopChild("icon", kEventLabels[events[i]]);
        icon.setTooltipId(events[i]);
        ++shown;
    }
    // Centres the row, whose width is the steps between the shown icons plus one icon: 3 icons at
    // spacing 50 and width 40 take 140, so an area of 300 leaves 80 on the left. The test for
    // shown > 0 also keeps the unsigned shown - 1 from wrapping around.
    if (events.size() < m_eventIcons.size() && shown > 0) {
        const double first = getVariableNumber("dialog.towninfo.event_icons.event_00._width", 0.0);
        setVariableNumber("dialog.towninfo.event_icons._x",
                          m_eventsAreaX +
                              (m_eventsAreaWidth - static_cast<double>(shown - 1) * m_eventSpacing - first) * 0.5);
    } else {
        setVariableNumber("dialog.towninfo.event_icons._x", m_eventsAreaX);
    }
}

} // namespace NGFxGUI
