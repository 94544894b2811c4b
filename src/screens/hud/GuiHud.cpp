/*
 * Builds the HUD's elements in one long init, connects them to their handlers and lets go of them
 * in releaseClip. The tables at the top name the clips, tooltips and controls; small helpers turn
 * a path into an element and keep it in a member list, and what the HUD cannot do without also
 * goes into m_required. init checks those clips before it binds the late elements, hides the
 * scrolls, maps the keys and connects to three sources: the movie's queue, the player's queue and
 * an optional dataset queue. elementAt finds an element again by its path.
 */
#include "screens/hud/GuiHud.h"

#include "client/GuiSignal.h"
#include "client/MessageDatasetUpdate.h"
#include "client/Ui/UiProxyConvoy.h"
#include "client/Ui/UiProxyVideo.h"
#include "l10n/L10n.h"
#include "screens/common/HintList.h"
#include "screens/seabattle/SeabattleMinimapIcon.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Crc32.h"
#include "services/gui/Elements/GuiControlParts.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/Elements/GuiTextInput.h"
#include "services/gui/Elements/GuiVideo.h"
#include "services/gui/Elements/ShipListItem.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiTooltipp.h"
#include "services/gui/ScreenHelpers.h"
#include "services/gui/SubtitleHelper.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace NGFxGUI {

// Stops the build if the type id comes out as another value, so it cannot change unnoticed.
static_assert(GuiHud::kTypeId == 0xB29DB8CBu);

namespace {

constexpr const char* kClickSound = GuiButton::kDefaultClickSound;
constexpr std::uint32_t kAlignLeft = GuiTextField::kAlignLeft;
constexpr std::uint32_t kAlignCentre = GuiTextField::kAlignCenter;
constexpr std::uint32_t kBlack = 0;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::int32_t kSlowTip = GuiTooltipp::kFieldTextSlow;
// A tooltip kind, not a description id: step 10 passes the town index as the id and this as the
// kind.
constexpr std::int32_t kTownTip = 6;
constexpr std::int32_t kNameLength = 20;
// <, >, |, line feed, carriage return and tab cannot be typed into a name.
constexpr const char* kNameRestrict = "^<>|\n\r\t";
constexpr std::int32_t kReloadTip = 132;
constexpr std::int32_t kEmblemTip = 80;
constexpr std::int32_t kMediterraneanTip = 102;

// The buttons of the boards, the top and the right scroll, in the order init makes them.
struct ButtonEntry {
    const char* path; // below the HUD's root
    std::int32_t tooltip;
    const char* label;
    bool board; // enabled and disabled with the construction mode
};
// A tooltip of 0 means that no description is attached, and a null label leaves the button's text
// alone. The row order is also the order in m_elements and m_boardButtons. init looks for the path
// board_l.button_plus to slip the town emblem in after it, so renaming that row needs the same
// change there. button_treckorga is the one row kept out of the board buttons.
constexpr ButtonEntry kButtons[] = {
    {"board_l.button", 73, nullptr, true},
    {"board_l.button_minus", 0, nullptr, true},
    {"board_l.button_plus", 0, nullptr, true},
    {"scroll_t.elemente.button_re", 78, nullptr, true},
    {"board_r.button", 72, nullptr, true},
    {"board_r.button_auf_see", 50, nullptr, true},
    {"board_r.button_vor_anker", 49, nullptr, true},
    {"board_r.button_liste", 51, nullptr, true},
    {"options_button", 75, nullptr, true},
    {"scroll_r.elemente.button_schiffe", 45, nullptr, true},
    {"scroll_r.elemente.button_treckorga", 151, nullptr, false},
    {"scroll_r.elemente.button_waren", 46, nullptr, true},
    {"scroll_r.elemente.button_kapitaen", 47, nullptr, true},
    {"scroll_r.elemente.button_route", 48, nullptr, true},
    {"scroll_r.elemente.route.details.button_activate", 0, nullptr, true},
    {"scroll_r.elemente.route.details.button_save", 70, "ID_GUI_SAVE", true},
    {"scroll_r.elemente.route.route_new.button_load", 71, "ID_GUI_LOAD", true},
    {"scroll_r.elemente.route.route_new.button_new", 0, nullptr, true},
    {"board_r.button_minimap_town", 79, nullptr, true},
    {"board_r.button_minimap_world", 78, nullptr, true},
    {"trade_button", 0, nullptr, true},
    {"scroll_r.elemente.schiffsliste.button_organize", 0, "ID_GUI_ORGANIZE_SHIPS_BUTTON", true},
    {"scroll_r.elemente.schiff.button_konvoi", 0, "ID_GUI_KONVOI_CREATE", true},
    {"scroll_r.elemente.schiff.switch_kampf.kampf", 0, nullptr, true},
    {"scroll_r.elemente.karren.button_treck", 0, "ID_GUI_CREATE_TRECK", true},
    {"scroll_r.elemente.captains.button_pirat", 0, nullptr, true},
    {"scroll_r.elemente.captains.button_town", 0, nullptr, true},
};

// The key legend: each button carries its control id as its user value.
struct LegendEntry {
    const char* path;
    std::uint32_t control;
};
// Ten of these controls are bound to the same clips in keyBindings. The other two, 0x528001F7 and
// 0x866D6537, are bound there to board_r.button_liste and board_l.button, so their legend buttons
// get no press handler in step 24.
constexpr LegendEntry kLegend[] = {
    {"keyset.button_esc", 0x6CE8F43F},     {"keyset.button_control", 0x34379481}, {"keyset.button_tab", 0x85B72FE5},
    {"keyset.button_k", 0x0E66FFEA},       {"keyset.button_m", 0x53959B1F},       {"keyset.button_b", 0x0E381EF5},
    {"keyset.button_t", 0x20F277A1},       {"keyset.button_f1", 0x528001F7},      {"keyset.button_f2", 0xFB92D204},
    {"keyset.button_f3", 0x86D04E37},      {"keyset.button_f4", 0x8A707EE4},      {"keyset.button_f5", 0x866D6537},
};

// Icons with a fixed description (tooltip data id).
struct IconEntry {
    const char* path;
    std::int32_t tooltip;
};
// init makes these elements in step 7, keeps no pointer to them and does not enter them in
// m_required, so a missing icon clip does not by itself make init fail.
constexpr IconEntry kIcons[] = {
    {"board_l.icon_clock", 74},
    {"scroll_t.elemente.icon_people", 63},
    {"scroll_t.elemente.icon_reputation", 77},
    {"scroll_r.elemente.schiff.icon_upgrade", 8},
    {"scroll_r.elemente.schiff.icon_heart", 1},
    {"scroll_r.elemente.schiff.icon_knot", 4},
    {"scroll_r.elemente.schiff.icon_barrels", 2},
    {"scroll_r.elemente.schiff.icon_cannon", 7},
    {"scroll_r.elemente.schiff.icon_crew", 14},
    {"scroll_r.elemente.schiff.switch_kampf.icon_cannon", 76},
    {"scroll_r.elemente.konvoi.icon_ship", 10},
    {"scroll_r.elemente.konvoi.icon_heart", 52},
    {"scroll_r.elemente.konvoi.icon_knot", 4},
    {"scroll_r.elemente.konvoi.icon_barrels", 2},
    {"scroll_r.elemente.konvoi.icon_cannon", 7},
    {"scroll_r.elemente.konvoi.icon_crew", 14},
    {"scroll_r.elemente.trek.icon_cart", 134},
    {"scroll_r.elemente.trek.icon_fights", 54},
    {"scroll_r.elemente.trek.icon_knot", 4},
    {"scroll_r.elemente.trek.icon_barrels", 2},
    {"scroll_r.elemente.trek.icon_cost", 6},
    {"scroll_r.elemente.trek.icon_soldier", 136},
    {"scroll_r.elemente.captains.icon_cost", 6},
    {"scroll_r.elemente.captains.icon_fight_1", 53},
    {"scroll_r.elemente.captains.icon_captain", 55},
    {"scroll_r.elemente.captains.icon_fight_2", 56},
    {"scroll_r.elemente.captains.icon_wheel", 57},
    {"scroll_r.elemente.captains.icon_scales", 58},
    {"scroll_r.elemente.captains.icon_hammer", 59},
    {"scroll_r.elemente.captains.icon_pirate", 60},
    {"scroll_r.elemente.captains.icon_shield", 62},
    {"scroll_r.elemente.route.details.icon_time", 156},
    {"scroll_r.elemente.route.details.icon_cities", 155},
};

// The texts of the boards and of the top scroll.
constexpr const char* kBoardTexts[] = {
    "board_l.datum",        "board_l.zeit",       "scroll_t.elemente.title",     "scroll_t.elemente.bewohner",
    "scroll_t.elemente.ansehen", "board_r.text_gold", "board_r.text_rang",    "board_r.text_auf_see",
    "board_r.text_vor_anker",
};
// Indexes into kBoardTexts and, through the order of the makeText calls in step 9, into m_texts as
// well: kGold is 5 in both. A new board text needs its name at the same place here, and no other
// makeText may run before the board texts.
enum BoardText : std::size_t { kDate, kSpeed, kTitle, kCitizens, kReputation, kGold, kRank, kAtSea, kInPort };

constexpr const char* kNameInputs[] = {"scroll_r.elemente.konvoi.konvoiname", "scroll_r.elemente.trek.trekname",
                                       "scroll_r.elemente.route.details.name"};
constexpr const char* kTaskTexts[] = {"scroll_r.elemente.konvoi.aufgabe.mctext", "scroll_r.elemente.trek.aufgabe.mctext"};

// The GUI signals the HUD reacts to.
constexpr Client::GuiSignalId kSignals[] = {
    Client::GuiSignalId::Cargo,           Client::GuiSignalId::Selection,      Client::GuiSignalId::TownViewEntered,
    Client::GuiSignalId::TownViewLeft,    Client::GuiSignalId::ShipSelection,  Client::GuiSignalId::FleetListShown,
    Client::GuiSignalId::Player,          Client::GuiSignalId::OfficeFounded,  Client::GuiSignalId::Convoy,
    Client::GuiSignalId::TownPresence,    Client::GuiSignalId::Carts,          Client::GuiSignalId::PlayerBuildings,
    Client::GuiSignalId::Towns,           Client::GuiSignalId::Citizens,       Client::GuiSignalId::NewDay,
    Client::GuiSignalId::Journey,         Client::GuiSignalId::ConvoyState,    Client::GuiSignalId::ConvoyName,
    Client::GuiSignalId::ConvoyHealth,    Client::GuiSignalId::ShipFlag,       Client::GuiSignalId::ShipyardConvoy,
    Client::GuiSignalId::ShipUpgraded,    Client::GuiSignalId::ShipyardShip,   Client::GuiSignalId::TradeRoute,
    Client::GuiSignalId::TowerFlag,       Client::GuiSignalId::GuiShown,       Client::GuiSignalId::GameSpeed,
    Client::GuiSignalId::CameraMoved,     Client::GuiSignalId::Hideouts,       Client::GuiSignalId::TownSites,
    Client::GuiSignalId::Hint,            Client::GuiSignalId::VideoPanel,     Client::GuiSignalId::View,
    Client::GuiSignalId::PanelB,          Client::GuiSignalId::PanelA,         Client::GuiSignalId::Construction,
    Client::GuiSignalId::VideoPause,
};

// Accepts null, so m_required can hold failed creations and still be tested in one pass.
bool bound(const GuiElement* element) { return element != nullptr && element->clip().isDisplayObject(); }

// Returns a temporary string: a c_str() taken from it is good only until the end of the full
// expression, so pass it straight to a call or keep the string itself.
std::string at(const char* relative) { return std::string(GuiHud::kRoot) + relative; }

} // namespace

// Built on the first call and shared afterwards. The paths are below the root, and each must name
// an element that elementAt can find; otherwise the key is mapped to the clip but no element gets
// the action event.
const std::array<GuiHud::KeyBinding, 15>& GuiHud::keyBindings()
{
    static const std::array<KeyBinding, 15> bindings = {{
        {0x6CE8F43F, "keyset.button_esc"},
        {0x34379481, "keyset.button_control"},
        {0x85B72FE5, "keyset.button_tab"},
        {0x53959B1F, "keyset.button_m"},
        {0x20F277A1, "keyset.button_t"},
        {0x0E66FFEA, "keyset.button_k"},
        {0x0E381EF5, "keyset.button_b"},
        {0x528001F7, "board_r.button_liste"},
        {0xFB92D204, "keyset.button_f2"},
        {0x86D04E37, "keyset.button_f3"},
        {0x8A707EE4, "keyset.button_f4"},
        {0x866D6537, "board_l.button"},
        {0xCE88BDE1, "scroll_t.elemente.button_re"},
        {0x32A7D757, "board_l.button_minus"},
        {0xABA5967C, "board_l.button_plus"},
    }};
    return bindings;
}

GuiHud::GuiHud(const char* path, const Context& context) : GuiScreen(path), m_context(context) {}

// The body runs before the members are destroyed, so both connection lists are emptied while the
// elements and markers still exist.
GuiHud::~GuiHud()
{
    m_datasetConnections.clear();
    m_connections.clear();
}

// Takes a full path, root included, unlike elementAt, which adds the root itself. Without a view
// the answer is false, so the loops in init that count clips up to the first gap end at once.
bool GuiHud::hasClip(const char* path) const
{
    const movie::MovieView* instance = view();
    return instance != nullptr && instance->getVariable(path).isDisplayObject();
}

// Compares full paths one by one: first m_elements, then the town, hideout and village buttons,
// then the reload buttons. Those last lists need their own search because init does not leave
// their buttons in m_elements. Markers, texts and name inputs are not searched. The caller gets no
// ownership, and null for an unknown path.
GuiFocusElement* GuiHud::elementAt(const char* relative) const
{
    const std::string wanted = at(relative);
    for (const auto& element : m_elements) {
        if (element && element->getPath() == wanted) {
            return element.get();
        }
    }
    for (const auto* list : {&m_townButtons, &m_hideoutButtons, &m_villageButtons}) {
        for (const auto& button : *list) {
            if (button && button->getPath() == wanted) {
                return button.get();
            }
        }
    }
    for (const auto& button : m_reloadButtons) {
        if (button && button->getPath() == wanted) {
            return button.get();
        }
    }
    return nullptr;
}

std::int32_t GuiHud::networkTooltip() const { return m_networkTip; }

// Enters the result in both lists even when the creation failed: a null in m_required makes the
// check in step 15 fail, so a lost button cannot pass unnoticed. Those lists hold the references;
// the pointer returned carries none.
GuiButton* GuiHud::makeButton(const char* relative, std::int32_t value, const char* label)
{
    const std::string path = at(relative);
    Core::RefPtr<GuiButton> made(createButton(path.c_str(), ControlParts::freshElementId(), value, kClickSound));
    m_elements.emplace_back(made.get());
    m_required.emplace_back(made.get());
    // The label is written only if the clip is there and has a text child; otherwise the button
    // stays without one.
    if (made && label != nullptr && bound(made.get()) && made->ensureTextChild()) {
        made->textChild()->setTextFormatted(Core::fromTextId(label).view(), kAlignCentre, kBlack, false);
    }
    return made.get();
}

// With registered false the element is made but not yet known to the movie; init does this for the
// minimap and the Mediterranean entrance and registers them in step 17. m_elements holds the
// reference and the pointer returned carries none, so a caller that pops the entry again must take
// its own reference first.
GuiMouseControlButton* GuiHud::makeMouseButton(const char* path, std::int32_t value, bool registered, std::int32_t mask)
{
    auto made = Core::makeRef<GuiMouseControlButton>(path, ControlParts::freshElementId(), value, kClickSound);
    if (registered) {
        if (GuiMovieBase* own = movie()) {
            own->addElementByPath(path, made.get(), true, mask);
        }
    }
    m_elements.emplace_back(made.get());
    return made.get();
}

// A null field is pushed too, so that the texts after it keep their index. With required set, that
// null also makes the check in step 15 fail.
GuiTextField* GuiHud::makeText(const char* relative, bool required)
{
    Core::RefPtr<GuiTextField> field(createTextField(at(relative).c_str()));
    m_texts.push_back(field);
    if (required) {
        m_required.emplace_back(field.get());
    }
    return field.get();
}

// Listens on the player's queue, which carries the viewport message and the GUI signals. Element
// messages travel on the movie's own queue and are connected directly in init. Without a player
// nothing is connected.
void GuiHud::connect(std::uint32_t id, void (GuiHud::*method)(const Core::Message&))
{
    if (CGFxPlayer* gui = player()) {
        m_connections.push_back(gui->messageQueue().connect(id, this, method));
    }
}

// Fails in two places: at once without a movie, and at step 15 when a required clip is missing. By
// then elements, tooltips and markers have been made, but of the handlers connected here only the
// viewport's is in place: no keys, element messages or GUI signals. The steps depend on their
// order, since later ones use lists, indexes and bindings from earlier ones.
bool GuiHud::init()
{
    GuiMovieBase* own = movie();
    if (own == nullptr) {
        return false;
    }
    // 1. The layout follows the viewport from now on, even when a clip is missing below.
    connect(CGFxPlayer::kViewportChangedMessage, &GuiHud::onViewportChanged);
    // All three lists must start empty: m_texts is addressed by position, and a leftover entry in
    // m_required would be tested again in step 15.
    m_elements.clear();
    m_required.clear();
    m_texts.clear();

    // 2. The buttons, the town emblem (bound later) and the key legend.
    std::vector<Core::RefPtr<GuiButton>> board;
    // The descriptions wait here until step 7. The raw pointers stay good because m_elements and
    // m_required hold the buttons.
    std::vector<std::pair<GuiButton*, std::int32_t>> tips;
    for (const ButtonEntry& entry : kButtons) {
        GuiButton* button = makeButton(entry.path, 0, entry.label);
        if (entry.board) {
            board.emplace_back(button);
        }
        if (entry.tooltip != 0) {
            tips.emplace_back(button, entry.tooltip);
        }
        // The emblem gets its place in m_elements right after this button but is not registered
        // with the movie yet. No other line of init sets m_emblem, and step 15 dereferences it, so
        // this comparison has to match one row of kButtons.
        if (std::string_view(entry.path) == "board_l.button_plus") {
            const std::string emblem = at("scroll_t.elemente.button_li");
            m_emblem = Core::makeRef<TownEmblemButton>(emblem.c_str(), ControlParts::freshElementId(), 0, kClickSound);
            m_elements.emplace_back(m_emblem.get());
        }
    }
    for (const LegendEntry& entry : kLegend) {
        // The cast keeps the 32 bits but can turn the sign: 0x85B72FE5 becomes -2051592219. Step
        // 20 casts in the same way, so the user value and the mapped control stay equal.
        makeButton(entry.path, static_cast<std::int32_t>(entry.control));
    }

    // 3. The experience bar, the minimap and the Mediterranean entrance.
    const std::string xpPath = at("board_r.xp_bar");
    m_xpBar = Core::makeRef<GuiFocusElement>(xpPath.c_str(), 0, ControlParts::freshElementId());
    m_elements.push_back(m_xpBar);
    m_minimap = makeMouseButton(at("board_r.minimap").c_str(), 0, false, kMinimapMask);
    m_mediterranean = makeMouseButton(at("btn_mediterranean").c_str(), 0, false, kMediterraneanMask);

    // 4. The reload indicators' haste buttons.
    m_reloadButtons.clear();
    for (std::int32_t n = 1; n <= kReloadSlots; ++n) {
        // Clip numbers start at 1 but user values at 0: reload1 carries 0. Step 18 numbers the
        // clips in the same way.
        formatPath(m_path, "%sreloads.reload%d.button_haste", kRoot, static_cast<int>(n));
        Core::RefPtr<GuiButton> haste(createButton(m_path, ControlParts::freshElementId(), n - 1, kClickSound));
        m_reloadButtons.push_back(haste);
        m_required.emplace_back(haste.get());
        GuiTooltipp::attach(kReloadTip, haste.get(), this, kSlowTip);
    }

    // 5. The markers over the 3-D view, their groups and the sea battles' minimap icons.
    m_townMarkers.clear();
    m_hideoutMarkers.clear();
    m_villageMarkers.clear();
    const MarkerContext markers{m_context.convoy, m_context.townInfo, m_context.townList, m_context.trade,
                                m_context.states};
    createTownMarkers(m_townMarkers, own, markers);
    createMarkerButtons(m_hideoutMarkers, own, markers);
    registerMarkers(own, m_hideoutMarkers);
    createMarkerButtons(m_villageMarkers, own, markers);
    registerMarkers(own, m_villageMarkers);
    // The flotsam and battle markers are collected in local vectors and handed to their groups at
    // the end of this step; the HUD keeps no list of them itself, unlike the town, hideout and
    // village markers.
    std::vector<Core::RefPtr<FlotsamButton>> flotsam;
    createMarkerButtons(flotsam, own, markers);
    for (const auto& marker : flotsam) {
        GuiTooltipp::attach(0, marker.get(), this, GuiTooltipp::kFlotsam);
    }
    std::vector<Core::RefPtr<SeabattleButton>> battles;
    createMarkerButtons(battles, own, markers);
    for (const auto& marker : battles) {
        GuiTooltipp::attach(0, marker.get(), this, GuiTooltipp::kSeaBattle);
    }
    m_battleIcons.clear();
    for (std::int32_t i = 0; i < kBattleIcons; ++i) {
        formatPath(m_path, "%sboard_r.battles.button_%ld", kRoot, static_cast<long>(i));
        // The movie decides how many icons there are, up to kBattleIcons, and the first gap ends
        // the loop: with button_0 to button_2 present and button_3 missing, three icons are made
        // even if a button_4 exists.
        if (!hasClip(m_path)) {
            break;
        }
        auto icon = Core::makeRef<SeabattleMinimapIcon>(m_path, i, ControlParts::freshElementId());
        own->addElementByPath(m_path, icon.get(), true, kButtonMask);
        GuiTooltipp::attach(0, icon.get(), this, GuiTooltipp::kSeaBattle);
        icon->setShown(false);
        m_battleIcons.push_back(icon);
    }
    m_flotsamGroup.bind(m_context.convoy, flotsam);
    m_battleGroup.bind(m_context.convoy, battles);
    m_battleIconGroup.bind(m_context.convoy, m_battleIcons);

    // 6. The building labels and the trek, cart and citizen tooltips.
    m_buildingLabels.clear();
    m_trekTooltips.clear();
    for (std::int32_t i = 0; i < kBuildingLabels; ++i) {
        formatPath(m_path, "%stooltipp_buildings.tt_%02d.mctext", kRoot, static_cast<int>(i));
        m_buildingLabels.emplace_back(GuiTooltipp::create(m_path, this));
    }
    for (const char* relative : {"tooltipp_treks.tt_trek.mctext", "tooltipp_treks.tt_cart.mctext"}) {
        Core::RefPtr<GuiTooltipp> tip(GuiTooltipp::create(at(relative).c_str(), this));
        if (tip) {
            // The path names the text inside the label's clip, so the whole label is hidden
            // through its parent.
            tip->setVariableBool("_parent._visible", false);
        }
        // Pushed even when null, so the positions stay fixed: 0 is the trek's tooltip, 1 the
        // cart's and 2 the citizen's, added below.
        m_trekTooltips.push_back(tip);
    }
    m_trekTooltips.emplace_back(GuiTooltipp::create(at("tt_citizen.mctext").c_str(), this));

    // 7. The buttons' descriptions, the icons with a fixed one and the network icon.
    for (const auto& [button, tip] : tips) {
        GuiTooltipp::attach(tip, button, this, kSlowTip);
    }
    GuiTooltipp::attach(kMediterraneanTip, m_mediterranean.get(), this, kSlowTip);
    for (const IconEntry& icon : kIcons) {
        createTooltipElement(at(icon.path).c_str(), this, icon.tooltip, GuiTooltipp::kFieldText, 0,
                             ControlParts::freshElementId());
    }
    // Starts with the offline text and is kept in a member, unlike the icons above. It has to
    // exist before updateNetworkStatus runs in the next step.
    m_networkIcon = createTooltipElement(at("board_r.icon_con").c_str(), this, kTipOffline, GuiTooltipp::kFieldText, 0,
                                         ControlParts::freshElementId());

    // 8.
    updateNetworkStatus();

    // 9. The board texts, the name inputs and the task texts.
    for (const char* relative : kBoardTexts) {
        makeText(relative, true);
    }
    m_nameInputs.clear();
    for (const char* relative : kNameInputs) {
        Core::RefPtr<GuiTextInput> input(createTextInput(at(relative).c_str(), ControlParts::freshElementId()));
        m_nameInputs.push_back(input);
        m_required.emplace_back(input.get());
        // A missing input is already in both lists as null and is caught by step 15; only a real
        // field can take the limits.
        if (input) {
            input->storeSize();
            input->setMaxChars(kNameLength);
            input->setRestrict(kNameRestrict);
            input->setSelectionMode(GuiTextInput::kSelectAll);
        }
    }
    // These land behind the nine board texts: m_texts[9] and m_texts[10] are the task texts, and
    // the activation text made next is m_texts[11].
    for (const char* relative : kTaskTexts) {
        Core::RefPtr<GuiTextFieldUtility> task(createTextFieldUtility(at(relative).c_str(), 2, 1));
        m_texts.emplace_back(task.get());
        m_required.emplace_back(task.get());
    }
    if (GuiTextField* activate = makeText("scroll_r.elemente.route.details.text_activate", true)) {
        activate->setTextFormatted(Core::fromTextId("ID_GUI_ACTIVATE_ROUTE").view(), kAlignLeft, kBlack, false);
    }

    // 10. The towns' minimap buttons; a missing clip leaves its button unbound.
    m_townButtons.clear();
    // The loop runs through all kMarkers towns and skips none, so the position in m_townButtons
    // equals i, which is also the button's user value and its tooltip id.
    for (std::int32_t i = 0; i < kMarkers; ++i) {
        formatPath(m_path, "%sboard_r.towns.button_stadt_%ld", kRoot, static_cast<long>(i));
        Core::RefPtr<GuiMouseControlButton> button(makeMouseButton(m_path, i, true, kButtonMask));
        // makeMouseButton has just put this button at the end of m_elements. It is taken out again
        // so that step 24 connects it through m_townButtons to onTownButtonMessage and not also to
        // onElementMessage. The local reference taken above keeps the button alive.
        m_elements.pop_back();
        button->setVariableBool("button_set.hideout._visible", false);
        button->setVariableBool("button_set.village._visible", false);
        GuiTooltipp::attach(i, button.get(), this, kTownTip);
        m_townButtons.push_back(button);
    }

    // 11. The hideouts' and villages' minimap buttons, up to the first missing clip.
    const auto mapButtons = [&](const char* format, std::vector<Core::RefPtr<GuiMouseControlButton>>& list,
                                std::int32_t tooltipKind, bool hideout) {
        list.clear();
        for (std::int32_t i = 0; i < kMarkers; ++i) {
            formatPath(m_path, format, kRoot, static_cast<long>(i));
            // Unlike the town list, this one can be shorter than kMarkers. As it ends at the first
            // gap, a button's position still equals its clip number.
            if (!hasClip(m_path)) {
                break;
            }
            Core::RefPtr<GuiMouseControlButton> button(makeMouseButton(m_path, i, true, kButtonMask));
            m_elements.pop_back();
            GuiTooltipp::attach(0, button.get(), this, tooltipKind);
            // The button clip holds the parts of every kind of place. The three town parts are
            // switched off, then exactly one of the hideout and village parts is switched on, and
            // the button itself starts hidden.
            for (const char* child : {"button_set.icon._visible", "button_set.bg._visible", "button_set.kontor._visible"}) {
                button->setVariableBool(child, false);
            }
            button->setVariableBool("button_set.hideout._visible", hideout);
            button->setVariableBool("button_set.village._visible", !hideout);
            button->setShown(false);
            list.push_back(button);
        }
    };
    mapButtons("%sboard_r.hideouts.button_%ld", m_hideoutButtons, GuiTooltipp::kHideout, true);
    mapButtons("%sboard_r.villages.button_%ld", m_villageButtons, GuiTooltipp::kSite, false);

    // 12. The hideout and village markers' tooltips.
    for (const auto& marker : m_hideoutMarkers) {
        GuiTooltipp::attach(0, marker.get(), this, GuiTooltipp::kHideout);
    }
    for (const auto& marker : m_villageMarkers) {
        GuiTooltipp::attach(0, marker.get(), this, GuiTooltipp::kSite);
    }

    // 13.
    updateTownMarkers();
    // This block needs the marker and minimap button lists filled by steps 5, 10 and 11. It stands
    // before the check in step 15, so it also runs when a required clip is missing.
    scaleTownMarkers();
    updateHideoutMarkers();
    updateVillageMarkers();
    updateLayout();

    // 14. The lists, the video and its subtitles.
    m_shipList = createList(at("scroll_r.elemente.schiffsliste").c_str(), ControlParts::freshElementId(),
                            &ShipListElement::create, 3, 2, kShipListFlags);
    // The factory ignores its middle argument and makes plain rows; the hint list below does the
    // same with HintListElement.
    m_goodsList = createList(
        at("scroll_r.elemente.warenliste").c_str(), ControlParts::freshElementId(),
        [](const char* path, std::int32_t, std::int32_t id) -> GuiListElement* { return new GuiListElement(path, id); },
        4, 4, kGoodsListFlags);
    m_hintList = createList(
        at("dovar.group_elemente").c_str(), ControlParts::freshElementId(),
        [](const char* path, std::int32_t, std::int32_t id) -> GuiListElement* { return new HintListElement(path, id); },
        5, 1, kHintListFlags);
    m_video = createVideo(at("dovar.group_video.video").c_str(), ControlParts::freshElementId());
    m_subtitle = createTextField(at("dovar.group_video.text_untertitel").c_str());
    if (m_subtitle) {
        m_subtitle->setTextFormatted(u"", kAlignLeft, kWhite, false);
    }
    // The helper works on the video element, so it is made only when there is one; releaseClip
    // drops it before the base class releases the clip.
    if (m_video) {
        m_subtitles = Core::makeRef<SubtitleHelper>(m_video.get());
    }
    for (GuiFocusElement* element : {static_cast<GuiFocusElement*>(m_shipList.get()),
                                     static_cast<GuiFocusElement*>(m_goodsList.get()),
                                     static_cast<GuiFocusElement*>(m_hintList.get()),
                                     static_cast<GuiFocusElement*>(m_video.get())}) {
        m_required.emplace_back(element);
    }

    // 15. Every required element must be there.
    const bool complete =
        std::all_of(m_required.begin(), m_required.end(), [](const auto& element) { return bound(element.get()); }) &&
        hasClip(m_emblem->getPath()) && hasClip(m_xpBar->getPath()) && hasClip(m_minimap->getPath()) &&
        hasClip(m_mediterranean->getPath());
    // bound() suits elements already registered with the movie. The emblem, the experience bar,
    // the minimap and the Mediterranean entrance are registered only in step 17, so for them the
    // check asks just whether the clip exists. From here on the entries of m_required are known to
    // be non-null, and the code below uses lists, inputs and board texts without testing them.
    if (!complete) {
        return false;
    }

    // 16.
    for (std::size_t text : {kTitle, kGold, kRank, kDate, kSpeed}) {
        // The names index m_texts, so this relies on the order of step 9. The other four board
        // texts do not get the preset.
        applyTextShadowPreset(m_texts[text].get(), 1);
    }
    applyTextShadowPreset(m_subtitle.get(), 1);

    // 17. The elements bound last.
    own->addElementByPath(m_emblem->getPath(), m_emblem.get(), true, kButtonMask);
    GuiTooltipp::attach(kEmblemTip, m_emblem.get(), this, kSlowTip);
    own->addElementByPath(m_xpBar->getPath(), m_xpBar.get(), true, kButtonMask);
    // Read once and handed to both mouse controls as their last position; 0 is the fallback if the
    // movie gives no number.
    const double mouseX = getMovieNumber("_level0._xmouse", 0.0);
    const double mouseY = getMovieNumber("_level0._ymouse", 0.0);
    own->addElementByPath(m_minimap->getPath(), m_minimap.get(), true, kMinimapMask);
    m_minimap->setLastPosition(mouseX, mouseY);
    m_routeStartY = getVariableNumber("scroll_r.elemente.route.route_new._y", 0.0);
    own->addElementByPath(m_mediterranean->getPath(), m_mediterranean.get(), true, kMediterraneanMask);
    m_mediterranean->setLastPosition(mouseX, mouseY);

    // 18. The scrolls and the reload indicators start hidden.
    for (const char* member : {"scroll_t._visible", "scroll_r.elemente._visible", "scroll_r._visible"}) {
        setVariableBool(member, false);
    }
    hideTabs();
    for (std::int32_t n = 1; n <= kReloadSlots; ++n) {
        // No kRoot here, unlike the paths given to createButton in step 4: the screen's own
        // setters are used with names below the HUD's root.
        formatPath(m_path, "reloads.reload%d._visible", static_cast<int>(n));
        setVariableBool(m_path, false);
        formatPath(m_path, "reloads.reload%d.flash._visible", static_cast<int>(n));
        setVariableBool(m_path, false);
    }

    // 19.
    refreshAll();
    // Played after refreshAll, so the values are filled in before the opening animation starts.
    gotoAndPlay("open");
    resetVideoGroup();

    // 20. The control bindings.
    for (const KeyBinding& binding : keyBindings()) {
        const std::string path = at(binding.path);
        mapKeyDown(static_cast<std::int32_t>(binding.control), path.c_str());
        // The key is mapped to the clip's path in any case; the action event is added only when
        // the element is found. So 0x528001F7 ends at board_r.button_liste, not at
        // keyset.button_f1.
        if (GuiFocusElement* target = elementAt(binding.path)) {
            target->addEventName(static_cast<std::int32_t>(binding.control), GuiFocusElement::kActionName);
        }
    }

    // 21. The scroll thumbs' track lengths.
    m_shipList->setTrackLength(kShipListTrack);
    m_goodsList->setTrackLength(kGoodsListTrack);

    // 22.
    m_boardButtons = std::move(board);

    // 23.
    own->setScreen(this);

    // 24. The handlers.
    for (const auto& element : m_elements) {
        const bool legendOnly = std::any_of(std::begin(kLegend), std::end(kLegend), [&](const LegendEntry& entry) {
            return (entry.control == 0x528001F7 || entry.control == 0x866D6537) && at(entry.path) == element->getPath();
        });
        // Leaves out keyset.button_f1 and keyset.button_f5, whose controls step 20 gave to board
        // buttons. The other elements share onElementMessage for their press, so a new entry in
        // kButtons is connected without any change here.
        if (element && !legendOnly) {
            m_connections.push_back(own->queue().connect(GuiMessage::messageId(element->elementId(), GuiMessage::kPressed),
                                                         this, &GuiHud::onElementMessage));
        }
    }
    for (const auto* list : {&m_townButtons, &m_hideoutButtons, &m_villageButtons}) {
        for (const auto& button : *list) {
            // Town, hideout and village buttons share one handler, each for the press and for the
            // right button's release. They are connected here because steps 10 and 11 took them
            // out of m_elements.
            for (std::int32_t kind : {GuiMessage::kPressed, GuiMessage::kRightButtonUp}) {
                m_connections.push_back(own->queue().connect(GuiMessage::messageId(button->elementId(), kind), this,
                                                             &GuiHud::onTownButtonMessage));
            }
        }
    }
    // The minimap's clicks; its drag arrives through the screen's pointer moves.
    for (std::int32_t kind : {GuiMessage::kLeftButtonDown, GuiMessage::kRightButtonUp}) {
        m_connections.push_back(own->queue().connect(GuiMessage::messageId(m_minimap->elementId(), kind), this,
                                                     &GuiHud::onMinimapMessage));
    }
    // The other element handlers: the Mediterranean entrance's right release, the reload
    // buttons' presses and focus, the ship list's selection and its rows' name and cannon
    // buttons, the hint rows and the add-on video's reports.
    const auto onElement = [&](const GuiFocusElement* element, std::initializer_list<std::int32_t> kinds) {
        // Null is accepted, so the row buttons below can be passed without a test.
        if (element != nullptr) {
            for (std::int32_t kind : kinds) {
                m_connections.push_back(own->queue().connect(GuiMessage::messageId(element->elementId(), kind), this,
                                                             &GuiHud::onElementMessage));
            }
        }
    };
    onElement(m_mediterranean.get(), {GuiMessage::kRightButtonUp});
    for (const auto& button : m_reloadButtons) {
        onElement(button.get(), {GuiMessage::kPressed, GuiMessage::kFocus, GuiMessage::kUnfocus});
    }
    onElement(m_shipList.get(), {GuiMessage::kChanged});
    // Connected per visible cell, not per ship: the number of connections depends on the list's
    // cells and not on how many ships it holds. A cell whose element is no ShipListElement is
    // passed over.
    for (std::int32_t i = 0; i < m_shipList->visibleCells(); ++i) {
        if (const auto* row = guiCast<ShipListElement>(m_shipList->rowElement(i))) {
            onElement(row->maskButton(), {GuiMessage::kPressed});
            onElement(row->levelButton(), {GuiMessage::kPressed});
        }
    }
    for (std::int32_t i = 0; i < m_hintList->visibleCells(); ++i) {
        onElement(m_hintList->rowElement(i), {GuiMessage::kPressed});
    }
    onElement(m_video.get(), {GuiVideo::kPlayStarted, GuiVideo::kPlayStopped, GuiVideo::kStreamError});
    // The name inputs, the experience bar's tooltip and the pointer entering the HUD's movie.
    for (const auto& input : m_nameInputs) {
        // Five kinds for each of the three inputs, all to one handler. The inputs are used without
        // a null test because they passed the check in step 15.
        for (std::int32_t kind : {GuiMessage::kInputActivated, GuiMessage::kInputConfirmed,
                                  GuiMessage::kInputDeactivated, GuiMessage::kInputCancelled, GuiMessage::kFocus}) {
            m_connections.push_back(
                own->queue().connect(GuiMessage::messageId(input->elementId(), kind), this, &GuiHud::onNameInputMessage));
        }
    }
    for (std::int32_t kind : {GuiMessage::kFocus, GuiMessage::kUnfocus}) {
        m_connections.push_back(
            own->queue().connect(GuiMessage::messageId(m_xpBar->elementId(), kind), this, &GuiHud::onXpBarMessage));
    }
    m_connections.push_back(own->queue().connect(GuiMovieBase::kActivatedMessage, this, &GuiHud::onPointerEntered));
    // End of the name inputs' block.
    for (const auto& marker : m_townMarkers) {
        m_connections.push_back(own->queue().connect(GuiMessage::messageId(marker->elementId(), GuiMessage::kFocus),
                                                     this, &GuiHud::onTownMarkerFocus));
        m_connections.push_back(own->queue().connect(GuiMessage::messageId(marker->elementId(), GuiMessage::kUnfocus),
                                                     this, &GuiHud::onTownMarkerUnfocus));
        // A marker may have no town button. Where there is one, it goes to the same handler as the
        // minimap's town buttons, so a click on either place is treated alike up to there.
        if (GuiMouseControlButton* town = marker->townButton()) {
            for (std::int32_t kind : {GuiMessage::kPressed, GuiMessage::kRightButtonUp}) {
                m_connections.push_back(own->queue().connect(GuiMessage::messageId(town->elementId(), kind), this,
                                                             &GuiHud::onTownButtonMessage));
            }
        }
    }
    m_connections.push_back(own->queue().connect(GuiAniMessage::kId, this, &GuiHud::onAnimationEnd));
    // A signal reaches onGuiSignal only if it is listed in kSignals; handling a new one there also
    // needs an entry in that table.
    for (Client::GuiSignalId signal : kSignals) {
        connect(Client::GuiSignal::messageId(signal), &GuiHud::onGuiSignal);
    }
    // This queue is optional: without it the HUD still starts, but gets no flotsam, sea battle or
    // trek battle updates through it. Its connections have a list of their own, which the
    // destructor and releaseClip empty before the others.
    if (m_context.queue != nullptr) {
        Core::MessageQueue& queue = *m_context.queue;
        m_datasetConnections.push_back(queue.connect(Client::MessageFlotsamUpdate::kId, this, &GuiHud::onDatasetUpdate));
        m_datasetConnections.push_back(queue.connect(Client::MessageSeaBattleUpdate::kId, this, &GuiHud::onDatasetUpdate));
        m_datasetConnections.push_back(queue.connect(Client::MessageTrekBattleUpdate::kId, this, &GuiHud::onDatasetUpdate));
    }

    // 25. A queued add-on video may start now.
    m_context.video.activate();
    return true;
}

// The order matters: the connections go first, so that no handler is called while the parts are
// let go, then the groups and the subtitles, and the base class comes last because it releases the
// clip the elements stand on. m_elements, the texts and the markers keep their entries here; the
// next init clears them.
void GuiHud::releaseClip()
{
    m_datasetConnections.clear();
    m_connections.clear();
    m_flotsamGroup.clear();
    m_battleGroup.clear();
    m_battleIconGroup.clear();
    m_boardButtons.clear();
    m_subtitles.reset();
    // Both tooltips are reached through static calls and are not members of the HUD, so one still
    // open for a HUD element has to be hidden here.
    GuiTooltipp::hide(GuiTooltipp::mouseTooltip(), -1);
    GuiTooltipp::hide(GuiTooltipp::infoTooltip(), -1);
    // The counterpart of activate at the end of init. The proxy is switched off first, so it is
    // already inactive when the current video ends.
    m_context.video.setActive(false);
    m_context.video.endCurrent();
    GuiScreen::releaseClip();
}

} // namespace NGFxGUI
