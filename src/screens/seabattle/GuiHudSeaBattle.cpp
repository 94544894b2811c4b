/*
 * Runs the sea battle display: it binds the movie's buttons, texts and minimap, mirrors the ship
 * records into them and turns presses into orders. bindElements checks its elements before it
 * calls rebuildPanels, because the display methods then use texts by fixed index without testing
 * them. m_ships maps a panel number to a ship id, own ships first, and drawing, presses and
 * signals all go through it. Signals refresh single parts, updateAnimations moves panels and
 * reload dials, and longer sequences are chained through onAnimationEnd by tween id and second id.
 */
#include "screens/seabattle/GuiHudSeaBattle.h"

#include "client/GuiSignal.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/TextIds.h"
#include "client/Ui/UiProxyGame.h"
#include "client/Ui/UiProxySeaBattle.h"
#include "client/View/View.h"
#include "client/View/ViewMgr.h"
#include "l10n/L10n.h"
#include "screens/seabattle/GuiSeabattleShared.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Crc32.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/GuiAnimation.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiTooltipp.h"
#include "services/gui/ScreenHelpers.h"
#include "shared/Sync/StepTimer.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace NGFxGUI {

// Pins the type id at compile time, so a change that alters the id stops the build.
static_assert(GuiHudSeaBattle::kTypeId == 0x5B77C637u);

namespace {

using Action = GuiHudSeaBattle::Action;

constexpr const char* kClickSound = GuiButton::kDefaultClickSound;
// Elements are created with this absolute prefix, while setVisible, setVariableNumber and fade are
// given paths without it.
constexpr const char* kRoot = "_level0.hud_sea.";
constexpr std::uint32_t kAlignLeft = GuiTextField::kAlignLeft;
constexpr std::uint32_t kAlignCentre = GuiTextField::kAlignCenter;
constexpr std::uint32_t kBlack = 0;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kSpeedColour = 0xDBBF7E;
constexpr std::int32_t kMinimapMask = 1;
// The game-speed board stands on the board's bottom edge.
constexpr double kSpeedBoardRise = 70.0;
constexpr std::uint32_t kTweenFlags = GuiScreen::kMatchPath | GuiScreen::kRestartFromStart;
// A button registered with this key gets no keyboard mapping in bindElements.
constexpr std::int32_t kNoKey = 0;
// Tooltip texts among the field texts.
constexpr std::int32_t kAmmoTips[] = {106, 107, 108};
// Indexed by tactic number 0 to 4, in step with the button_tactic_0 to button_tactic_4 clips.
constexpr std::int32_t kTacticTips[] = {109, 110, 111, 112, 113};
constexpr std::int32_t kCapitulateTip = 126;
constexpr std::int32_t kCameraTip = 125;
constexpr std::int32_t kHelpTip = 153;
constexpr std::int32_t kSeaMapTip = 152;
// The scroll icons' descriptions: health, crew, sails status, cannon, knot.
constexpr std::int32_t kScrollIconTips[] = {1, 14, 105, 7, 4};
constexpr const char* kScrollIcons[] = {"sel.icon_heart", "sel.icon_crew", "sel.icon_sails", "icon_cannon",
                                        "icon_knot"};
// Keys of the buttons (control ids).
constexpr std::uint32_t kKeySlower = 0x32A7D757;
constexpr std::uint32_t kKeyFaster = 0xABA5967C;
constexpr std::uint32_t kKeyAmmo[] = {0x87980B34, 0x1E915A8E, 0x69966A18};
constexpr std::uint32_t kKeyMoreSail = 0x59DB0410;
constexpr std::uint32_t kKeyLessSail = 0x5A5203A4;
constexpr std::uint32_t kKeyShips[] = {0x8D63C430, 0x146A958A, 0x636DA51C};
constexpr std::uint32_t kKeyOptions = 0xDDE8BA0C;

// Indexed by the ship type of a record; types 2 and 7 share the label "kogge". showScroll checks
// the index against the array size before using it.
constexpr const char* kShipLabels[] = {"schnigge", "kraier", "kogge", "holk", "hansekogge",
                                       "flusskogge", "kraveel", "kogge", "karren"};
// Indexed by the upgrade level, so level 3 selects the frame "drei"; levels above 9 leave the
// frame as it was.
constexpr const char* kStarLabels[] = {"null", "eins", "zwei", "drei", "vier",
                                       "fuenf", "sechs", "sieben", "acht", "neun"};
// The bars: prefix member, the record's ratio.
constexpr const char* kBars[] = {"mask_red", "mask_blue", "mask_white"};

// Tween ids of the screen.
enum Tween : std::int32_t {
    // onAnimationEnd routes by number range: 1 to 8 and 30 to 33 go to the scroll handler, 17 to
    // 20 to the reload handler. A new id inside one of these ranges ends up in that handler. Id 0
    // is used for tweens whose end needs no reaction.
    kScrollPause = 1,
    kScroll1In = 2,
    kScroll1Unroll = 3,
    kScroll2In = 4,
    kScroll2Unroll = 5,
    kScroll3In = 6,
    kScroll3Unroll = 7,
    kScrollsDone = 8,
    kReloadStart = 17,
    kReloadFlashIn = 18,
    kReloadFlashOut = 19,
    kReloadFadeOut = 20,
    kStatusShown = 23,
    kStatusHold = 24,
    kLostPart = 25,
    kTextsShown = 26,
    kTextsFade = 27,
    kTacticShown = 28,
    kTacticFade = 29,
    kScrollClose = 30,
    kScrollTextsOut = 31,
    kScrollRollUp = 32,
    kScrollOut = 33,
    kAmmoHold = 34,
    kAmmoFade = 35,
    kTacticHold = 36,
    kTacticOverlayFade = 37,
};
// Packed into a tween's second id above the panel number, which takes the low four bits. Panel 2
// with side 1 becomes 0x12, and masking with 0x0F gives 2 again.
constexpr std::int32_t kSide0Bit = 0x20;
constexpr std::int32_t kSide1Bit = 0x10;

bool bound(const GuiElement* element) { return element != nullptr && element->clip().isDisplayObject(); }

Core::WideString formatted(const char16_t* format, double value)
{
    Core::WideString text;
    text.format(format, value);
    return text;
}

Core::WideString integer(std::int32_t value)
{
    Core::WideString text;
    text.format(u"%d", static_cast<int>(value));
    return text;
}

// Cuts the fraction off instead of rounding, so a ratio of 0.999 reads 99 and 100 appears only for
// a ratio that reaches 1.
std::int32_t percent(float ratio) { return static_cast<std::int32_t>(std::trunc(ratio * 100.0f)); }

} // namespace

GuiHudSeaBattle::GuiHudSeaBattle(const char* path, const Context& context) : GuiScreen(path), m_context(context) {}

GuiHudSeaBattle::~GuiHudSeaBattle() = default;

// Accepts any number, including the -1 of an absent selection, and answers -1 for it. Callers
// therefore test the result and not the panel number.
std::int32_t GuiHudSeaBattle::shipAt(std::int32_t panel) const
{
    return panel >= 0 && panel < kPanels ? m_ships[static_cast<std::size_t>(panel)] : -1;
}

// Checks both indices first, so a caller may ask about a panel that has no reload dial and gets
// false.
bool GuiHudSeaBattle::reloading(std::int32_t panel, std::int32_t side) const
{
    return panel >= 0 && panel < kScrolls && side >= 0 && side < 2 &&
           m_reload[static_cast<std::size_t>(panel)][static_cast<std::size_t>(side)];
}

// Compares full paths, prefix included, first among the action buttons and then among the minimap
// buttons. Returns null when nothing matches.
GuiButton* GuiHudSeaBattle::buttonAt(const char* path) const
{
    const std::string wanted = path;
    for (const Bound& entry : m_buttons) {
        if (entry.button && entry.button->getPath() == wanted) {
            return entry.button.get();
        }
    }
    for (const auto& button : m_mapButtons) {
        if (button && button->getPath() == wanted) {
            return button.get();
        }
    }
    return nullptr;
}

// Reads the ship's record anew on each call. A panel without a ship yields a default record, which
// lets the display methods run for empty panels too.
Client::UiSeaBattleShipPanel GuiHudSeaBattle::info(std::int32_t panel) const
{
    Client::UiSeaBattleShipPanel record;
    if (shipAt(panel) != -1) {
        m_context.seaBattle.shipPanel(shipAt(panel), record);
    }
    return record;
}

// The reverse of shipAt. The id -1 stands for no ship and is answered before the search; an id
// that has no panel gives -1 as well.
std::int32_t GuiHudSeaBattle::panelOf(std::int32_t shipId) const
{
    if (shipId == -1) {
        return -1;
    }
    for (std::int32_t k = 0; k < m_panelCount; ++k) {
        if (m_ships[static_cast<std::size_t>(k)] == shipId) {
            return k;
        }
    }
    return -1;
}

// Starts a tween whose end comes back to onAnimationEnd with the same two ids. Many callers
// rewrite m_path directly after this call, so the path has to be consumed before it returns. Equal
// from and to values turn the tween into a plain delay.
void GuiHudSeaBattle::fade(const char* member, std::int32_t frames, std::int32_t id, std::int32_t secondId,
                           double from, double to, bool eased)
{
    startAnimation(member, frames, eased ? GuiAnimation::kEaseInOut : GuiAnimation::kLinear, id, secondId,
                   kTweenFlags, from, to);
}

void GuiHudSeaBattle::playHudSound(const char* name) const
{
    if (CGFxPlayer* gui = player()) {
        gui->playSound(name);
    }
}

// Creates the elements, lays the screen out, checks that they are bound, and only then fills the
// display and connects the messages. Returns false when there is no movie or when a button, text
// or the minimap has no clip.
bool GuiHudSeaBattle::bindElements()
{
    GuiMovieBase* own = movie();
    CGFxPlayer* gui = player();
    if (own == nullptr) {
        return false;
    }
    if (gui != nullptr) {
        own->connections().push_back(
            gui->messageQueue().connect(CGFxPlayer::kViewportChangedMessage, this, &GuiHudSeaBattle::onViewportChanged));
    }
    const auto at = [](const std::string& relative) { return std::string(kRoot) + relative; };
    // The lists are emptied first because texts and minimap buttons are addressed by position;
    // leftovers from an earlier binding would shift every index.
    m_buttons.clear();
    m_texts.clear();
    m_icons.clear();
    m_mapButtons.clear();
    // Key mappings are collected while the buttons are made and applied after the bound check, so
    // a failed binding maps no keys.
    std::vector<std::pair<std::uint32_t, std::string>> keys;
    const auto button = [&](const std::string& relative, Action action, std::int32_t value, std::int32_t tip,
                            std::uint32_t key) {
        const std::string path = at(relative);
        Core::RefPtr<GuiButton> made(createButton(path.c_str(), ControlParts::freshElementId(), 0, kClickSound));
        // Stored even when the creation gave null, so that the check further down sees the missing
        // button and fails the binding.
        m_buttons.push_back({made, action, value});
        if (made && tip != 0) {
            GuiTooltipp::attach(tip, made.get(), this, GuiTooltipp::kFieldTextSlow);
        }
        if (key != kNoKey) {
            keys.emplace_back(key, path);
        }
    };
    button("board_l.button_minus", Action::Slower, 0, 0, kKeySlower);
    button("board_l.button_plus", Action::Faster, 0, 0, kKeyFaster);
    button("top_a.button_a", Action::Ammo, 0, kAmmoTips[0], kKeyAmmo[0]);
    button("top_a.button_b", Action::Ammo, 1, kAmmoTips[1], kKeyAmmo[1]);
    button("top_a.button_c", Action::Ammo, 2, kAmmoTips[2], kKeyAmmo[2]);
    button("top_b.button_add", Action::MoreSail, 0, 0, kKeyMoreSail);
    button("top_b.button_sub", Action::LessSail, 0, 0, kKeyLessSail);
    button("board_r.button_surrender", Action::Surrender, 0, kCapitulateTip, kNoKey);
    button("board_r.button_lock", Action::CameraLock, 0, kCameraTip, kNoKey);
    button("board_r.button_help", Action::Help, 0, kHelpTip, kNoKey);
    button("board_r.button_seamap", Action::SeaMap, 0, kSeaMapTip, kNoKey);
    for (std::int32_t n = 1; n <= kScrolls; ++n) {
        const std::string scroll = "scroll_" + std::to_string(n) + ".elemente.";
        const std::string path = at(scroll + "button_schiff");
        Core::RefPtr<GuiButton> ship(createButton(path.c_str(), ControlParts::freshElementId(), 0, kClickSound));
        // The ship button carries its zero-based scroll number, which is also the panel number
        // passed to shipAt when it is pressed.
        m_buttons.push_back({ship, Action::SelectEntry, n - 1});
        if (ship) {
            GuiTooltipp::attach(0, ship.get(), this, GuiTooltipp::kShipType);
        }
        keys.emplace_back(kKeyShips[n - 1], path);
    }
    button("button_options", Action::Options, 0, 0, kKeyOptions);
    for (std::int32_t j = 0; j < 3; ++j) {
        button("ammo_overlay.button_ammo_" + std::to_string(j), Action::OverlayAmmo, j, kAmmoTips[j], kNoKey);
    }
    for (std::int32_t j = 0; j < 5; ++j) {
        button("tactic_overlay.button_tactic_" + std::to_string(j), Action::OverlayTactic, j, kTacticTips[j], kNoKey);
    }
    for (std::int32_t n = 1; n <= kScrolls; ++n) {
        const std::string normal = "scroll_" + std::to_string(n) + ".elemente.normal.";
        for (std::int32_t j = 0; j < 3; ++j) {
            // The scroll is stored doubled and onPressed halves it again: the third scroll stores
            // 4 and opens the overlay for panel 2. The shown order j is not stored, as the press
            // merely opens the choice.
            button(normal + "button_ammo_" + std::to_string(j), Action::OpenAmmoOverlay, (n - 1) * 2, kAmmoTips[j],
                   kNoKey);
        }
        for (std::int32_t j = 0; j < 5; ++j) {
            button(normal + "button_tactic_" + std::to_string(j), Action::OpenTacticOverlay, (n - 1) * 2,
                   kTacticTips[j], kNoKey);
        }
        for (std::size_t i = 0; i < std::size(kScrollIcons); ++i) {
            const std::string path = at("scroll_" + std::to_string(n) + ".elemente." + kScrollIcons[i]);
            // These elements exist for their tooltips, and the bound check does not ask for them.
            m_icons.emplace_back(createTooltipElement(path.c_str(), this, kScrollIconTips[i], GuiTooltipp::kFieldText,
                                                      0, ControlParts::freshElementId()));
        }
    }
    // The minimap's ship buttons and the minimap itself report only the left button.
    const auto mapButton = [&](const std::string& relative) {
        const std::string path = at(relative);
        auto made = Core::makeRef<GuiMouseControlButton>(path.c_str(), ControlParts::freshElementId(), 0, kClickSound);
        const movie::MovieView* instance = view();
        // A path without a display object gives null, which the later bound check turns into a
        // failed binding.
        if (instance == nullptr || !instance->getVariable(path).isDisplayObject()) {
            return Core::RefPtr<GuiMouseControlButton>();
        }
        own->addElementByPath(path.c_str(), made.get(), true, kMinimapMask);
        return made;
    };
    for (std::int32_t i = 0; i < kPanels; ++i) {
        m_mapButtons.push_back(mapButton("board_r.ships.button_schiff_" + std::to_string(i)));
    }
    // Comes directly after the kPanels numbered buttons, so its index is kPanels.
    // placeMinimapButtons relies on that position for the selected ship.
    m_mapButtons.push_back(mapButton("board_r.ships.button_schiff_sel"));
    m_minimap = mapButton("board_r.minimap");

    // The order of this list fixes the indices used everywhere else: 0 is the game speed, 1 the
    // sail percentage, then five texts per scroll, then three per panel. Inserting a text means
    // changing those index sums as well.
    std::vector<std::string> textPaths = {"board_l.zeit", "top_b.text_speed"};
    for (std::int32_t n = 1; n <= kScrolls; ++n) {
        const std::string scroll = "scroll_" + std::to_string(n) + ".elemente.";
        for (const char* name : {"text_kanonen", "text_knoten", "sel.text_health", "sel.text_manschaft",
                                 "sel.text_segel"}) {
            textPaths.push_back(scroll + name);
        }
    }
    for (std::int32_t k = 0; k < kPanels; ++k) {
        const std::string panel = "ship_" + std::to_string(k) + ".";
        for (const char* name : {"top.mctext", "bottom.elemente.text_kanonen", "bottom.elemente.text_knoten"}) {
            textPaths.push_back(panel + name);
        }
    }
    for (const std::string& relative : textPaths) {
        m_texts.emplace_back(createTextField(at(relative).c_str()));
    }

    for (std::int32_t n = 1; n <= kScrolls; ++n) {
        for (const char* part : {"scroll_t", "scroll_m", "scroll_b"}) {
            formatPath(m_path, "scroll_%d.%s._alpha", static_cast<int>(n), part);
            setVariableNumber(m_path, 70.0);
        }
    }
    setVariableNumber("board_r.minimap_bg._alpha", 70.0);
    // Has to come before rebuildPanels, since placing things on the screen depends on the viewport
    // size in movie units worked out here.
    layout();

    const bool buttonsBound = std::all_of(m_buttons.begin(), m_buttons.end(),
                                          [](const Bound& entry) { return bound(entry.button.get()); });
    const bool mapBound = std::all_of(m_mapButtons.begin(), m_mapButtons.end(),
                                      [](const auto& entry) { return bound(entry.get()); });
    const bool textsBound =
        std::all_of(m_texts.begin(), m_texts.end(), [](const auto& entry) { return bound(entry.get()); });
    // Everything below dereferences the buttons, the minimap and the texts without further tests,
    // so the method must leave here if one of them is not bound.
    if (!buttonsBound || !mapBound || !bound(m_minimap.get()) || !textsBound) {
        return false;
    }
    m_minimap->setLastPosition(getMovieNumber("_level0._xmouse", 0.0), getMovieNumber("_level0._ymouse", 0.0));
    applyTextShadowPreset(m_texts[0].get(), 1);
    rebuildPanels();
    showSeaMapOrSurrender();

    for (const auto& [key, path] : keys) {
        mapKeyDown(static_cast<std::int32_t>(key), path.c_str());
        // The key alone is not enough: the button also has to know it under the event name
        // "Action". The lookup uses the same full path that was stored with the key.
        if (GuiButton* target = buttonAt(path.c_str())) {
            target->addEventName(static_cast<std::int32_t>(key), "Action");
        }
    }
    own->setScreen(this);
    for (const Bound& entry : m_buttons) {
        // Connected after the display is filled, and without null tests, because the bound check
        // has already ruled out missing buttons.
        ControlParts::connectPart(own, entry.button->elementId(), GuiMessage::kPressed, this, &GuiHudSeaBattle::onPressed);
    }
    for (const auto& entry : m_mapButtons) {
        ControlParts::connectPart(own, entry->elementId(), GuiMessage::kPressed, this, &GuiHudSeaBattle::onPressed);
    }
    ControlParts::connectPart(own, m_minimap->elementId(), GuiMessage::kLeftButtonDown, this,
                              &GuiHudSeaBattle::onMinimapDown);
    // Without this connection no tween end would arrive, and the scroll opening that rebuildPanels
    // started would stop after its first step.
    own->connections().push_back(own->queue().connect(GuiAniMessage::kId, this, &GuiHudSeaBattle::onAnimationEnd));
    // The game's signals arrive through the player's queue, not the movie's. Without a player the
    // screen stays as it was first filled, apart from the per-frame updates.
    if (gui != nullptr) {
        Core::MessageQueue& queue = gui->messageQueue();
        using Client::GuiSignal;
        using Client::GuiSignalId;
        own->connections().push_back(
            queue.connect(GuiSignal::messageId(GuiSignalId::BattleShipSelection), this, &GuiHudSeaBattle::onSelection));
        own->connections().push_back(
            queue.connect(GuiSignal::messageId(GuiSignalId::BattleShip), this, &GuiHudSeaBattle::onShipChanged));
        own->connections().push_back(
            queue.connect(GuiSignal::messageId(GuiSignalId::BattleShipHovered), this, &GuiHudSeaBattle::onHover));
        own->connections().push_back(
            queue.connect(GuiSignal::messageId(GuiSignalId::GameSpeed), this, &GuiHudSeaBattle::onGameSpeed));
        own->connections().push_back(
            queue.connect(GuiSignal::messageId(GuiSignalId::CameraMoved), this, &GuiHudSeaBattle::onCameraMoved));
    }
    return true;
}

void GuiHudSeaBattle::releaseClip()
{
    // Both tooltips are hidden before the base class lets go of the clip, since their sources on
    // this screen disappear with it.
    GuiTooltipp::hide(GuiTooltipp::mouseTooltip(), 0);
    GuiTooltipp::hide(GuiTooltipp::infoTooltip(), 0);
    GuiScreen::releaseClip();
}

// Anchors the boards to the viewport edges in movie units and stores the size and the minimap
// corner, which the panel, overlay and mouse code read later.
void GuiHudSeaBattle::layout()
{
    const CGFxPlayer* gui = player();
    const double scale = gui != nullptr && gui->uiScale > 0.0 ? gui->uiScale : 1.0;
    // Converts pixels to whole movie units: 1920 pixels at scale 1.5 give 1280. Negative sizes
    // become 0, and a missing or non-positive scale counts as 1 above, so the division is never by
    // zero.
    const auto units = [scale](std::int32_t pixels) {
        const double value = pixels / scale;
        return value > 0.0 ? static_cast<double>(static_cast<std::uint32_t>(value)) : 0.0;
    };
    m_viewportWidth = units(gui != nullptr ? gui->displayWidth : CGFxPlayer::kViewportWidth);
    m_viewportHeight = units(gui != nullptr ? gui->displayHeight : CGFxPlayer::kViewportHeight);
    setVariableNumber("board_r._x", m_viewportWidth);
    setVariableNumber("top_a._x", m_viewportWidth / 2.0);
    setVariableNumber("top_b._x", m_viewportWidth / 2.0);
    for (std::int32_t n = 1; n <= kScrolls; ++n) {
        formatPath(m_path, "scroll_%d._x", static_cast<int>(n));
        setVariableNumber(m_path, m_viewportWidth);
    }
    setVariableNumber("button_options._x", m_viewportWidth - 35.0);
    setVariableNumber("button_options._y", m_viewportHeight - 33.0);
    setVariableNumber("board_l._y", m_viewportHeight - kSpeedBoardRise);
    // The minimap's x is relative to board_r, which was just placed at the viewport width. Adding
    // that width gives the screen position that mouse coordinates are compared with.
    m_minimapX = getVariableNumber("board_r.minimap._x", 0.0) + m_viewportWidth;
    m_minimapY = getVariableNumber("board_r.minimap._y", 0.0);
}

// Brings the movie to a known hidden state, assigns ships to panels, then draws each part and
// starts the scroll opening. The assignment has to come before the drawing, because the drawing
// looks ships up through m_ships.
void GuiHudSeaBattle::rebuildPanels()
{
    for (const char* part : {"top_a._visible", "top_b._visible", "ammo_overlay._visible", "tactic_overlay._visible"}) {
        setVisible(part, false);
    }
    // openOverlay uses these measured half sizes to centre an overlay on the mouse and to keep it
    // inside the viewport.
    m_tacticHalfWidth = getVariableNumber("tactic_overlay._width", 0.0) / 2.0;
    m_tacticHalfHeight = getVariableNumber("tactic_overlay._height", 0.0) / 2.0;
    m_ammoHalfWidth = getVariableNumber("ammo_overlay._width", 0.0) / 2.0;
    m_ammoHalfHeight = getVariableNumber("ammo_overlay._height", 0.0) / 2.0;
    for (int k = 0; k < kPanels; ++k) {
        for (const char* member : {"ship_%d._visible", "ship_%d.bottom._visible", "ship_%d.bottom.status._visible",
                                   "ship_%d.bottom.elemente._visible", "ship_%d.top.reload._visible",
                                   "ship_%d.top.reload.oben._visible", "ship_%d.top.reload.unten._visible",
                                   "ship_%d.top.reload.flash._visible", "ship_%d.top.tactic._visible"}) {
            formatPath(m_path, member, k);
            setVisible(m_path, false);
        }
        for (int j = 0; j < 3; ++j) {
            formatPath(m_path, "ship_%d.top.tactic.button_ammo_%d._visible", k, j);
            setVisible(m_path, false);
        }
        for (int j = 0; j < 5; ++j) {
            formatPath(m_path, "ship_%d.top.tactic.button_tactic_%d._visible", k, j);
            setVisible(m_path, false);
        }
        // showStatusBars reads the old width back from the movie to find a loss. Starting from 0
        // keeps the first fill from looking like damage.
        for (const char* bar : kBars) {
            formatPath(m_path, "ship_%d.bottom.status.%s._width", k, bar);
            setVariableNumber(m_path, 0.0);
            formatPath(m_path, "ship_%d.bottom.status.%s_change._width", k, bar);
            setVariableNumber(m_path, 0.0);
        }
        // Panels 3 and above have no upper part and no scroll, so the rest of the loop body is for
        // the first three.
        if (k > 2) {
            formatPath(m_path, "ship_%d.top._visible", k);
            setVisible(m_path, false);
            continue;
        }
        const int n = k + 1;
        for (const char* member : {"scroll_%d._visible", "scroll_%d.elemente._visible", "scroll_%d.elemente.sel._visible"}) {
            formatPath(m_path, member, n);
            setVisible(m_path, false);
        }
        for (const char* bar : kBars) {
            formatPath(m_path, "scroll_%d.elemente.status.%s._width", n, bar);
            setVariableNumber(m_path, 0.0);
            formatPath(m_path, "scroll_%d.elemente.status.%s_change._width", n, bar);
            setVariableNumber(m_path, 0.0);
        }
        for (int j = 0; j < 3; ++j) {
            formatPath(m_path, "scroll_%d.elemente.normal.button_ammo_%d._visible", n, j);
            setVisible(m_path, false);
        }
        for (int j = 0; j < 5; ++j) {
            formatPath(m_path, "scroll_%d.elemente.normal.button_tactic_%d._visible", n, j);
            setVisible(m_path, false);
        }
    }
    const Client::UiProxySeaBattle& battle = m_context.seaBattle;
    const std::vector<std::int32_t> ids = battle.battleShipIds();
    // Ships beyond kPanels get no panel; panelOf answers -1 for them from then on.
    m_panelCount = std::min(static_cast<std::int32_t>(ids.size()), kPanels);
    m_ships.fill(-1);
    std::vector<std::int32_t> own;
    std::vector<std::int32_t> others;
    for (std::int32_t i = 0; i < m_panelCount; ++i) {
        Client::UiSeaBattleShipPanel record;
        // A ship whose record cannot be read counts as one of the others.
        const bool mine = battle.shipPanel(ids[static_cast<std::size_t>(i)], record) && record.own != 0;
        (mine ? own : others).push_back(ids[static_cast<std::size_t>(i)]);
    }
    m_ownCount = static_cast<std::int32_t>(own.size());
    std::size_t slot = 0;
    // Own ships take the lowest panels, because scrolls and reload dials exist for the first
    // panels only. Within a group the order of the battle's list is kept: ids 7, 8, 9 with 8 and 9
    // own become 8, 9, 7.
    for (const auto* group : {&own, &others}) {
        for (std::int32_t id : *group) {
            m_ships[slot++] = id;
        }
    }
    // Selection is kept as a panel number, so it can be resolved only after m_ships is filled.
    m_selected = panelOf(battle.selectedShipId());
    showGameSpeed();
    showSelectedBars();
    placeMinimapButtons();
    for (std::int32_t n = 1; n <= kScrolls; ++n) {
        showScroll(n);
    }
    for (std::int32_t k = 0; k < m_panelCount; ++k) {
        showPanel(k);
    }
    openScrolls();
}

void GuiHudSeaBattle::showGameSpeed()
{
    Client::Simulation* simulation = m_context.simulation;
    // Without a simulation or a timer the board shows the text of speed step 0.
    const Shared::StepTimer* timer = simulation != nullptr ? simulation->timer() : nullptr;
    const std::uint32_t step = timer != nullptr ? static_cast<std::uint32_t>(timer->speedIndex()) : 0;
    m_texts[0]->setTextFormatted(Core::fromTextId(Client::gameSpeedTextId(step)).view(), kAlignCentre, kSpeedColour,
                                 false);
}

// Shows the selected ship's sail percentage and ammunition in the two top bars. Both bars are
// hidden when nothing with a panel is selected or when the hull ratio has reached exactly 0.
void GuiHudSeaBattle::showSelectedBars()
{
    if (m_selected < 0) {
        setVisible("top_a._visible", false);
        setVisible("top_b._visible", false);
        return;
    }
    const Client::UiSeaBattleShipPanel ship = info(m_selected);
    Core::WideString sails;
    sails.format(u"%d%%", static_cast<int>(percent(ship.sails)));
    m_texts[1]->setTextFormatted(sails.view(), kAlignCentre, kWhite, false);
    for (const Bound& entry : m_buttons) {
        if (entry.action == Action::Ammo) {
            // The buttons work as a group of which one is checked: the one whose value equals the
            // ship's ammunition. updateState follows each change of the check mark.
            entry.button->setChecked(entry.value == ship.ammunition);
            entry.button->updateState();
        }
    }
    const bool afloat = ship.hullRatio != 0.0f;
    setVisible("top_a._visible", afloat);
    setVisible("top_b._visible", afloat);
}

// Refreshes one scroll; n counts from 1 like the clip names, the panel number from 0. The selected
// ship's scroll shows the "sel" part, the others the "normal" part with the order buttons.
void GuiHudSeaBattle::showScroll(std::int32_t n)
{
    const std::int32_t entry = n - 1;
    const bool selected = entry == m_selected;
    const Client::UiSeaBattleShipPanel ship = info(entry);
    formatPath(m_path, "scroll_%d.elemente.normal._visible", static_cast<int>(n));
    setVisible(m_path, !selected);
    formatPath(m_path, "scroll_%d.elemente.sel._visible", static_cast<int>(n));
    setVisible(m_path, selected);
    for (const Bound& bound : m_buttons) {
        // Exactly the button carrying this panel number belongs to the scroll. Its icon and star
        // frame change only for indices that have a label.
        if (bound.action == Action::SelectEntry && bound.value == entry) {
            bound.button->setChecked(selected);
            bound.button->updateState();
            if (ship.shipType < std::size(kShipLabels)) {
                bound.button->gotoAndStopChild("button_set.icon", kShipLabels[ship.shipType]);
            }
            if (ship.upgradeLevel < std::size(kStarLabels)) {
                bound.button->gotoAndStopChild("button_set.sterne", kStarLabels[ship.upgradeLevel]);
            }
            bound.button->setTooltipData(ship.shipType);
        }
    }
    // The scroll's five texts follow the panel texts' two in the text list.
    const std::size_t first = 2 + static_cast<std::size_t>(entry) * 5;
    // The second scroll has entry 1, so its texts are 7 to 11: cannons, speed, hull, crew and
    // sails, in the order bindElements listed them.
    Core::WideString text = integer(ship.cannons);
    m_texts[first]->setTextFormatted(text.view(), kAlignCentre, kBlack, false);
    text.format(u"%.1f/%.1f", static_cast<double>(ship.speed), static_cast<double>(ship.topSpeed));
    m_texts[first + 1]->setTextFormatted(text.view(), kAlignCentre, kBlack, false);
    const float ratios[] = {ship.hullRatio, ship.crewRatio, ship.sailRatio};
    // The ratios stand in the same order as the three percentage texts; reordering one side alone
    // would swap the figures.
    for (std::size_t i = 0; i < 3; ++i) {
        text.format(u"%d%%", static_cast<int>(percent(ratios[i])));
        m_texts[first + 2 + i]->setTextFormatted(text.view(), kAlignCentre, kBlack, false);
    }
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "scroll_%d.elemente.status", static_cast<int>(n));
    // The bars get the scroll's own clip path but the panel number as tween id, so the scroll and
    // the floating panel can share showStatusBars.
    showStatusBars(prefix, entry, ship);
    std::snprintf(prefix, sizeof prefix, "scroll_%d.elemente.normal", static_cast<int>(n));
    showOrders(prefix, ship);
}

// Refreshes the floating panel of one ship. The order icons are filled for own ships alone, and a
// sunk ship's whole panel is hidden.
void GuiHudSeaBattle::showPanel(std::int32_t k)
{
    const Client::UiSeaBattleShipPanel ship = info(k);
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "ship_%d.bottom.status", static_cast<int>(k));
    showStatusBars(prefix, k, ship);
    if (ship.own != 0) {
        std::snprintf(prefix, sizeof prefix, "ship_%d.top.tactic", static_cast<int>(k));
        showOrders(prefix, ship);
    }
    // The panel texts start after the two single texts and all scroll texts. With three scrolls
    // that is 2 + 15 = 17, so panel 1 uses 20, 21 and 22.
    const std::size_t first = 2 + kScrolls * 5 + static_cast<std::size_t>(k) * 3;
    m_texts[first]->setTextFormatted(integer(k + 1).view(), kAlignCentre, kWhite, false);
    m_texts[first + 1]->setTextFormatted(integer(ship.cannons).view(), kAlignLeft, kBlack, false);
    m_texts[first + 2]->setTextFormatted(formatted(u"%.1f", ship.speed).view(), kAlignCentre, kBlack, false);
    formatPath(m_path, "ship_%d.top._visible", static_cast<int>(k));
    // The upper part with the number, the orders and the reload dial is for own ships still
    // afloat.
    setVisible(m_path, ship.own != 0 && ship.sunk == 0);
    formatPath(m_path, "ship_%d._visible", static_cast<int>(k));
    setVisible(m_path, ship.sunk == 0);
}

void GuiHudSeaBattle::showOrders(const char* prefix, const Client::UiSeaBattleShipPanel& ship)
{
    for (int j = 0; j < 5; ++j) {
        formatPath(m_path, "%s.button_tactic_%d._visible", prefix, j);
        // One icon per group is visible at most. A ship without a tactic shows icon 0, so
        // kNoTactic and tactic 0 look the same here.
        setVisible(m_path, j == ship.tactic || (j == 0 && ship.tactic == kNoTactic));
    }
    for (int j = 0; j < 3; ++j) {
        formatPath(m_path, "%s.button_ammo_%d._visible", prefix, j);
        setVisible(m_path, j == ship.ammunition);
    }
}

// Sets the three bars below the given clip path and lets a loss run off visibly. The movie itself
// remembers the previous width, so no separate copy of the old values is kept.
void GuiHudSeaBattle::showStatusBars(const char* prefix, std::int32_t panel, const Client::UiSeaBattleShipPanel& ship)
{
    const float ratios[] = {ship.hullRatio, ship.crewRatio, ship.sailRatio};
    for (std::size_t i = 0; i < 3; ++i) {
        const double width = ratios[i] * kBarWidth;
        formatPath(m_path, "%s.%s._width", prefix, kBars[i]);
        // Has to be read before the new width is written, otherwise the loss could not be
        // computed.
        const double old = getVariableNumber(m_path, 0.0);
        setVariableNumber(m_path, width);
        if (old > width) {
            formatPath(m_path, "%s.%s_change._x", prefix, kBars[i]);
            // The strip for the lost part begins one unit right of the remaining bar, so it
            // continues where the bar now ends.
            setVariableNumber(m_path, width + 1.0);
            formatPath(m_path, "%s.%s_change._width", prefix, kBars[i]);
            const double lost = old - width;
            // The strip shrinks at 20 frames per whole unit: a drop from 80 to 60 gives a loss of
            // 20 and a tween of 400 frames. Its end, kLostPart, starts the delay after which the
            // panel's status part is hidden.
            fade(m_path, static_cast<std::int32_t>(lost) * 20, kLostPart, panel, lost, 0.0);
        }
    }
}

// Makes the lower part of a floating panel visible and fades its bars and texts in over 3 frames.
// The visibility comes first because the tweens change nothing but the alpha.
void GuiHudSeaBattle::showPanelBottom(std::int32_t k)
{
    for (const char* member : {"ship_%d.bottom._visible", "ship_%d.bottom.status._visible",
                               "ship_%d.bottom.elemente._visible"}) {
        formatPath(m_path, member, static_cast<int>(k));
        setVisible(m_path, true);
    }
    formatPath(m_path, "ship_%d.bottom.status._alpha", static_cast<int>(k));
    fade(m_path, 3, kStatusShown, k, 0.0, 100.0);
    formatPath(m_path, "ship_%d.bottom.elemente._alpha", static_cast<int>(k));
    fade(m_path, 3, kTextsShown, k, 0.0, 100.0);
}

// Moves each floating panel to its ship's place on the screen and refreshes the speeds. It runs on
// every animation update and again when the camera moves.
void GuiHudSeaBattle::placePanels()
{
    const Client::UiProxySeaBattle& battle = m_context.seaBattle;
    for (std::int32_t k = 0; k < m_panelCount; ++k) {
        const Client::UiProxySeaBattle::CameraEntry entry = battle.recallCamera(shipAt(k));
        // The camera point runs from -1 to 1 across the screen. With a width of 1280, x = 0 gives
        // 640 and x = 1 gives 1280.
        const double x = std::trunc((entry.point.x + 1.0) * m_viewportWidth / 2.0);
        // The vertical axis is turned over: with a height of 720, y = 1 gives 0 at the top and y =
        // -1 gives 720 at the bottom.
        const double y = std::trunc((entry.point.y - 1.0) * (-m_viewportHeight / 2.0));
        formatPath(m_path, "ship_%d._x", static_cast<int>(k));
        setVariableNumber(m_path, x);
        formatPath(m_path, "ship_%d._y", static_cast<int>(k));
        setVariableNumber(m_path, y);
        // The offsets of the upper and lower part are worked out only for panels on the screen or
        // within kOffScreen of it; others keep their last offsets.
        if (x > -kOffScreen && x < m_viewportWidth + kOffScreen && y > -kOffScreen &&
            y < m_viewportHeight + kOffScreen) {
            float s = entry.point.z;
            // Three square roots make the eighth root, which flattens large differences in z: 256
            // becomes 16, then 4, then 2. The upper part then stands at 72 - 220 = -148 and the
            // lower at 180 - 68 = 112.
            for (int i = 0; i < 3; ++i) {
                s = std::sqrt(s);
            }
            formatPath(m_path, "ship_%d.top._y", static_cast<int>(k));
            setVariableNumber(m_path, s * 36.0 - 220.0);
            formatPath(m_path, "ship_%d.bottom._y", static_cast<int>(k));
            setVariableNumber(m_path, 180.0 - s * 34.0);
        }
        if (k < kScrolls) {
            formatPath(m_path, "ship_%d.top.reload._rotation", static_cast<int>(k));
            // Turns the reload dial with the ship's heading, shifted by 270 degrees to match the
            // clip's own zero direction.
            setVariableNumber(m_path, entry.headingDegrees - 270.0);
        }
    }
    // Speeds are rewritten here at every update instead of waiting for a ship signal. The loop
    // covers empty panels too, for which info gives a default record.
    for (std::int32_t k = 0; k < kPanels; ++k) {
        const Client::UiSeaBattleShipPanel ship = info(k);
        m_texts[2 + kScrolls * 5 + static_cast<std::size_t>(k) * 3 + 2]->setTextFormatted(
            formatted(u"%.1f", ship.speed).view(), kAlignCentre, kBlack, false);
        if (k < kScrolls) {
            Core::WideString text;
            text.format(u"%.1f/%.1f", static_cast<double>(ship.speed), static_cast<double>(ship.topSpeed));
            m_texts[2 + static_cast<std::size_t>(k) * 5 + 1]->setTextFormatted(text.view(), kAlignCentre, kBlack, false);
        }
    }
    placeMinimapButtons();
    drawFrame();
}

// Assigns ships to the minimap buttons anew each time: numbers 0 to 2 for own ships, 3 and up for
// the others, and the extra last button for the selected ship.
void GuiHudSeaBattle::placeMinimapButtons()
{
    // All buttons are hidden first, so one whose ship has lost its map point or changed its button
    // does not stay behind.
    for (std::int32_t i = 0; i < kPanels; ++i) {
        if (m_mapButtons[static_cast<std::size_t>(i)]) {
            m_mapButtons[static_cast<std::size_t>(i)]->setVariableBool("_visible", false);
        }
    }
    const Client::UiProxySeaBattle& battle = m_context.seaBattle;
    std::int32_t nextOwn = 0;
    std::int32_t nextOther = 3;
    for (std::int32_t k = 0; k < m_panelCount; ++k) {
        const std::int32_t id = shipAt(k);
        const auto& points = battle.mapPoints();
        const auto point = std::find_if(points.begin(), points.end(), [id](const auto& p) { return p.id == id; });
        Client::UiSeaBattleShipPanel ship;
        // A ship without a map point or a readable record is passed over and uses up no button.
        if (point == points.end() || !battle.shipPanel(id, ship)) {
            continue;
        }
        // Three buttons a side: a fourth ship of a side gets none (its panel still works).
        std::int32_t number = -1;
        std::int32_t value = -1;
        if (ship.own != 0) {
            if (nextOwn < 3) {
                number = nextOwn;
                value = nextOwn;
            }
            ++nextOwn;
        } else {
            if (nextOther < kPanels) {
                number = nextOther;
            }
            ++nextOther;
        }
        if (number < 0) {
            continue;
        }
        // The selected ship moves to the extra button at index kPanels. Its regular number stays
        // used up, so the ships after it keep their buttons.
        if (k == m_selected) {
            number = kPanels;
        }
        GuiMouseControlButton* button = m_mapButtons[static_cast<std::size_t>(number)].get();
        if (button == nullptr) {
            continue;
        }
        // The tooltip id doubles as the press target, which onPressed reads back. It stays -1 for
        // other players' ships, so pressing them selects nothing.
        button->setTooltipId(value);
        button->setVariableBool("_visible", ship.hullRatio != 0.0f);
        // Map points are fractions of the minimap: x = 0.5 puts the button at half of
        // kMinimapWidth.
        button->setVariableNumber("_x", point->x * kMinimapWidth);
        button->setVariableNumber("_y", point->y * kMinimapHeight);
        button->setVariableBool("button_set.icon._visible", false);
        button->gotoAndStopChild("button_set.bg", "normal");
    }
}

// Draws the outline of what the camera sees onto the minimap. Without a current view or a
// footprint it returns early and the last outline stays.
void GuiHudSeaBattle::drawFrame()
{
    Client::ViewMgr* views = m_context.views;
    Client::View* current = views != nullptr ? views->currentView() : nullptr;
    std::array<Render::Vector4, 4> corners{};
    if (current == nullptr || !current->viewFootprint(corners)) {
        return;
    }
    std::array<MinimapPoint, 4> outline{};
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Render::Vector4 map = m_context.seaBattle.worldToMap(corners[i]);
        // The map's plane is x and z, so the height is dropped and z becomes the third component
        // of the outline point.
        outline[i] = {map.x, 0.0f, map.z, 0.0f};
    }
    drawMinimapFrame(this, "_level0.hud_sea.board_r.minimap_frame", outline);
}

// The base class advances the tweens first; then the panels follow the ships and the reload dials
// are turned. Only panels below kScrolls have a dial.
void GuiHudSeaBattle::updateAnimations()
{
    GuiScreen::updateAnimations();
    placePanels();
    for (std::int32_t k = 0; k < std::min(m_panelCount, kScrolls); ++k) {
        updateReload(k);
    }
}

void GuiHudSeaBattle::onMouseMove(double x, double y, double button)
{
    GuiScreen::onMouseMove(x, y, button);
    // Dragging across the minimap with the button value at 1 keeps moving the camera target. A
    // position exactly on the border counts as outside.
    if (button == 1.0 && x > m_minimapX && x < m_minimapX + kMinimapWidth && y > m_minimapY &&
        y < m_minimapY + kMinimapHeight) {
        moveCameraTo(x, y);
    }
}

void GuiHudSeaBattle::moveCameraTo(double x, double y)
{
    // Turns the screen position into fractions of the minimap: a point 50 units right of its
    // corner on a map 200 wide gives 0.25.
    m_context.seaBattle.mapToWorld(static_cast<float>((x - m_minimapX) / kMinimapWidth),
                                   static_cast<float>((y - m_minimapY) / kMinimapHeight));
}

// Marks one side of a ship as reloading and starts a 2-frame delay, with the alpha held at 100.
// The dial itself is reset and shown when that delay ends in reloadTweenEnded. The flag is set at
// once, so updateReload already follows the progress.
void GuiHudSeaBattle::startReload(std::int32_t k, std::int32_t side)
{
    m_reload[static_cast<std::size_t>(k)][static_cast<std::size_t>(side)] = true;
    formatPath(m_path, "ship_%d.top._alpha", static_cast<int>(k));
    fade(m_path, 2, kReloadStart, k | (side == 0 ? kSide0Bit : kSide1Bit), 100.0, 100.0);
}

// Turns the dial of each reloading side, and when the progress reaches 1 clears the flag and
// starts the flash. Clearing it here makes the flash start once per reload.
void GuiHudSeaBattle::updateReload(std::int32_t k)
{
    const Client::UiProxySeaBattle& battle = m_context.seaBattle;
    for (std::int32_t side = 0; side < 2; ++side) {
        if (!m_reload[static_cast<std::size_t>(k)][static_cast<std::size_t>(side)]) {
            continue;
        }
        const float progress = battle.shipReload(shipAt(k), static_cast<std::uint32_t>(side));
        if (progress < 1.0f) {
            if (side == 0) {
                formatPath(m_path, "ship_%d.top.reload.unten.maske2._rotation", static_cast<int>(k));
                // Side 0 turns the lower mask from -180 to 0 degrees; half loaded stands at -90.
                setVariableNumber(m_path, progress * 180.0 - 180.0);
            } else {
                formatPath(m_path, "ship_%d.top.reload.oben.maske1._rotation", static_cast<int>(k));
                // Side 1 turns the upper mask from 0 to -180 degrees, so half loaded is -90 here
                // too.
                setVariableNumber(m_path, -(progress * 180.0));
            }
            continue;
        }
        m_reload[static_cast<std::size_t>(k)][static_cast<std::size_t>(side)] = false;
        formatPath(m_path, "ship_%d.top.reload.flash._visible", static_cast<int>(k));
        setVisible(m_path, true);
        formatPath(m_path, "ship_%d.top.reload.flash._alpha", static_cast<int>(k));
        fade(m_path, 2, kReloadFlashIn, k | (side == 0 ? kSide0Bit : kSide1Bit), 0.0, 100.0);
    }
}

// Continues the dial's sequence after each tween: reset and show, flash in, flash out, fade out.
// The second id tells the panel and the side, and both sides share one dial and one flash clip.
void GuiHudSeaBattle::reloadTweenEnded(std::int32_t id, std::int32_t second)
{
    const int k = second & 0x0F;
    const bool lower = (second & kSide0Bit) != 0;
    if (k >= kScrolls) {
        return;
    }
    const auto& flags = m_reload[static_cast<std::size_t>(k)];
    switch (id) {
    case kReloadStart:
        // A new reload may begin while the last one is still fading. Stopping those tweens keeps
        // their end from hiding the dial that is about to be shown.
        stopAnimation(kReloadFadeOut, second);
        stopAnimation(kReloadFlashOut, second);
        formatPath(m_path, "ship_%d.top.reload.flash._visible", k);
        setVisible(m_path, false);
        formatPath(m_path, "ship_%d.top.reload.oben.maske1._rotation", k);
        setVariableNumber(m_path, 0.0);
        formatPath(m_path, "ship_%d.top.reload.unten.maske2._rotation", k);
        setVariableNumber(m_path, 180.0);
        formatPath(m_path, "ship_%d.top.reload._visible", k);
        setVisible(m_path, true);
        formatPath(m_path, "ship_%d.top.reload._alpha", k);
        // Id 0 and a bare panel number: nothing has to follow this fade-in.
        fade(m_path, 2, 0, k, 0.0, 100.0);
        formatPath(m_path, lower ? "ship_%d.top.reload.unten._visible" : "ship_%d.top.reload.oben._visible", k);
        setVisible(m_path, true);
        break;
    case kReloadFlashIn:
        formatPath(m_path, lower ? "ship_%d.top.reload.unten.maske2._rotation" : "ship_%d.top.reload.oben.maske1._rotation",
                   k);
        // Puts the mask of the finished side back to its starting angle while the flash covers it;
        // 180 and -180 are the same angle.
        setVariableNumber(m_path, lower ? 180.0 : 0.0);
        formatPath(m_path, "ship_%d.top.reload.flash._alpha", k);
        fade(m_path, 3, kReloadFlashOut, second, 100.0, 0.0);
        break;
    case kReloadFlashOut:
        formatPath(m_path, "ship_%d.top.reload.flash._visible", k);
        setVisible(m_path, false);
        // Looks at the opposite side: for the lower one, side 0, it tests flag 1. The dial fades
        // out as a whole only when that other side is not still loading.
        if (!flags[lower ? 1 : 0]) {
            formatPath(m_path, "ship_%d.top.reload._alpha", k);
            fade(m_path, 2, kReloadFadeOut, second, 100.0, 0.0);
        }
        formatPath(m_path, lower ? "ship_%d.top.reload.unten._visible" : "ship_%d.top.reload.oben._visible", k);
        setVisible(m_path, false);
        break;
    case kReloadFadeOut:
        // Both flags are tested again, because a reload may have begun during the 2-frame fade.
        if (!flags[0] && !flags[1]) {
            formatPath(m_path, "ship_%d.top.reload._visible", k);
            setVisible(m_path, false);
        }
        break;
    default: break;
    }
}

// Starts the opening sequence once; a call while it runs or after it has finished does nothing, so
// no sound or tween is doubled.
void GuiHudSeaBattle::openScrolls()
{
    if (m_scrollsOpen || m_opening) {
        return;
    }
    playHudSound("vl/gui/parchment/open");
    // A 4-frame delay with the alpha held at 0. Its end, kScrollPause, sets the scrolls to their
    // rolled-up size before the first one appears.
    fade("scroll_1._alpha", 4, kScrollPause, 0, 0.0, 0.0);
    m_opening = true;
}

// Starts rolling up one scroll. Requests are dropped while the opening still runs, and for a panel
// of -1 or one that has no scroll.
void GuiHudSeaBattle::closeScroll(std::int32_t entry)
{
    if (!m_scrollsOpen || m_opening || entry < 0 || entry >= kScrolls) {
        return;
    }
    playHudSound("vl/gui/parchment/close");
    formatPath(m_path, "scroll_%d.elemente._alpha", static_cast<int>(entry + 1));
    // One frame at an unchanged alpha of 100, used to enter the closing chain through its first
    // tween end.
    fade(m_path, 1, kScrollClose, entry, 100.0, 100.0);
}

void GuiHudSeaBattle::scrollTweenEnded(std::int32_t id, std::int32_t second)
{
    // The opening: each scroll fades in, unrolls, shows its contents, then calls the next one.
    const auto unroll = [this](int n, std::int32_t tween) {
        // The bottom roll and the mask travel the same 138 units in the same 10 frames, from 22 to
        // 160 and from 14 to 152. Changing one without the other would let the sheet stick out
        // below the roll or end short of it.
        formatPath(m_path, "scroll_%d.scroll_b._y", n);
        fade(m_path, 10, tween, 0, 22.0, 160.0, true);
        formatPath(m_path, "scroll_%d.maske._height", n);
        fade(m_path, 10, 0, 0, 14.0, 152.0, true);
    };
    const auto contents = [this](int n, std::int32_t tween) {
        formatPath(m_path, "scroll_%d.elemente._visible", n);
        setVisible(m_path, true);
        formatPath(m_path, "scroll_%d.elemente._alpha", n);
        // The contents become visible with the alpha already at 0, so they do not flash up before
        // the fade begins.
        setVariableNumber(m_path, 0.0);
        fade(m_path, 4, tween, 0, 0.0, 100.0);
    };
    const auto fadeIn = [this](int n, std::int32_t tween) {
        formatPath(m_path, "scroll_%d._visible", n);
        setVisible(m_path, true);
        formatPath(m_path, "scroll_%d._alpha", n);
        fade(m_path, 4, tween, 0, 0.0, 100.0);
    };
    // The closing tweens carry the panel number as second id, which gives the scroll number here.
    // The opening tweens pass 0 and name their scroll directly.
    const int n = static_cast<int>(second) + 1;
    switch (id) {
    case kScrollPause:
        setVisible("scroll_1._visible", true);
        for (int s = 1; s <= kScrolls; ++s) {
            formatPath(m_path, "scroll_%d.scroll_b._y", s);
            setVariableNumber(m_path, 22.0);
            formatPath(m_path, "scroll_%d.maske._height", s);
            setVariableNumber(m_path, 14.0);
        }
        fade("scroll_1._alpha", 4, kScroll1In, 0, 0.0, 100.0);
        break;
    case kScroll1In: unroll(1, kScroll1Unroll); break;
    case kScroll1Unroll:
        contents(1, 0);
        // The next scroll opens only when there is a second own ship. Otherwise the sequence is
        // marked finished right away, while the contents of the first are still fading in.
        if (m_ownCount >= 2) {
            fadeIn(2, kScroll2In);
        } else {
            m_scrollsOpen = true;
            m_opening = false;
        }
        break;
    case kScroll2In: unroll(2, kScroll2Unroll); break;
    case kScroll2Unroll:
        contents(2, 0);
        if (m_ownCount >= 3) {
            fadeIn(3, kScroll3In);
        } else {
            m_scrollsOpen = true;
            m_opening = false;
        }
        break;
    case kScroll3In: unroll(3, kScroll3Unroll); break;
    // With a third scroll the end is reported by the fade of its contents, through kScrollsDone.
    case kScroll3Unroll: contents(3, kScrollsDone); break;
    case kScrollsDone:
        m_scrollsOpen = true;
        m_opening = false;
        break;
    case kScrollClose:
        formatPath(m_path, "scroll_%d.elemente._alpha", n);
        fade(m_path, 4, kScrollTextsOut, second, 100.0, 0.0);
        break;
    case kScrollTextsOut:
        formatPath(m_path, "scroll_%d.elemente._visible", n);
        // The texts go before the sheet rolls up, the reverse of the opening order.
        setVisible(m_path, false);
        formatPath(m_path, "scroll_%d.scroll_b._y", n);
        fade(m_path, 10, kScrollRollUp, second, 160.0, 22.0, true);
        formatPath(m_path, "scroll_%d.maske._height", n);
        fade(m_path, 10, 0, second, 152.0, 14.0, true);
        break;
    case kScrollRollUp:
        formatPath(m_path, "scroll_%d._alpha", n);
        fade(m_path, 4, kScrollOut, second, 100.0, 0.0);
        break;
    case kScrollOut: {
        formatPath(m_path, "scroll_%d._visible", n);
        setVisible(m_path, false);
        // Nothing stands below the third scroll, so no other scroll has to move up.
        if (second == 2) {
            break;
        }
        double g = 1.0;
        if (second == 1) {
            // Counts the places still to fill above the third scroll. With the first one open, g =
            // 2 moves the third from 677 to 473, the second's old place; with it closed, g = 1
            // moves it from 473 to 269.
            g = getVariableBool("scroll_1._visible") ? 2.0 : 1.0;
        } else if (getVariableBool("scroll_2._visible")) {
            // The first scroll has closed and the second is still open, so it takes the top place
            // at 269 and the third follows to 473.
            fade("scroll_2._y", 12, 0, 0, 473.0, 269.0, true);
            g = 2.0;
        }
        fade("scroll_3._y", 12, 0, 0, g * 204.0 + 269.0, g * 204.0 + 65.0, true);
        break;
    }
    default: break;
    }
}

// Receives the end of each tween and starts the next step. The second id is a panel number, for
// the reload tweens with a side bit added, and 0 for the overlays.
void GuiHudSeaBattle::onAnimationEnd(const Core::Message& message)
{
    const auto& ended = static_cast<const GuiAniMessage&>(message);
    const std::int32_t id = ended.tweenId;
    const std::int32_t second = ended.secondId;
    if ((id >= kScrollPause && id <= kScrollsDone) || (id >= kScrollClose && id <= kScrollOut)) {
        scrollTweenEnded(id, second);
        return;
    }
    if (id >= kReloadStart && id <= kReloadFadeOut) {
        reloadTweenEnded(id, second);
        return;
    }
    const int k = static_cast<int>(second);
    switch (id) {
    case kStatusHold:
        // Reached both after the delay that follows a loss and after the fade when the pointer
        // leaves a ship, so the lower part disappears the same way in both cases.
        formatPath(m_path, "ship_%d.bottom._visible", k);
        setVisible(m_path, false);
        formatPath(m_path, "ship_%d.bottom.status._visible", k);
        setVisible(m_path, false);
        break;
    case kLostPart:
        formatPath(m_path, "ship_%d.bottom.status._alpha", k);
        // Holds the bars at full alpha for 90 frames after the lost strip has run off; the end of
        // that delay hides them.
        fade(m_path, 90, kStatusHold, k, 100.0, 100.0);
        break;
    case kTextsFade:
        formatPath(m_path, "ship_%d.bottom.elemente._visible", k);
        setVisible(m_path, false);
        break;
    case kTacticFade:
        formatPath(m_path, "ship_%d.top.tactic._visible", k);
        setVisible(m_path, false);
        break;
    // The overlay's hold time is over, so it fades for 30 frames and is hidden at the end. The
    // tactic overlay goes the same way with its own ids.
    case kAmmoHold: fade("ammo_overlay._alpha", 30, kAmmoFade, 0, 100.0, 0.0); break;
    case kTacticHold: fade("tactic_overlay._alpha", 30, kTacticOverlayFade, 0, 100.0, 0.0); break;
    case kAmmoFade: setVisible("ammo_overlay._visible", false); break;
    case kTacticOverlayFade: setVisible("tactic_overlay._visible", false); break;
    default: break;
    }
}

// Opens the ammunition or tactic choice at the mouse for one panel. That panel is remembered in
// m_overlayPanel, because the overlay's buttons are shared by all scrolls and carry only the
// order.
void GuiHudSeaBattle::openOverlay(bool tactic, std::int32_t entry)
{
    m_overlayPanel = entry;
    const double width = 2.0 * (tactic ? m_tacticHalfWidth : m_ammoHalfWidth);
    const double height = 2.0 * (tactic ? m_tacticHalfHeight : m_ammoHalfHeight);
    // Centres the overlay on the mouse and pushes it back from the right edge: with a viewport of
    // 1280, a width of 200 and the mouse at 1250, x goes from 1150 to 1080.
    double x = getMovieNumber("_level0._xmouse", 0.0) - width / 2.0;
    if (x + width >= m_viewportWidth) {
        x = m_viewportWidth - width;
    }
    double y = getMovieNumber("_level0._ymouse", 0.0) - height / 2.0;
    if (y + height >= m_viewportHeight) {
        y = m_viewportHeight - height;
    }
    const char* overlay = tactic ? "tactic_overlay" : "ammo_overlay";
    formatPath(m_path, "%s._x", overlay);
    setVariableNumber(m_path, x);
    formatPath(m_path, "%s._y", overlay);
    setVariableNumber(m_path, y);
    formatPath(m_path, "%s._visible", overlay);
    setVisible(m_path, true);
    // Both overlays read the same m_overlayPanel, so the other one must be closed before it could
    // act on the wrong ship.
    hideOverlay(!tactic);
    formatPath(m_path, "%s._alpha", overlay);
    if (tactic) {
        // The alpha stays at 100 for 180 frames, or 120 for ammunition, and the end of this delay
        // starts the fade-out.
        fade(m_path, 180, kTacticHold, 0, 100.0, 100.0);
    } else {
        fade(m_path, 120, kAmmoHold, 0, 100.0, 100.0);
    }
}

void GuiHudSeaBattle::hideOverlay(bool tactic)
{
    // The delay and the fade are stopped before hiding, so that a late tween end does not hide an
    // overlay that has been opened again.
    stopAnimation(tactic ? kTacticHold : kAmmoHold, -1);
    stopAnimation(tactic ? kTacticOverlayFade : kAmmoFade, -1);
    setVisible(tactic ? "tactic_overlay._visible" : "ammo_overlay._visible", false);
}

// Shows exactly one of two buttons: the sea map for a joined player, surrender otherwise. Slot 2
// gets the sea map; slot 0, no slot or a missing state manager gets surrender.
void GuiHudSeaBattle::showSeaMapOrSurrender()
{
    const Client::StateMgr* states = m_context.states;
    const std::uint8_t slot = states != nullptr ? states->observation().localPlayerSlot() : 0;
    // A client that joined another's game has a player number other than 0.
    const bool joined = slot != 0 && slot != Client::Observation::kNoPlayerSlot;
    for (const Bound& entry : m_buttons) {
        if (entry.action == Action::SeaMap || entry.action == Action::Surrender) {
            // True when the button's kind fits the player: the sea map button for a joined one,
            // the surrender button for any other.
            const bool shown = (entry.action == Action::SeaMap) == joined;
            entry.button->setShown(shown);
            entry.button->setVariableBool("_visible", shown);
        }
    }
}

// Finds the pressed button by its element id, first among the minimap buttons and then among the
// action buttons, and carries out its action. A press from an unknown id is ignored.
void GuiHudSeaBattle::onPressed(const Core::Message& message)
{
    // The sender's element id stands in the upper 16 bits of the message id: 0x00120005 comes from
    // element 0x12.
    const auto elementId = static_cast<std::int32_t>(message.id() >> 16);
    Client::UiProxySeaBattle& battle = m_context.seaBattle;
    for (const auto& map : m_mapButtons) {
        if (map && map->elementId() == elementId) {
            // placeMinimapButtons stored the panel number here, or -1 for a ship that cannot be
            // selected.
            const std::int32_t value = map->getTooltipId();
            if (value != -1 && shipAt(value) != -1) {
                battle.selectShip(shipAt(value));
            }
            return;
        }
    }
    const auto found = std::find_if(m_buttons.begin(), m_buttons.end(), [elementId](const Bound& entry) {
        return entry.button && entry.button->elementId() == elementId;
    });
    if (found == m_buttons.end()) {
        return;
    }
    // Orders go to one of two ships: the top bars act on the selected one, the overlay buttons on
    // the one the overlay was opened for. Either may be -1, so each use tests it.
    const std::int32_t selectedShip = shipAt(m_selected);
    const std::int32_t overlayShip = shipAt(m_overlayPanel);
    switch (found->action) {
    case Action::Slower:
    case Action::Faster:
        m_context.game.sendGameSpeed(found->action == Action::Faster);
        break;
    case Action::Ammo:
        if (selectedShip != -1) {
            battle.setAmmo(selectedShip, static_cast<std::uint8_t>(found->value));
        }
        // An ammunition overlay that is still open is closed, since the choice has just been made
        // in the top bar.
        hideOverlay(false);
        break;
    case Action::MoreSail:
    case Action::LessSail:
        if (selectedShip != -1) {
            if (found->action == Action::MoreSail) {
                battle.sendSails(selectedShip);
            } else {
                battle.sendSailsDown(selectedShip);
            }
        }
        break;
    case Action::Surrender:
        battle.askAbort();
        break;
    case Action::CameraLock:
        battle.setCameraLock(!battle.cameraLocked());
        break;
    case Action::Help:
        battle.showHelp();
        break;
    case Action::SeaMap:
        battle.leaveBattleView();
        break;
    case Action::SelectEntry:
        if (shipAt(found->value) != -1) {
            battle.selectShip(shipAt(found->value));
        }
        break;
    case Action::Options:
        m_context.game.showIngameMenu(true);
        break;
    case Action::OverlayAmmo:
        if (overlayShip != -1) {
            battle.setAmmo(overlayShip, static_cast<std::uint8_t>(found->value));
        }
        hideOverlay(false);
        break;
    case Action::OverlayTactic:
        if (overlayShip != -1) {
            battle.setTactic(overlayShip, found->value);
        }
        // Closed even if the overlay's ship no longer exists and no order was sent.
        hideOverlay(true);
        break;
    // Halves the doubled scroll number that bindElements stored, which gives the panel.
    case Action::OpenAmmoOverlay: openOverlay(false, found->value / 2); break;
    case Action::OpenTacticOverlay: openOverlay(true, found->value / 2); break;
    case Action::MinimapShip: break;
    }
}

// A press on the minimap acts like the first step of a drag. A message of another type is ignored.
void GuiHudSeaBattle::onMinimapDown(const Core::Message& message)
{
    const auto* down = dynamic_cast<const GuiMouseButtonMessage*>(&message);
    if (down != nullptr) {
        moveCameraTo(down->at[0], down->at[1]);
    }
}

// Moves the display to the newly selected ship. The old panel number has to be used up before
// m_selected is replaced.
void GuiHudSeaBattle::onSelection(const Core::Message&)
{
    if (m_selected >= 0 && m_selected < kScrolls) {
        // Drops the old ship's running reload on both sides; updateReload would otherwise go on
        // turning a dial that is being faded out.
        m_reload[static_cast<std::size_t>(m_selected)] = {false, false};
        formatPath(m_path, "ship_%d.top.reload._alpha", static_cast<int>(m_selected));
        // No side bit is set, as the end of this fade reads the panel number alone and hides the
        // dial for both sides.
        fade(m_path, 2, kReloadFadeOut, m_selected, 100.0, 0.0);
    }
    m_selected = panelOf(m_context.seaBattle.selectedShipId());
    showSelectedBars();
    // All scrolls are refreshed, since the old and the new selection both change between their
    // "normal" and "sel" parts.
    for (std::int32_t n = 1; n <= kScrolls; ++n) {
        showScroll(n);
    }
}

// Reacts to a change of one ship: a is the kind of change, b the ship id. The kind decides about
// extra effects, and afterwards the ship's scroll and panel are redrawn in any case.
void GuiHudSeaBattle::onShipChanged(const Core::Message& message)
{
    const auto& signal = static_cast<const Client::GuiSignal&>(message);
    const std::int32_t kind = signal.a();
    const std::int32_t k = panelOf(signal.b());
    switch (kind) {
    case 0:
    case 1:
    case 3:
    case 4:
        // Both numbers can be -1, for an unknown ship and no selection, and that match must not
        // count.
        if (k == m_selected && k != -1) {
            showSelectedBars();
        }
        break;
    case 5:
    case 7:
        if (k != -1) {
            // The lower part is shown before showPanel below writes the new widths, so the loss
            // runs off in view.
            showPanelBottom(k);
        }
        break;
    case 6:
        if (k != -1) {
            showPanelBottom(k);
            if (k == m_selected) {
                showSelectedBars();
            }
        }
        break;
    case 9:
    case 10:
        if (k >= 0 && k < kScrolls) {
            // Kind 9 starts the reload of side 0, kind 10 that of side 1, for panels that have a
            // dial.
            startReload(k, kind == 9 ? 0 : 1);
        }
        break;
    case 11:
        // closeScroll itself ignores -1 and panels without a scroll, so k goes in untested.
        closeScroll(k);
        if (k == m_selected && k != -1) {
            showSelectedBars();
        }
        break;
    default: break;
    }
    // The ship has no panel, so there is nothing single to redraw; all scrolls are refreshed
    // instead.
    if (k == -1) {
        for (std::int32_t n = 1; n <= kScrolls; ++n) {
            showScroll(n);
        }
        return;
    }
    if (k < kScrolls) {
        showScroll(k + 1);
    }
    showPanel(k);
}

// Moves the detail display from the ship the pointer left, a, to the one it reached, b. Either may
// have no panel, which skips its half.
void GuiHudSeaBattle::onHover(const Core::Message& message)
{
    const auto& signal = static_cast<const Client::GuiSignal&>(message);
    m_hovered = signal.b();
    const std::int32_t before = panelOf(signal.a());
    if (before != -1) {
        if (info(before).own != 0) {
            formatPath(m_path, "ship_%d.top.tactic._alpha", static_cast<int>(before));
            // Leaving is slow, 90 frames against 3 for appearing. The order icons are faded for
            // own ships alone, as showPanel fills them for no others.
            fade(m_path, 90, kTacticFade, before, 100.0, 0.0);
        }
        formatPath(m_path, "ship_%d.bottom.status._alpha", static_cast<int>(before));
        // Uses the id kStatusHold for a real fade, because its end does the needed hiding of the
        // lower part.
        fade(m_path, 90, kStatusHold, before, 100.0, 0.0);
        formatPath(m_path, "ship_%d.bottom.elemente._alpha", static_cast<int>(before));
        fade(m_path, 90, kTextsFade, before, 100.0, 0.0);
    }
    const std::int32_t now = panelOf(signal.b());
    if (now != -1) {
        if (info(now).own != 0) {
            formatPath(m_path, "ship_%d.top.tactic._visible", static_cast<int>(now));
            setVisible(m_path, true);
            formatPath(m_path, "ship_%d.top.tactic._alpha", static_cast<int>(now));
            fade(m_path, 3, kTacticShown, now, 0.0, 100.0);
        }
        showPanelBottom(now);
    }
}

// Places the panels at once, so they do not lag behind the camera until the next animation update.
void GuiHudSeaBattle::onCameraMoved(const Core::Message&) { placePanels(); }

} // namespace NGFxGUI
