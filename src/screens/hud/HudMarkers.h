#pragma once
// The markers the main HUD shows over the 3-D sea map and on its minimap: one per town (its
// icon, name, counts, rare good, event and the trade and info buttons that fade in while it
// holds the focus), per pirate hideout, village, piece of flotsam and running battle, and the
// current town's coat of arms on the top scroll. The flotsam and battle markers are placed by
// marker groups that keep each element on the record with the same id from one update to the
// next. Main thread only.

#include "client/Ui/UiProxyConvoy.h"
#include "core/Messaging/Delegate.h"
#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "database/GameNumbers.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/GuiFocusElement.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Client {
class StateMgr;
class UiProxyTownInfo;
class UiProxyTownList;
class UiProxyTrade;
} // namespace Client

namespace NGFxGUI {

class GuiMovieBase;

// What the markers are given by their screen: the proxies their buttons read and ask, and the
// state manager (null without a client) that selects a town's convoys and treks and knows the
// local player's office icon.
struct MarkerContext {
    Client::UiProxyConvoy& convoy;
    Client::UiProxyTownInfo& townInfo;
    Client::UiProxyTownList& townList;
    Client::UiProxyTrade& trade;
    Client::StateMgr* states = nullptr;
};

// The frame labels the markers stop their icons at.
namespace MarkerLabels {

inline constexpr std::array<const char*, 40> kTownKeys = {
    "edinborough", "scarborough", "boston",  "london",      "bruegge",   "haarlem",   "groningen", "koeln",
    "bremen",      "hamburg",     "luebeck", "rostock",     "ripen",     "flensburg", "aalborg",   "naevsted",
    "bergen",      "stavanger",   "oslo",    "stockholm",   "goeteborg", "malmoe",    "alhus",     "visby",
    "stettin",     "danzig",      "thorn",   "koenigsberg", "riga",      "reval",     "helsinki",  "novgorod",
    "nimwegen",    "minden",      "berlin",  "erfurt",      "posen",     "warschau",  "breslau",   "kaunas"};
inline constexpr std::array<const char*, Database::kGoodCount> kGoods = {
    "holz", "ziegel", "getreide", "hanf",     "wolle", "metalle", "honig", "salz",    "mwaren", "met",
    "tuch", "bier",   "fisch",    "kleidung", "kaese", "pech",    "felle", "fleisch", "wein",   "gewuerze"};
// Indexes 0 and 6 both show the open sea.
inline constexpr std::array<const char*, 12> kTownEvents = {
    "sea", "siege", "pest", "frozen", "hunger", "rats", "sea", "frost", "draught", "storm", "fire", "harbourfee"};

// The label of the index, none outside the table.
template <std::size_t N>
constexpr const char* labelOf(const std::array<const char*, N>& table, std::int32_t index)
{
    return index >= 0 && static_cast<std::size_t>(index) < N ? table[static_cast<std::size_t>(index)] : nullptr;
}

} // namespace MarkerLabels

// The marker of one town over the 3-D view ("_level0.hud.towns.stadt_NN"). Its user value is
// the marker's list index; the town index becomes the user value of its buttons.
class TownInfoButton : public GuiFocusElement {
    NGFXGUI_TYPE(TownInfoButton, GuiFocusElement)

public:
    static constexpr const char* kPathFormat = "_level0.hud.towns.stadt_%02d";
    static constexpr std::int32_t kNoWare = static_cast<std::int32_t>(Database::kNoGood);
    static constexpr std::int32_t kEventCount = 12;
    static constexpr std::uint32_t kTextColour = 0xFFFFFF;
    static constexpr std::uint32_t kCoatOfArmsNameColour = 0x000000;
    static constexpr std::uint32_t kPlainNameColour = 0x444444;
    static constexpr std::uint32_t kTextShadowPreset = 1;
    // The trade state of a town in which the selected convoy or cart train can trade.
    static constexpr std::int32_t kTradePossible = 2;
    // The notification a button-2 release over the town icon posts: (element id << 16) + this.
    static constexpr std::uint32_t kNotificationType = 0x2201;

    TownInfoButton(const char* path, std::int32_t userValue, std::int32_t elementId, const MarkerContext& context);
    ~TownInfoButton() override;

    // Binds the clip, its ten children and their actions, hides and clears the parts that fade
    // in with the focus and redraws every part.
    void bindClip() override;
    // Button 2 over the town icon posts the marker's notification; handled in every case.
    bool onMouseUp(std::int32_t button, double x, double y) override;

    using GuiFocusElement::update;
    // One town marker record: each changed value is stored and only its part redrawn; the name
    // is written and the trade button re-checked on every call.
    void update(std::int32_t townIndex, std::int32_t iconFrame, const std::string& townName, std::int32_t shipCount,
                std::int32_t trekCount, std::int32_t wareIndex, std::int32_t eventIndex, bool coatOfArms, bool office);
    // Redraws every part from the stored values.
    void refreshAll();
    // Shows the trade button exactly when the selected convoy or cart train can trade there.
    void updateTradeButton();

    // The parts' redraws.
    void setTownIndex();
    void showTownIcon(bool hovered);
    void setName();
    void showCounts();
    void showWareIcon();
    void showEventIcon();
    void showCoatOfArms();
    void showOffice();

    bool coatOfArms() const { return m_coatOfArms; }
    bool office() const { return m_office; }
    const std::string& townName() const { return m_townName; }
    std::int32_t townIndex() const { return m_townIndex; }
    std::int32_t shipCount() const { return m_shipCount; }
    std::int32_t trekCount() const { return m_trekCount; }
    std::int32_t eventIndex() const { return m_eventIndex; }
    std::int32_t iconFrame() const { return m_iconFrame; }
    std::int32_t wareIndex() const { return m_wareIndex; }

    // The children; none while unbound or when the movie lacks the clip.
    GuiTextField* shipCountText() const { return m_shipCountText.get(); }
    GuiTextField* trekCountText() const { return m_trekCountText.get(); }
    GuiTextField* nameText() const { return m_nameText.get(); }
    GuiMouseControlButton* wareIcon() const { return m_wareIcon.get(); }
    GuiMouseControlButton* eventIcon() const { return m_eventIcon.get(); }
    // The HUD connects its own handlers to this button's press (2) and right release (22).
    GuiMouseControlButton* townButton() const { return m_townButton.get(); }
    GuiButton* tradeButton() const { return m_tradeButton.get(); }
    GuiButton* infoButton() const { return m_infoButton.get(); }
    GuiButton* shipIcon() const { return m_shipIcon.get(); }
    GuiButton* trekIcon() const { return m_trekIcon.get(); }

private:
    template <class Child>
    Core::RefPtr<Child> bindChild(const char* name);
    void onIconFocus(const Core::Message& message);
    void onIconUnfocus(const Core::Message& message);
    void onIconClick(const Core::Message& message);
    void onTownButtonFocus(const Core::Message& message);
    void onTownButtonUnfocus(const Core::Message& message);
    void onInfoPressed(const Core::Message& message);
    void onTradePressed(const Core::Message& message);
    void onPartFocus(const Core::Message& message);
    void onPartUnfocus(const Core::Message& message);
    void onShipIconPressed(const Core::Message& message);
    void onTrekIconPressed(const Core::Message& message);

    MarkerContext m_context;
    bool m_coatOfArms = false;
    bool m_office = false;
    std::string m_townName;
    std::int32_t m_townIndex = -1;
    std::int32_t m_shipCount = -1;
    std::int32_t m_trekCount = -1;
    std::int32_t m_eventIndex = 0;
    std::int32_t m_iconFrame = 0;
    std::int32_t m_wareIndex = kNoWare;
    Core::RefPtr<GuiTextField> m_shipCountText;
    Core::RefPtr<GuiTextField> m_trekCountText;
    Core::RefPtr<GuiTextField> m_nameText;
    Core::RefPtr<GuiMouseControlButton> m_wareIcon;
    Core::RefPtr<GuiMouseControlButton> m_eventIcon;
    Core::RefPtr<GuiMouseControlButton> m_townButton;
    Core::RefPtr<GuiButton> m_tradeButton;
    Core::RefPtr<GuiButton> m_infoButton;
    Core::RefPtr<GuiButton> m_shipIcon;
    Core::RefPtr<GuiButton> m_trekIcon;
};
static_assert(TownInfoButton::kTypeId == 0x85F30CABu);

// The current town's coat of arms on the top scroll; it keeps the identity of a plain button.
class TownEmblemButton : public GuiButton {
public:
    static constexpr const char* kPath = "_level0.hud.scroll_t.elemente.button_li";
    static constexpr std::int32_t kNoTown = 255;

    using GuiButton::GuiButton;
    ~TownEmblemButton() override;

    void onFocus() override;
    void onUnfocus() override;

    void showNormal();
    void showOver();
    void showDisabled();

    std::int32_t townNumber() const { return m_townNumber; }
    void setTownNumber(std::int32_t number) { m_townNumber = number; }

private:
    // Shows one of the three icons, stopped at the town's key.
    void showIcon(const char* shown);

    std::int32_t m_townNumber = kNoTown;
};

// What the hideout, village, flotsam and battle markers share: the over and normal icon below
// "button_set", the marker's id (also its tooltip id) and its right-button action.
class MapMarkerButton : public GuiMouseControlButton {
public:
    MapMarkerButton(const char* path, std::int32_t userValue, std::int32_t elementId, const MarkerContext& context,
                    const char* overIcon, const char* normalIcon, std::int32_t state = 0);
    ~MapMarkerButton() override;

    // Shown and enabled, the icons made and hidden, the right release connected, the tooltip
    // id set and the icons redrawn.
    void bindClip() override;
    void onStateChanged() override { updateIcons(); }
    // Redraws the two icons from the hovered flag and the marker's values.
    virtual void updateIcons() = 0;

    std::int32_t id() const { return m_id; }
    // The id and the tooltip id.
    void setId(std::int32_t id);
    // The marker's state, which its icons show.
    std::int32_t state() const { return m_state; }
    // Stores the state and redraws the icons.
    void setState(std::int32_t state);

    GuiFocusElement* overIcon() const { return m_overIcon.get(); }
    GuiFocusElement* normalIcon() const { return m_normalIcon.get(); }

protected:
    // The marker's right-button action on its id.
    virtual void act() = 0;
    const MarkerContext& context() const { return m_context; }
    // Shows the normal icon when not hovered and the over icon when hovered, both only when
    // shown is set.
    void showIcons(bool shown);
    // Both icons stopped at the frame, or at the label.
    void stopIcons(std::int32_t frame);
    void stopIcons(const char* label);

private:
    Core::RefPtr<GuiFocusElement> makeIcon(const char* name);
    void onRightRelease(const Core::Message& message);

    MarkerContext m_context;
    const char* m_overName;
    const char* m_normalName;
    std::int32_t m_id = -1;
    std::int32_t m_state;
    Core::RefPtr<GuiFocusElement> m_overIcon;
    Core::RefPtr<GuiFocusElement> m_normalIcon;
};

class HideoutButton : public MapMarkerButton {
    NGFXGUI_TYPE(HideoutButton, GuiMouseControlButton)

public:
    static constexpr const char* kPathFormat = "_level0.hud.towns.button_versteck_%02d";
    // The state whose icon shows the second frame.
    static constexpr std::int32_t kSecondFrameState = 6;

    HideoutButton(const char* path, std::int32_t userValue, std::int32_t elementId, const MarkerContext& context);
    ~HideoutButton() override;

    void updateIcons() override;

protected:
    void act() override;
};
static_assert(HideoutButton::kTypeId == 0x79E75542u);

class VillageButton : public MapMarkerButton {
    NGFXGUI_TYPE(VillageButton, GuiMouseControlButton)

public:
    static constexpr const char* kPathFormat = "_level0.hud.towns.button_dorf_%02d";
    // The only state that shows an icon.
    static constexpr std::int32_t kShownState = 7;

    VillageButton(const char* path, std::int32_t userValue, std::int32_t elementId, const MarkerContext& context);
    ~VillageButton() override;

    void updateIcons() override;

protected:
    void act() override;
};
static_assert(VillageButton::kTypeId == 0x46254F19u);

class FlotsamButton : public MapMarkerButton {
    NGFXGUI_TYPE(FlotsamButton, GuiMouseControlButton)

public:
    static constexpr const char* kPathFormat = "_level0.hud.towns.button_flotsam_%02d";

    FlotsamButton(const char* path, std::int32_t userValue, std::int32_t elementId, const MarkerContext& context);
    ~FlotsamButton() override;

    // State 0 hidden, else the icons' frame.
    void updateIcons() override;
    // The record's id and, from its kind, the state.
    void update(const Client::UiFlotsamPositionInfo& record);
    using GuiFocusElement::update;
    // The icon state of a flotsam kind: 2 → 1, 3 → 3, 0, 1 and 4 → 2, above 4 → 0.
    static std::int32_t stateOfKind(std::uint8_t kind);

protected:
    void act() override;
};
static_assert(FlotsamButton::kTypeId == 0xB0AC14D9u);

class SeabattleButton : public MapMarkerButton {
    NGFXGUI_TYPE(SeabattleButton, GuiMouseControlButton)

public:
    static constexpr const char* kPathFormat = "_level0.hud.towns.button_seabattle_%02d";
    static constexpr const char* kTrekLabel = "treck";
    static constexpr const char* kConvoyLabel = "convoy";

    SeabattleButton(const char* path, std::int32_t userValue, std::int32_t elementId, const MarkerContext& context);
    ~SeabattleButton() override;

    void updateIcons() override;
    // The record's id, then both icons stopped at "treck" or "convoy".
    void update(const Client::UiSeabattlePositionInfo& record);
    using GuiFocusElement::update;

protected:
    void act() override;
};
static_assert(SeabattleButton::kTypeId == 0x4650BD79u);

// How many markers of a kind the HUD makes at most.
inline constexpr std::int32_t kMaxMarkers = 42;
// The sound of a marker's click.
inline constexpr const char* kMarkerClickSound = "vl/gui/menu/buttonPress";

// The HUD's markers, created for "towns.stadt_NN" and the four marker kinds, from 0 up to the
// first missing clip and at most 42, each given the context; each registered with the movie
// (which binds it) and appended. Nothing without a movie.
void createTownMarkers(std::vector<Core::RefPtr<TownInfoButton>>& list, GuiMovieBase* movie,
                       const MarkerContext& context);
void createMarkerButtons(std::vector<Core::RefPtr<HideoutButton>>& list, GuiMovieBase* movie,
                         const MarkerContext& context);
void createMarkerButtons(std::vector<Core::RefPtr<VillageButton>>& list, GuiMovieBase* movie,
                         const MarkerContext& context);
void createMarkerButtons(std::vector<Core::RefPtr<FlotsamButton>>& list, GuiMovieBase* movie,
                         const MarkerContext& context);
void createMarkerButtons(std::vector<Core::RefPtr<SeabattleButton>>& list, GuiMovieBase* movie,
                         const MarkerContext& context);

// Makes sure every element of the list is registered with the movie under the key of its path
// (one already registered there stays as it is); the second form also gives each the movie's
// mouse handler with the standard mask.
void registerMarkers(GuiMovieBase* movie, const std::vector<Core::RefPtr<TownInfoButton>>& list);
void registerMarkers(GuiMovieBase* movie, const std::vector<GuiFocusElement*>& list);
template <class Element>
void registerMarkers(GuiMovieBase* movie, const std::vector<Core::RefPtr<Element>>& list)
{
    std::vector<GuiFocusElement*> elements;
    elements.reserve(list.size());
    for (const auto& element : list) {
        elements.push_back(element.get());
    }
    registerMarkers(movie, elements);
}

// The minimap's size in movie units.
inline constexpr double kMinimapWidth = 246.0;
inline constexpr double kMinimapHeight = 184.0;

// The records' positions as the groups read them.
struct MarkerPosition {
    std::int32_t id = 0;
    float screenX = 0.0f; // -1..1, y upwards
    float screenY = 0.0f;
    float minimapX = 0.0f; // 0..1 of the minimap
    float minimapY = 0.0f;
};
MarkerPosition markerPosition(const Client::UiFlotsamPositionInfo& record);
MarkerPosition markerPosition(const Client::UiSeabattlePositionInfo& record);

// Places the flotsam or battle markers of the convoy proxy's position records. Element is
// FlotsamButton or SeabattleButton (placed over the 3-D view, their update runs with each
// record) or SeabattleMinimapIcon (placed on the minimap; it needs id() and setId(), which sets
// the id and the tooltip id).
template <class Record, class Element>
class MarkerGroup {
public:
    using Records = std::vector<Record>;
    using Elements = std::vector<Core::RefPtr<Element>>;

    MarkerGroup() : m_delegate(Core::makeRef<Core::Delegate<Records&>>()) {}
    ~MarkerGroup() { clear(); }
    MarkerGroup(const MarkerGroup&) = delete;
    MarkerGroup& operator=(const MarkerGroup&) = delete;

    // Connects the proxy's gatherer of the records, and the elements become the free list.
    void bind(Client::UiProxyConvoy& convoy, const Elements& elements)
    {
        m_connection = m_delegate->connect(&convoy, gatherer());
        m_free = elements;
        m_minimap = !kRuns;
    }
    // Gathers the records; every placed element keeps its record or goes back hidden to the
    // free list, the remaining records take free elements from the first.
    void update();
    // Disconnects the gatherer and lets every element go.
    void clear()
    {
        m_connection.reset();
        m_placed.clear();
        m_free.clear();
    }

    const Elements& placed() const { return m_placed; }
    const Elements& free() const { return m_free; }
    bool minimap() const { return m_minimap; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    // The HUD's board size in movie units.
    void setSize(double width, double height)
    {
        m_width = width;
        m_height = height;
    }
    bool isBound() const { return static_cast<bool>(m_connection); }

private:
    // Markers over the 3-D view run their update with each record; the minimap icons take the
    // record's id.
    static constexpr bool kRuns = requires(Element& element, const Record& record) { element.update(record); };

    static auto gatherer()
    {
        if constexpr (std::is_same_v<Record, Client::UiFlotsamPositionInfo>) {
            return static_cast<void (Client::UiProxyConvoy::*)(Records&)>(&Client::UiProxyConvoy::flotsamPositions);
        } else {
            return static_cast<void (Client::UiProxyConvoy::*)(Records&)>(&Client::UiProxyConvoy::seaBattlePositions);
        }
    }
    void apply(Element& element, const Record& record);

    Elements m_placed;
    Elements m_free;
    bool m_minimap = false;
    double m_width = 0.0;
    double m_height = 0.0;
    Core::RefPtr<Core::Delegate<Records&>> m_delegate;
    Core::DelegateBase::ConnectionRef m_connection;
};

template <class Record, class Element>
void MarkerGroup<Record, Element>::update()
{
    Records records;
    m_delegate->invoke(records);
    for (std::size_t i = 0; i < m_placed.size();) {
        Element& element = *m_placed[i];
        bool matched = false;
        for (std::size_t r = 0; r < records.size();) {
            if (records[r].id == element.id()) {
                apply(element, records[r]);
                if (r + 1 < records.size()) {
                    records[r] = records.back();
                }
                records.pop_back();
                matched = true;
            } else {
                ++r;
            }
        }
        if (matched) {
            ++i;
            continue;
        }
        element.setShown(false);
        m_free.push_back(std::move(m_placed[i]));
        if (i + 1 < m_placed.size()) {
            m_placed[i] = std::move(m_placed.back());
        }
        m_placed.pop_back();
    }
    for (const Record& record : records) {
        if (m_free.empty()) {
            break;
        }
        Core::RefPtr<Element> taken = std::move(m_free.front());
        if (m_free.size() > 1) {
            m_free.front() = std::move(m_free.back());
        }
        m_free.pop_back();
        apply(*taken, record);
        taken->setShown(true);
        m_placed.push_back(std::move(taken));
    }
}

template <class Record, class Element>
void MarkerGroup<Record, Element>::apply(Element& element, const Record& record)
{
    const MarkerPosition at = markerPosition(record);
    if (!m_minimap) {
        // Cut towards zero as a double: a point far behind the camera stays a (huge) number.
        element.setElement("_x", std::trunc((at.screenX + 1.0) * m_width * 0.5));
        element.setElement("_y", std::trunc((at.screenY - 1.0) * m_height * -0.5));
    } else {
        element.setElement("_x", static_cast<double>(at.minimapX) * kMinimapWidth);
        element.setElement("_y", static_cast<double>(at.minimapY) * kMinimapHeight);
        element.restartIcon();
    }
    if constexpr (kRuns) {
        element.update(record);
    } else if (element.id() != record.id) {
        element.setId(record.id);
    }
}

} // namespace NGFxGUI
