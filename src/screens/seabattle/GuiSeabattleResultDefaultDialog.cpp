/*
 * Shows how a sea battle ended, with a title, the reason, the outcome, the ship counts and the
 * looted goods. bindElements wraps the movie's elements and, once the required ones are found,
 * calls fill, which turns a single result record from the proxy into texts and icons. layout then
 * stacks the blocks by their measured heights, so it has to run after the texts are set. The OK
 * button leaves the next step to the proxy.
 */
#include "screens/seabattle/GuiSeabattleResultDefaultDialog.h"

#include "client/Ui/UiProxySeaBattle.h"
#include "core/TextPlaceholders.h"
#include "l10n/L10n.h"
#include "screens/seabattle/GuiSeabattleShared.h"
#include "screens/trade/GuiTrade.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiTooltipp.h"
#include "services/gui/ScreenHelpers.h"

#include <algorithm>
#include <string>

namespace NGFxGUI {

// Stops the build if the type's id changes.
static_assert(GuiSeabattleResultDefaultDialog::kTypeId == 0x5F3E3601u);

namespace {

constexpr const char* kClickSound = GuiButton::kDefaultClickSound;
constexpr const char* kOpenSound = "vl/gui/popup/open";
constexpr std::uint32_t kAlignRight = GuiTextField::kAlignRight;
constexpr std::uint32_t kAlignCentre = GuiTextField::kAlignCenter;
constexpr std::uint32_t kBlack = 0;

// Serves twice: as the condition for the required elements, and as the test before each use of an
// optional one.
bool bound(const GuiElement* element) { return element != nullptr && element->clip().isDisplayObject(); }

Core::WideString number(std::int32_t value)
{
    Core::WideString text;
    text.format(u"%d", static_cast<int>(value));
    return text;
}

// Puts the value into the placeholder of the text. The callers come here with counts other than
// one, as a single ship has text ids of its own.
Core::WideString withNumber(const char* id, std::int32_t value)
{
    Core::WideString text = Core::fromTextId(id);
    Core::textReplaceArg(text, number(value).view());
    return text;
}

} // namespace

GuiSeabattleResultDefaultDialog::GuiSeabattleResultDefaultDialog(const char* path, const Context& context)
    : GuiScreen(path), m_context(context)
{
    setOpenSound(kOpenSound);
}

GuiSeabattleResultDefaultDialog::~GuiSeabattleResultDefaultDialog() = default;

// Only end type 6 depends on won; the others settle the title by themselves. Types 4 and 5 share
// the winning title and are told apart by endTextId. For an unknown type the result is null, and
// fill leaves the title field as it was.
const char* GuiSeabattleResultDefaultDialog::titleId(std::int32_t endType, bool won)
{
    switch (endType) {
    case 0: return "ID_GUI_SEABATTLE_TITLE_WHITE_FLAG";
    case 1: return "ID_GUI_SEABATTLE_TITLE_PLAYER_SURRENDERED";
    case 2: return "ID_GUI_SEABATTLE_TITLE_ABORT";
    case 3: return "ID_GUI_SEABATTLE_TITLE_LOST";
    case 4:
    case 5: return "ID_GUI_SEABATTLE_TITLE_WON";
    case 6: return won ? "ID_GUI_SEABATTLE_TITLE_WON" : "ID_GUI_SEABATTLE_TITLE_LOST";
    default: return nullptr;
    }
}

// Has to know the same end types as titleId. An unknown type gives null here too, but fill then
// writes an empty text instead of leaving the field alone.
const char* GuiSeabattleResultDefaultDialog::endTextId(std::int32_t endType, bool won)
{
    switch (endType) {
    case 0: return "ID_GUI_SEABATTLE_TEXT_WHITE_FLAG";
    case 1: return "ID_GUI_SEABATTLE_TEXT_PLAYER_SURRENDERED";
    case 2: return "ID_GUI_SEABATTLE_TEXT_CANCEL";
    case 3: return "ID_GUI_SEABATTLE_TEXT_PLAYER_FLEE";
    case 4: return "ID_GUI_SEABATTLE_TEXT_AI_WHITE_FLAG";
    case 5: return "ID_GUI_SEABATTLE_TEXT_AI_SURRENDERED";
    case 6: return won ? "ID_GUI_SEABATTLE_TEXT_WON" : "ID_GUI_SEABATTLE_TEXT_LOST";
    default: return nullptr;
    }
}

// The order of the tests picks the sentence, and an empty result means that there is nothing to
// say. capturedShips is read from the winner's view: after a victory it counts ships the player
// took, after a defeat ships he lost.
Core::WideString GuiSeabattleResultDefaultDialog::outcomeText(const Client::UiSeaBattleResult& result)
{
    // The texts chosen below treat otherAlive as the number of battleships left and otherNotAlive
    // as the number of other ships left.
    const std::int32_t otherBattle = result.otherAlive;
    const std::int32_t otherTrade = result.otherNotAlive;
    if (result.won != 0) {
        if (otherBattle + otherTrade == 0) {
            return Core::fromTextId(result.capturedShips > 0 ? "ID_GUI_SEABATTLE_WON_CAPTURED"
                                                             : "ID_GUI_SEABATTLE_WON_NO_SHIPS");
        }
        // Battleships take precedence over the other ships. With 2 battleships and 3 others left
        // and plundering allowed, the text names the 2 and leaves the 3 out; without mayPlunder no
        // sentence is shown at all.
        if (otherBattle > 0) {
            if (result.mayPlunder == 0) {
                return {};
            }
            return otherBattle == 1 ? Core::fromTextId("ID_GUI_SEABATTLE_WON_ONE_BATTLESHIP")
                                    : withNumber("ID_GUI_SEABATTLE_WON_X_BATTLESHIPS", otherBattle);
        }
        return otherTrade == 1 ? Core::fromTextId("ID_GUI_SEABATTLE_WON_ONE_SHIP")
                               : withNumber("ID_GUI_SEABATTLE_WON_X_SHIPS", otherTrade);
    }
    // Must come before the tests for single ships: losing the only ship gives 1 >= 1 and so the
    // text for all ships, not the one for one ship. A record with no own ships at all, 0 >= 0,
    // ends here as well.
    if (result.capturedShips >= result.ownAlive + result.ownOther) {
        return Core::fromTextId("ID_GUI_SEABATTLE_LOST_ALL_SHIPS");
    }
    if (result.capturedShips == 1) {
        return Core::fromTextId("ID_GUI_SEABATTLE_LOST_ONE_SHIP");
    }
    if (result.capturedShips > 1) {
        return withNumber("ID_GUI_SEABATTLE_LOST_X_SHIPS", result.capturedShips);
    }
    // Reached only when no ship was captured, so plunder is never mentioned together with lost
    // ships.
    if (!result.lootGoods.empty()) {
        return Core::fromTextId("ID_GUI_SEABATTLE_LOST_PLUNDER");
    }
    return {};
}

bool GuiSeabattleResultDefaultDialog::bindElements()
{
    const std::string dialog = std::string(getPath()) + ".dialog.";
    const auto at = [&dialog](const std::string& relative) { return dialog + relative; };
    const auto text = [&](const std::string& relative) {
        return Core::RefPtr<GuiTextField>(createTextField(at(relative).c_str()));
    };
    m_ok = Core::RefPtr<GuiButton>(createButton(at("button_ok").c_str(), ControlParts::freshElementId(), 0, kClickSound));
    if (m_ok && m_ok->ensureTextChild()) {
        // A blank keeps the caption's place until fill knows from the result which caption
        // applies.
        m_ok->textChild()->setTextFormatted(u" ", kAlignCentre, kBlack, false);
    }
    m_playerEmblem =
        Core::RefPtr<GuiFocusElement>(createFocusElement(at("player_emblem").c_str(), ControlParts::freshElementId()));
    m_title = text("title");
    m_resultTitle = text("elements.title");
    m_endText = text("text_info_0");
    m_outcome = text("text_info_1");
    m_capturedTitle = text("elements.title_captured_ships");
    m_captured = text("elements.text_captured_ships");
    m_lostTitle = text("elements.title_lost_ships");
    m_lost = text("elements.text_lost_ships");
    m_captureInfo = Core::RefPtr<GuiButton>(
        createButton(at("elements.btn_capture_info").c_str(), ControlParts::freshElementId(), 0, kClickSound));
    for (std::int32_t i = 0; i < kGoodsRows; ++i) {
        const std::string row = "goods.info_" + std::to_string(i + 1);
        m_goodIcons[static_cast<std::size_t>(i)] = Core::RefPtr<GuiFocusElement>(
            createTooltipElement(at(row + ".icon").c_str(), this, 0, GuiTooltipp::kGood, 0,
                                 ControlParts::freshElementId()));
        m_goodAmounts[static_cast<std::size_t>(i)] = text(row + ".mctext");
    }
    const movie::MovieView* instance = view();
    const bool emblem = instance != nullptr && instance->getVariable(at("town_emblem")).isDisplayObject();
    // What is not listed is optional: the capture-info button and the goods rows may be missing,
    // and the code tests them with bound before using them.
    const GuiElement* required[] = {m_ok.get(),      m_playerEmblem.get(),  m_title.get(),    m_resultTitle.get(),
                                    m_endText.get(), m_outcome.get(),       m_capturedTitle.get(), m_captured.get(),
                                    m_lostTitle.get(), m_lost.get()};
    GuiMovieBase* own = movie();
    if (own == nullptr || !emblem || !std::all_of(std::begin(required), std::end(required), bound)) {
        return false;
    }
    // Both fields have to grow with their text before fill runs, because layout places everything
    // below them by their heights.
    m_endText->enableAutoHeight();
    m_outcome->enableAutoHeight();
    // Needed before fill, whose layout ends in center() and so already uses m_dialog.
    m_dialog = readDialogSize(*this);
    if (bound(m_captureInfo.get())) {
        GuiTooltipp::attach(kCaptureInfo, m_captureInfo.get(), this, GuiTooltipp::kScreenInfo);
    }
    fill();
    own->setScreen(this);
    ControlParts::connectPart(own, m_ok->elementId(), GuiMessage::kPressed, this,
                              &GuiSeabattleResultDefaultDialog::onOkPressed);
    if (CGFxPlayer* gui = player()) {
        own->connections().push_back(gui->messageQueue().connect(
            CGFxPlayer::kViewportChangedMessage, this, &GuiSeabattleResultDefaultDialog::onViewportChanged));
    }
    return true;
}

void GuiSeabattleResultDefaultDialog::fill()
{
    // Everything below is drawn from this one local record, so title, texts and figures belong to
    // the same result.
    const Client::UiSeaBattleResult result = m_context.seaBattle.resultInfo();
    const bool won = result.won != 0;
    if (const char* title = titleId(result.resultType, won)) {
        m_title->setTextFormatted(Core::fromTextId(title).view(), kAlignCentre, kTitleColour, false);
    }
    Core::WideString end;
    if (const char* id = endTextId(result.resultType, won)) {
        end = Core::fromTextId(id);
        // The opponent may be another player: his name is cut and escaped before the HTML takes it.
        const Core::WideString opponent = result.raiderOpponent != 0 ? Core::fromTextId("ID_NAME_CONVOY_BUNTE_KUH")
                                                                     : htmlSafeName(result.opponentName);
        Core::textReplaceArg(end, opponent.view());
    }
    m_endText->setHtmlText(end.view());
    m_endText->setTextColor(kBlack);
    m_endText->setAlignment(kAlignCentre);
    m_resultTitle->setTextFormatted(Core::fromTextId("ID_GUI_SEABATTLE_TITLE_RESULT").view(), kAlignCentre,
                                    kTitleColour, false);
    m_capturedTitle->setTextFormatted(Core::fromTextId("ID_GUI_SEABATTLE_TITLE_CAPTURED_SHIPS").view(), kAlignRight,
                                      kBlack, false);
    m_lostTitle->setTextFormatted(Core::fromTextId("ID_GUI_SEABATTLE_TITLE_LOST_SHIPS").view(), kAlignRight, kBlack,
                                  false);
    m_captured->setTextFormatted(number(result.capturedShips).view(), kAlignCentre, kBlack, false);
    // Counts own ships without hit points, not captured ones, so it can differ from the number
    // named in the outcome text of a lost battle.
    m_lost->setTextFormatted(number(result.ownWithoutHitPoints).view(), kAlignCentre, kBlack, false);
    const Core::WideString outcome = outcomeText(result);
    m_outcome->setHtmlText(outcome.view());
    m_outcome->setTextColor(kBlack);
    m_outcome->setAlignment(kAlignCentre);

    // Goods beyond the available rows are not shown.
    const std::int32_t shown = std::min(static_cast<std::int32_t>(result.lootGoods.size()), kGoodsRows);
    // The longest path is the one ending in _visible: 18 characters, at most 11 for the number, 9
    // more and the terminator make 39 bytes.
    char path[64];
    for (std::int32_t n = 1; n <= kGoodsRows; ++n) {
        std::snprintf(path, sizeof path, "dialog.goods.info_%d._visible", static_cast<int>(n));
        // Rows count from 1 in the movie and from 0 in the arrays. Surplus rows are hidden and
        // keep their old contents, so a refill with fewer goods shows none of the earlier ones.
        setVariableBool(path, n <= shown);
        if (n > shown) {
            continue;
        }
        const auto index = static_cast<std::size_t>(n - 1);
        const std::int32_t good = result.lootGoods[index];
        // The two lists may differ in length; a good without an amount shows 0 instead of reading
        // past the end.
        const std::int32_t amount = index < result.lootAmounts.size() ? result.lootAmounts[index] : 0;
        if (GuiTextField* text = m_goodAmounts[index].get(); bound(text)) {
            text->setTextFormatted(number(amount).view(), kAlignCentre, kBlack, false);
        }
        if (GuiFocusElement* icon = m_goodIcons[index].get(); bound(icon)) {
            icon->gotoAndStopChild("button_set.icon", goodFrameLabel(good));
            icon->setVariableBool("button_set.prod._visible", false);
            icon->setTooltipId(good);
        }
    }
    // With an odd count the last row is centred in the goods clip: a clip 300 wide and a row 120
    // wide give x = 150 - 60 = 90. No goods count as even, so row 0 is never addressed.
    if (shown % 2 == 1) {
        std::snprintf(path, sizeof path, "dialog.goods.info_%d._width", static_cast<int>(shown));
        const double rowWidth = getVariableNumber(path, 0.0);
        std::snprintf(path, sizeof path, "dialog.goods.info_%d._x", static_cast<int>(shown));
        setVariableNumber(path, getVariableNumber("dialog.goods._width", 0.0) / 2.0 - rowWidth / 2.0);
    }
    if (m_ok->ensureTextChild()) {
        m_ok->textChild()->setTextFormatted(
            Core::fromTextId(result.mayPlunder != 0 ? "ID_GUI_SEABATTLE_TRANSFER_BTN" : "ID_GUI_OK").view(),
            kAlignCentre, kBlack, false);
    }
    layout(shown);
    gotoAndStopChildFrame("dialog.player_emblem", playerEmblemFrame(m_context.states));
    showSideEmblem(*this, "dialog.town_emblem", result.kind, result.kindByte);
}

// Each block starts where the one above ends. An end text at 60 with height 40 puts the elements
// at 125; if they are 100 high, the outcome starts at 236.6, and with a height of 30 it ends at
// 266.6. Without goods the button then sits at 291.6 and the background is 321.6 high.
void GuiSeabattleResultDefaultDialog::layout(std::int32_t shownGoods)
{
    const double elementsY = m_endText->getVariableNumber("_y", 0.0) + m_endText->getVariableNumber("_height", 0.0) + 25.0;
    setVariableNumber("dialog.elements._y", elementsY);
    const double outcomeY = elementsY + getVariableNumber("dialog.elements._height", 0.0) + 11.6;
    m_outcome->setVariableNumber("_y", outcomeY);
    double y = outcomeY + m_outcome->getVariableNumber("_height", 0.0);
    if (shownGoods > 0) {
        setVariableNumber("dialog.goods._y", y);
        // The bottom edge comes from the last row shown, which is the parent of its icon. The
        // row's position is relative to the goods clip, so goods at 266.6 with that row at 40 and
        // 36 high give 342.6. If the icon is not bound, y stays at the top of the goods.
        const GuiFocusElement* last = m_goodIcons[static_cast<std::size_t>(shownGoods - 1)].get();
        if (bound(last)) {
            y = getVariableNumber("dialog.goods._y", 0.0) + last->getVariableNumber("_parent._y", 0.0) +
                last->getVariableNumber("_parent._height", 0.0);
        }
    }
    setVariableNumber("dialog.button_ok._y", y + 25.0);
    setDialogBackgroundHeight(y + 25.0 + 30.0, this);
    center();
}

// Used after each layout and again when the viewport changes, both times with the size read in
// bindElements.
void GuiSeabattleResultDefaultDialog::center() { centerPopup(*this, m_dialog); }

void GuiSeabattleResultDefaultDialog::onOkPressed(const Core::Message&)
{
    // The press is passed on without saying which caption the button showed; the dialog neither
    // closes itself nor starts the plundering here.
    m_context.seaBattle.resultStep();
}

} // namespace NGFxGUI
