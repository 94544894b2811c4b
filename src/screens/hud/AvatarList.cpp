/*
 * Fills and wires the rows of the overlay's avatar list. An AvatarListItem holds one player's
 * data, and its fillRow writes them into a row's clip: picture frame, town label, tooltips and
 * icon visibility. An AvatarListElement is the row itself: bindChildren makes the mask button and
 * the icons, hidden at first, and passes the mask's messages on as the row's own focus and press.
 * The two meet in fillRow, which casts the row back to reach its town icon.
 */
#include "screens/hud/AvatarList.h"

#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiTooltipp.h"

#include <string>

namespace NGFxGUI {

namespace {

constexpr const char* kClickSound = "vl/gui/menu/buttonPress";

// The position is the town index, so the order must not change: 0 is edinborough, 10 is luebeck,
// 39 is kaunas. The strings are frame labels and must match the town icon's clip.
constexpr std::array<const char*, 40> kTownLabels = {
    "edinborough", "scarborough", "boston",   "london",    "bruegge",     "haarlem",   "groningen", "koeln",
    "bremen",      "hamburg",     "luebeck",  "rostock",   "ripen",       "flensburg", "aalborg",   "naevsted",
    "bergen",      "stavanger",   "oslo",     "stockholm", "goeteborg",   "malmoe",    "alhus",     "visby",
    "stettin",     "danzig",      "thorn",    "koenigsberg", "riga",      "reval",     "helsinki",  "novgorod",
    "nimwegen",    "minden",      "berlin",   "erfurt",    "posen",       "warschau",  "breslau",   "kaunas"};

// The state icons' clips and tooltip ids, in the element's order.
struct StateIcon {
    const char* clip;
    std::int32_t tooltip;
};
// bindChildren puts entry i into m_icons[i] and stateIcon hands the icons out by that index, so
// this table and the array must keep the same length and order.
constexpr std::array<StateIcon, 4> kStateIcons = {{{"icon_battle", AvatarListElement::kSeaBattleTooltip},
                                                    {"icon_speech", AvatarListElement::kSpeechTooltip},
                                                    {"icon_ff", AvatarListElement::kFastForwardTooltip},
                                                    {"icon_pause", AvatarListElement::kPauseTooltip}}};

} // namespace

const char* avatarTownLabel(std::int32_t town)
{
    // Tested while still signed: -1 cast to std::size_t first would be a huge index.
    return town >= 0 && town < static_cast<std::int32_t>(kTownLabels.size()) ? kTownLabels[static_cast<std::size_t>(town)]
                                                                            : nullptr;
}

// Only the slot reaches the base item. The public fields keep their defaults until set from
// outside, so a fresh item fills as avatar frame 1, no town and no state icon.
AvatarListItem::AvatarListItem(std::int32_t slot, std::uint32_t flags) : GuiListItem(slot, 0, u"", 0)
{
    (void)flags;
}

void AvatarListItem::fillRow(GuiListElement* row, bool force)
{
    if (row == nullptr) {
        return;
    }
    GuiListItem::fillRow(row, force);
    // Movie frames count from 1, so avatar 0 is frame 1.
    row->gotoAndStopChildFrame("button_set.icon", avatar + 1);
    row->setTooltipId(slot);
    row->setTooltipData(slot);
    const bool hasTown = town != kNoTown;
    // kNoTown (255) has no label, so the icon stays on its old frame and is hidden by the
    // visibility set below.
    if (const char* label = avatarTownLabel(town)) {
        row->gotoAndStopChild("button_set.icon_town", label);
    }
    row->setVariableBool("button_set.icon_town._visible", hasTown);
    auto* element = guiCast<AvatarListElement>(row);
    if (element != nullptr && element->townIcon() != nullptr) {
        element->townIcon()->setTooltipId(town);
        element->townIcon()->setTooltipData(town);
    }
    row->setVariableBool("button_set.icon_battle._visible", seaBattle);
    row->setVariableBool("button_set.icon_speech._visible", speech);
    row->setVariableBool("button_set.icon_ff._visible", fastForward);
    row->setVariableBool("button_set.icon_pause._visible", paused);
}

AvatarListElement::AvatarListElement(const char* path, std::int32_t elementId)
    : ClipListElement(path, elementId, OnBind::ShowAndEnable, kClickSound)
{
}

void AvatarListElement::bindChildren()
{
    m_mask = addButton("button_mask", kRowMouse, kClickSound);
    // The mask's roll-over and press are the row's.
    connect(*m_mask, GuiMessage::kFocus, &AvatarListElement::onMaskRollOver);
    connect(*m_mask, GuiMessage::kUnfocus, &AvatarListElement::onMaskRollOut);
    connect(*m_mask, GuiMessage::kPressed, &AvatarListElement::onMaskPressed);

    const auto icon = [&](const char* clip, std::int32_t tooltip, std::int32_t kind) {
        auto made = add<GuiFocusElement>(clip, kRowMouse, tooltip, ControlParts::freshElementId());
        made->setVariableBool("_visible", false); // the row's fill shows what the player's state has
        GuiTooltipp::attach(tooltip, made.get(), nullptr, kind);
        return made;
    };
    // The town icon names the town its tooltip id gives.
    m_town = icon("icon_town", 0, GuiTooltipp::kTownTrade);
    for (std::size_t i = 0; i < kStateIcons.size(); ++i) {
        m_icons[i] = icon(kStateIcons[i].clip, kStateIcons[i].tooltip, GuiTooltipp::kFieldText);
    }
}

// townIcon and stateIcon return null after this, which is why fillRow tests the town icon before
// it uses it.
void AvatarListElement::releaseChildren()
{
    m_mask = nullptr;
    m_town = nullptr;
    m_icons = {};
}

void AvatarListElement::onMaskRollOver(const Core::Message&) { focus(); }

void AvatarListElement::onMaskRollOut(const Core::Message&) { unfocus(); }

void AvatarListElement::onMaskPressed(const Core::Message&) { press(true); }

} // namespace NGFxGUI
