/*
 * Builds, fills and answers the four decision dialogs from one shared base class, whose kind picks
 * the movie path, the buttons, the texts and the background height. bindElements wraps the movie's
 * elements, gives up with false when a required one is missing, and only then fills the dialog and
 * connects its buttons. Battle kinds take their figures from the sea-battle proxy and a siege from
 * the convoy proxy, and the button handlers pass the decision back to one of the two. No figures
 * are kept here, so another fill reads the proxies again.
 */
#include "screens/seabattle/GuiSeabattleDialogs.h"

#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/TextHelpers.h"
#include "client/Ui/UiProxyConvoy.h"
#include "client/Ui/UiProxySeaBattle.h"
#include "database/Battles/SeaBattle.h"
#include "l10n/L10n.h"
#include "screens/seabattle/GuiSeabattleShared.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiTooltipp.h"
#include "services/gui/ScreenHelpers.h"

#include <algorithm>
#include <string>
#include <vector>

namespace NGFxGUI {

// The type ids are pinned at compile time: if one changes, the build stops here.
static_assert(GuiSeabattleAttackDialog::kTypeId == 0xE8B46AC0u);
static_assert(GuiSeabattleSiegeDialog::kTypeId == 0x1E2BA2C0u);
static_assert(GuiSeabattleDefendDialog::kTypeId == 0x0C95633Au);
static_assert(GuiSeabattleEscapeDialog::kTypeId == 0xA5F09338u);

namespace {

using Kind = GuiSeabattleDecisionDialog::Kind;

constexpr const char* kClickSound = GuiButton::kDefaultClickSound;
constexpr std::uint32_t kAlignCentre = GuiTextField::kAlignCenter;
constexpr std::uint32_t kBlack = 0;
constexpr std::uint32_t kTitleColour = 0xDACFBB;
// A battle of this kind cannot be called off from the attack dialog.
constexpr std::uint8_t kNoCancelKind = 3;
constexpr std::uint32_t kSiegeWindow = 54;

// The tooltip texts and icon labels of the four figures.
constexpr std::int32_t kShipTooltips[] = {91, 92, 7, 14};
// Labels, tooltip ids and the figures written by fillBattle and fillSiege belong together by index
// alone, so a reordering has to touch all of them.
constexpr const char* kShipIcons[] = {"battleship", "tradeship", "canons", "crew"};
constexpr std::int32_t kTownTooltips[] = {93, 63};
constexpr const char* kTownIcons[] = {"town", "population"};

// Both tests are needed: the wrapper itself may be null, and a wrapper may exist whose path leads
// to no display object.
bool bound(const GuiElement* element) { return element != nullptr && element->clip().isDisplayObject(); }

Core::WideString number(std::int32_t value)
{
    Core::WideString text;
    text.format(u"%d", static_cast<int>(value));
    return text;
}

// The default branch serves the siege. bindElements looks under these fixed roots, while fillSiege
// builds its emblem path from getPath(), so a siege dialog has to be opened under the root named
// here for both to reach the same clip.
const char* rootOf(Kind kind)
{
    switch (kind) {
    case Kind::Attack: return "_level0.seabattle_attack_dialog";
    case Kind::Defend: return "_level0.seabattle_defend_dialog";
    case Kind::Escape: return "_level0.seabattle_escape_dialog";
    default: return "_level0.seabattle_siege_dialog";
    }
}

// Folds a missing state manager into the same null as a missing battle; fillBattle treats that
// null as a battle that may be called off.
Database::SeaBattle* observedBattle(const Client::StateMgr* states)
{
    return states != nullptr ? states->observation().seaBattle() : nullptr;
}

} // namespace

// Touches no element of the movie. fill dereferences the text fields unchecked, so it may only run
// once bindElements has got past its check of the required elements.
GuiSeabattleDecisionDialog::GuiSeabattleDecisionDialog(const char* path, Kind kind, const Context& context)
    : GuiScreen(path), m_kind(kind), m_context(context)
{
    const bool battleOpen = kind == Kind::Attack || kind == Kind::Defend;
    setOpenSound(battleOpen ? "vl/gui/popup/seabattleOpen" : "vl/gui/window/open");
}

GuiSeabattleDecisionDialog::~GuiSeabattleDecisionDialog() = default;

double GuiSeabattleDecisionDialog::backgroundHeight(Kind kind)
{
    switch (kind) {
    case Kind::Attack: return 440.0;
    case Kind::Defend: return 395.0;
    case Kind::Escape: return 445.0;
    default: return 379.0;
    }
}

bool GuiSeabattleDecisionDialog::bindElements()
{
    const std::string dialog = std::string(rootOf(m_kind)) + ".dialog.";
    const auto at = [&dialog](const std::string& relative) { return dialog + relative; };
    const auto text = [&](const std::string& relative) {
        return Core::RefPtr<GuiTextField>(createTextField(at(relative).c_str()));
    };
    // The helpers below enter each element as they create it, null ones included, so a failed
    // creation is caught by the one check further down. The pointers are borrowed from the members
    // that hold the elements, and the list lives no longer than this call.
    std::vector<const GuiElement*> required;
    const auto button = [&](const char* relative, const char* caption) {
        Core::RefPtr<GuiButton> made(
            createButton(at(relative).c_str(), ControlParts::freshElementId(), 0, kClickSound));
        // A missing clip only skips the caption at this point; the check of the required elements
        // reports it.
        if (bound(made.get()) && made->ensureTextChild()) {
            made->textChild()->setTextFormatted(Core::fromTextId(caption).view(), kAlignCentre, kBlack, false);
        }
        required.push_back(made.get());
        return made;
    };
    const auto tooltip = [&](const std::string& relative, std::int32_t id) {
        Core::RefPtr<GuiFocusElement> made(createTooltipElement(at(relative).c_str(), this, id, GuiTooltipp::kFieldText,
                                                                0, ControlParts::freshElementId()));
        required.push_back(made.get());
        return made;
    };
    switch (m_kind) {
    case Kind::Attack:
    case Kind::Defend:
        m_auto = button("button_auto", "ID_GUI_AUTOMATIC_BATTLE");
        m_manual = button("button_manual", "ID_GUI_MANUALY_BATTLE");
        if (m_kind == Kind::Attack) {
            m_cancel = button("button_cancel", "ID_GUI_CANCEL");
        }
        break;
    case Kind::Escape: m_escape = button("button_escape", "ID_GUI_ESCAPE_ATTEMPT"); break;
    case Kind::Siege:
        m_ok = button("button_ok", "ID_GUI_SIEGE");
        m_cancel = button("button_cancel", "ID_GUI_CANCEL");
        break;
    }
    // A siege makes no wrapper for the player's emblem and so does not require one; fillSiege sets
    // the emblem's frame by its path.
    if (m_kind != Kind::Siege) {
        m_playerEmblem = Core::RefPtr<GuiFocusElement>(
            createFocusElement(at("player_emblem").c_str(), ControlParts::freshElementId()));
        required.push_back(m_playerEmblem.get());
    }
    m_title = text("title");
    m_body = text("mctext");
    m_headLeft = text("text_head_left");
    m_headRight = text("text_head_right");
    required.insert(required.end(), {m_title.get(), m_body.get(), m_headLeft.get(), m_headRight.get()});
    if (m_kind == Kind::Escape) {
        m_info = text("info_text");
        required.push_back(m_info.get());
    }
    // A town has two figures, buildings and citizens, where a battle side has four. In a siege
    // m_left[2] and m_left[3] therefore stay null, and the limit of 2 in fillSiege has to agree
    // with this one.
    const std::size_t leftCount = m_kind == Kind::Siege ? 2 : 4;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string number = std::to_string(i + 1);
        if (i < leftCount) {
            m_left[i] = text("info_l_" + number + ".amount");
            required.push_back(m_left[i].get());
            m_leftIcons[i] = tooltip("info_l_" + number + ".icon", m_kind == Kind::Siege ? kTownTooltips[i] : kShipTooltips[i]);
        }
        m_right[i] = text("info_r_" + number + ".amount");
        required.push_back(m_right[i].get());
        m_rightIcons[i] = tooltip("info_r_" + number + ".icon", kShipTooltips[i]);
    }
    // The town emblem is only probed here. Battles address it by path through showSideEmblem, and
    // a siege wraps it in fillSiege, once the town is known.
    const movie::MovieView* instance = view();
    const bool emblem = instance != nullptr && instance->getVariable(at("town_emblem")).isDisplayObject();
    GuiMovieBase* own = movie();
    // No button or viewport handler is connected before this test, so a false return leaves none
    // behind for a half-bound dialog.
    if (own == nullptr || !emblem || !std::all_of(required.begin(), required.end(), bound)) {
        return false;
    }
    // Has to come before center(), which works from m_dialog. The size is read once, before the
    // background gets its height, and a later change of viewport uses it again.
    m_dialog = readDialogSize(*this);
    setDialogBackgroundHeight(backgroundHeight(m_kind), this);
    center();
    fill();
    own->setScreen(this);
    // Buttons that the kind does not have are still null, so the same five calls serve all
    // dialogs: a siege connects cancel and OK, an escape only its one button.
    const auto connect = [&](GuiButton* pressed, void (GuiSeabattleDecisionDialog::*handler)(const Core::Message&)) {
        if (pressed != nullptr) {
            ControlParts::connectPart(own, pressed->elementId(), GuiMessage::kPressed, this, handler);
        }
    };
    connect(m_auto.get(), &GuiSeabattleDecisionDialog::onAuto);
    connect(m_manual.get(), &GuiSeabattleDecisionDialog::onManual);
    connect(m_cancel.get(), &GuiSeabattleDecisionDialog::onCancel);
    connect(m_escape.get(), &GuiSeabattleDecisionDialog::onEscape);
    connect(m_ok.get(), &GuiSeabattleDecisionDialog::onOk);
    if (CGFxPlayer* gui = player()) {
        own->connections().push_back(gui->messageQueue().connect(CGFxPlayer::kViewportChangedMessage, this,
                                                                 &GuiSeabattleDecisionDialog::onViewportChanged));
    }
    return true;
}

void GuiSeabattleDecisionDialog::center() { centerPopup(*this, m_dialog); }

void GuiSeabattleDecisionDialog::fill()
{
    if (m_kind == Kind::Siege) {
        fillSiege();
    } else {
        fillBattle();
    }
}

void GuiSeabattleDecisionDialog::fillBattle()
{
    // The opponent is shown on the left and the player on the right, the reverse of the argument
    // order here and in the body text.
    Client::UiSeaBattleSide mine;
    Client::UiSeaBattleSide other;
    m_context.seaBattle.fillBattleSides(mine, other);
    // Escape counts as being attacked: whatever is not Attack takes the enemy's title and text.
    const bool attack = m_kind == Kind::Attack;
    m_title->setTextFormatted(Core::fromTextId(attack ? "ID_GUI_ATTACK" : "ID_GUI_ENEMY_ATTACK").view(), kAlignCentre,
                              kTitleColour, false);
    // Either side may be another player's convoy: both names are cut and escaped for the HTML.
    Core::WideString body = Core::fromTextId(attack ? "ID_GUI_ATTACK_POSSIBLE_TEXT" : "ID_GUI_ENEMY_ATTACK_TEXT");
    Client::textReplaceArgs2(body, htmlSafeName(mine.name), htmlSafeName(other.name));
    const auto html = [](GuiTextField& field, const Core::WideString& value) {
        field.setHtmlText(value.view());
        field.setTextColor(kBlack);
        field.setAlignment(kAlignCentre);
        field.setVerticalAlignCenter();
    };
    html(*m_body, body);
    // The field exists in the escape dialog alone; for attack and defend the pointer is null.
    if (m_info) {
        html(*m_info, Core::fromTextId("ID_GUI_ENEMY_ATTACK_INFO"));
    }
    m_headLeft->setTextFormatted(Core::fromTextId("ID_GUI_ENEMY").view(), kAlignCentre, kBlack, false);
    m_headRight->setTextFormatted(Core::fromTextId("ID_GUI_ATTACK_OWN_SHIPS").view(), kAlignCentre, kBlack, false);
    // The order must match kShipIcons. A side with 3 alive ships, 1 other ship, 24 cannons and 80
    // crew becomes {3, 1, 24, 80}, and the 3 lands beside the "battleship" icon, the 1 beside
    // "tradeship".
    const auto figures = [](const Client::UiSeaBattleSide& side) {
        return std::array<std::int32_t, 4>{static_cast<std::int32_t>(side.aliveShips),
                                           static_cast<std::int32_t>(side.otherShips),
                                           static_cast<std::int32_t>(side.cannons),
                                           static_cast<std::int32_t>(side.crew)};
    };
    const auto left = figures(other);
    const auto right = figures(mine);
    for (std::size_t i = 0; i < 4; ++i) {
        m_left[i]->setTextFormatted(number(left[i]).view(), kAlignCentre, kBlack, false);
        m_right[i]->setTextFormatted(number(right[i]).view(), kAlignCentre, kBlack, false);
        m_leftIcons[i]->gotoAndStopChild("icon", kShipIcons[i]);
        m_rightIcons[i]->gotoAndStopChild("icon", kShipIcons[i]);
    }
    gotoAndStopChildFrame("dialog.player_emblem", playerEmblemFrame(m_context.states));
    showSideEmblem(*this, "dialog.town_emblem", other.kind, other.kindByte);
    // The test also guards the pointer, since among the battle kinds only Attack creates m_cancel.
    // Without an observed battle the button stays enabled.
    if (attack) {
        const Database::SeaBattle* battle = observedBattle(m_context.states);
        m_cancel->setEnabled(battle == nullptr || battle->kind() != kNoCancelKind, true, true);
    }
}

void GuiSeabattleDecisionDialog::fillSiege()
{
    Client::UiSiegeInfo info;
    m_context.convoy.fillSiegeInfo(info);
    m_title->setTextFormatted(Core::fromTextId("ID_GUI_SIEGE_HARBOUR").view(), kAlignCentre, kTitleColour, false);
    m_body->setHtmlText(Core::fromTextId("ID_GUI_SIEGE_HARBOUR_TEXT").view());
    m_body->setTextColor(kBlack);
    m_body->setAlignment(kAlignCentre);
    m_body->setVerticalAlignCenter();
    m_headLeft->setTextFormatted(info.townName.view(), kAlignCentre, kBlack, false);
    m_headRight->setTextFormatted(Core::fromTextId("ID_GUI_ATTACK_OWN_SHIPS").view(), kAlignCentre, kBlack, false);
    const std::int32_t left[] = {info.buildings, info.citizens};
    // The values take the ship icons by position, so sizeSum stands beside "canons" and sailors
    // beside "crew".
    const std::int32_t right[] = {info.armedShips, info.unarmedShips, info.sizeSum, info.sailors};
    for (std::size_t i = 0; i < 4; ++i) {
        if (i < 2) {
            m_left[i]->setTextFormatted(number(left[i]).view(), kAlignCentre, kBlack, false);
            m_leftIcons[i]->gotoAndStopChild("icon", kTownIcons[i]);
        }
        m_right[i]->setTextFormatted(number(right[i]).view(), kAlignCentre, kBlack, false);
        m_rightIcons[i]->gotoAndStopChild("icon", kShipIcons[i]);
    }
    gotoAndStopChildFrame("dialog.player_emblem", playerEmblemFrame(m_context.states));
    const std::string emblem = std::string(getPath()) + ".dialog.town_emblem";
    // Created here because the tooltip needs the town's index, which fillSiegeInfo has just
    // supplied; a repeated fill replaces the wrapper. An index of -1 becomes 0 for the tooltip,
    // while townEmblemLabel below gets the raw -1, and a null label leaves the icon's frame alone.
    m_townEmblem = Core::RefPtr<GuiFocusElement>(createTooltipElement(
        emblem.c_str(), this, std::max(info.townIndex, 0), GuiTooltipp::kTownName, 0, ControlParts::freshElementId()));
    if (const char* label = townEmblemLabel(info.townIndex)) {
        gotoAndStopChild("dialog.town_emblem.icon", label);
    }
}

// The battle answers are only sent: unlike the siege's handlers, these close no window themselves.
void GuiSeabattleDecisionDialog::onAuto(const Core::Message&)
{
    m_context.seaBattle.sendAutomatic();
}

void GuiSeabattleDecisionDialog::onManual(const Core::Message&)
{
    m_context.seaBattle.sendManual();
}

void GuiSeabattleDecisionDialog::onCancel(const Core::Message&)
{
    // The siege is dropped on this side alone, by closing the window and clearing the pending
    // target. The return keeps it from also giving up a sea battle, which is what cancel means in
    // the attack dialog.
    if (m_kind == Kind::Siege) {
        closeSiegeWindow();
        m_context.convoy.setPendingTarget(Client::UiProxyConvoy::kNoTarget);
        return;
    }
    m_context.seaBattle.sendGiveUp();
}

void GuiSeabattleDecisionDialog::onEscape(const Core::Message&)
{
    m_context.seaBattle.sendState();
}

// The pending target is not reset as in onCancel, because the order sent next is addressed by it.
void GuiSeabattleDecisionDialog::onOk(const Core::Message&)
{
    closeSiegeWindow();
    m_context.convoy.sendToPendingTarget();
}

// Passing false asks for the window to be closed. Without a client the request is skipped.
void GuiSeabattleDecisionDialog::closeSiegeWindow() const
{
    if (Client::StateMgr* states = m_context.states) {
        states->requestWindow(kSiegeWindow, false);
    }
}

} // namespace NGFxGUI
