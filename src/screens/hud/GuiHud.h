#pragma once
// The main HUD over the sea map and the town view (window 1): the left board with date, game
// speed and chronicle; the top scroll of the town view; the right board with gold, rank,
// experience, the fleet counts, the logbook, the network icon and the minimap with its town,
// hideout, village and battle buttons; the right scroll; the key legend; the town and event
// markers over the 3-D view; the reload indicators; the hint strip and the add-on video group.
// The screen binds every clip once, fills its boards when the handlers report a change and
// redraws only the minimap ships, the reload indicators and the network icon every frame.

#include "core/Messaging/Message.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/WideString.h"
#include "screens/hud/HudMarkers.h"
#include "screens/common/ScreenPlacement.h"
#include "screens/seabattle/SeabattleMinimapIcon.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/GuiScreen.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Client {
class GuiSignalDispatcher;
class ServerAccess;
class Simulation;
class StateMgr;
class UiMapFocus;
class UiProxyAutoTrade;
class UiProxyBuilding;
class UiProxyChronicle;
class UiProxyConstruction;
class UiProxyExpedition;
class UiProxyGame;
class UiProxyLogbookWindow;
class UiProxyMessages;
class UiProxyNet;
class UiProxyTower;
class UiProxyTownInfo;
class UiProxyTownList;
class UiProxyTrade;
class UiProxyTrekList;
class UiProxyVideo;
class ViewMgr;
struct UiMapMarker;
struct UiScreenFlags;
} // namespace Client

namespace NGFxGUI {

class GuiList;
class HintListItem;
class GuiTextField;
class GuiTextFieldUtility;
class GuiTextInput;
class GuiTooltipp;
class GuiVideo;
class SubtitleHelper;

class GuiHud : public GuiScreen {
    NGFXGUI_TYPE(GuiHud, GuiScreen)

public:
    static constexpr const char* kRoot = "_level0.hud.";
    // Up to this many towns, hideouts and villages have a minimap button and a 3-D marker.
    static constexpr std::int32_t kMarkers = 42;
    static constexpr std::int32_t kBattleIcons = 10;
    static constexpr std::int32_t kReloadSlots = 10;
    static constexpr std::int32_t kBuildingLabels = 15;
    // The minimap in movie units, and the town map behind it in town units.
    static constexpr double kMinimapWidth = 246.0;
    static constexpr double kMinimapHeight = 184.0;
    static constexpr double kTownMapWidth = 1026.0;
    static constexpr double kTownMapHeight = 768.0;
    static constexpr double kXpBarWidth = 242.0;
    static constexpr double kOffScreen = 200.0;
    // How far above the board's bottom the left board and the key legend stand.
    static constexpr double kLeftBoardRise = 100.0;
    static constexpr double kKeyLegendRise = 88.0;
    static constexpr std::uint32_t kBoardColour = 0xDFBF82;
    // Mouse handler masks of the GUI framework.
    static constexpr std::int32_t kButtonMask = 13;
    static constexpr std::int32_t kMinimapMask = 1;
    static constexpr std::int32_t kMediterraneanMask = 5;
    // List flags.
    static constexpr std::uint32_t kShipListFlags = 772;
    static constexpr std::uint32_t kGoodsListFlags = 516;
    static constexpr std::uint32_t kHintListFlags = 1024;
    static constexpr double kShipListTrack = 238.0;
    static constexpr double kGoodsListTrack = 274.0;
    // Tooltip data ids of the network icon.
    static constexpr std::int32_t kTipOffline = 141;
    static constexpr std::int32_t kTipOnline = 142;
    static constexpr std::int32_t kTipLocal = 143;
    static constexpr std::int32_t kTipReconnect = 144;
    // A town without a number on the emblem button.
    static constexpr std::int32_t kNoTown = 255;

    // The key legend and the other control bindings: control id, the element it presses.
    struct KeyBinding {
        std::uint32_t control;
        const char* path; // below kRoot
    };
    static const std::array<KeyBinding, 15>& keyBindings();

    using FlotsamGroup = MarkerGroup<Client::UiFlotsamPositionInfo, FlotsamButton>;
    using BattleGroup = MarkerGroup<Client::UiSeabattlePositionInfo, SeabattleButton>;
    using BattleIconGroup = MarkerGroup<Client::UiSeabattlePositionInfo, SeabattleMinimapIcon>;

    // What the HUD is given: the proxies its boards, scroll, markers and handlers read and ask,
    // the flag of a held Shift key, and the client's services it reads directly (each null where
    // the HUD is bound without a client): the local player and the window requests, the current
    // view, the rules and game speed, the connection state, the GUI signals it sends and the
    // client's queue the battle and flotsam updates arrive on.
    struct Context {
        Client::UiProxyAutoTrade& autoTrade;
        Client::UiProxyBuilding& building;
        Client::UiProxyChronicle& chronicle;
        Client::UiProxyConstruction& construction;
        Client::UiProxyConvoy& convoy;
        Client::UiProxyExpedition& expedition;
        Client::UiProxyGame& game;
        Client::UiProxyLogbookWindow& logbookWindow;
        Client::UiMapFocus& mapFocus;
        Client::UiProxyMessages& messages;
        Client::UiProxyNet& net;
        Client::UiProxyTower& tower;
        Client::UiProxyTownInfo& townInfo;
        Client::UiProxyTownList& townList;
        Client::UiProxyTrade& trade;
        Client::UiProxyTrekList& trekList;
        Client::UiProxyVideo& video;
        Client::UiScreenFlags& flags;
        Client::StateMgr* states = nullptr;
        Client::ViewMgr* views = nullptr;
        Client::Simulation* simulation = nullptr;
        Client::ServerAccess* server = nullptr;
        Client::GuiSignalDispatcher* signals = nullptr;
        Core::MessageQueue* queue = nullptr;
    };

    GuiHud(const char* path, const Context& context);
    ~GuiHud() override;

    bool bindElements() override { return init(); }
    // Binds every clip; false when a required one is missing (the viewport connection stays).
    bool init();
    void releaseClip() override;
    void onMouseMove(double x, double y, double button) override;
    void updateAnimations() override;

    // The boards, the minimap and the markers.
    void refreshAll();
    void updateDateTime();
    void updateTownInfo();
    void updatePlayerStatus();
    void updateShipCounts();
    void updateMinimapMode();
    void updateNetworkStatus();
    void updateLayout();
    void placeRightScroll();
    void updateTownMarkers();
    void updateHideoutMarkers();
    void updateVillageMarkers();
    void placeMarkers();
    void scaleTownMarkers();
    // The town markers' scale in percent at the view's zoom.
    static double markerScaleFor(double zoom);
    void drawMinimapFrame();

    // The town markers' focus: their info and trade buttons and their names fade in and out.
    void onTownMarkerFocus(const Core::Message& message);
    void onTownMarkerUnfocus(const Core::Message& message);
    void showTownMarkerName(std::int32_t marker, bool on);
    void showTownMarkerNames();
    void hideTownMarkers();

    // The right scroll, the reload indicators, the hints, the video group, the building labels
    // and the handlers of the elements and signals.
    void refreshSelection();
    void hideTabs();
    void resetVideoGroup();
    void updateBuildingLabels();
    void updateCitizenTooltip();
    void fadeReload(std::int32_t slot);
    void showReload(std::int32_t building);
    void placeReloads();
    void updateReload(std::int32_t slot);
    void onElementMessage(const Core::Message& message);
    void onMinimapMessage(const Core::Message& message);
    void onTownButtonMessage(const Core::Message& message);
    void onNameInputMessage(const Core::Message& message);
    void onGuiSignal(const Core::Message& message);
    void onDatasetUpdate(const Core::Message& message);
    void onAnimationEnd(const Core::Message& message);

    // The town view, the buttons' locks and the tween chain
    void onEnterTownView();
    void onLeaveTownView();
    // While the fleet list is open the left board's, top scroll's, options and key-legend
    // buttons stay enabled but cannot take the focus.
    void setFleetListLock();
    // Enables or disables every element of the list; disabled ones cannot take the focus.
    template <class Element>
    static void setListEnabled(const std::vector<Core::RefPtr<Element>>& list, bool on)
    {
        for (const auto& element : list) {
            if (element) {
                element->setEnabled(on, on, true);
            }
        }
    }
    // The next step of the HUD's animations at the end of tween id (key k).
    void continueTween(std::int32_t tween, std::int32_t key);

    // What the tests and the pixel test read.
    bool townView() const { return m_townView; }
    void setTownView(bool shown) { m_townView = shown; }
    double boardWidth() const { return m_boardWidth; }
    double boardHeight() const { return m_boardHeight; }
    double minimapX() const { return m_minimapX; }
    double minimapY() const { return m_minimapY; }
    std::int32_t networkTooltip() const;
    std::size_t ownConnections() const { return m_connections.size(); }
    // The bound element of the path below kRoot, none when the HUD made none.
    GuiFocusElement* elementAt(const char* relative) const;
    const std::vector<Core::RefPtr<GuiMouseControlButton>>& townButtons() const { return m_townButtons; }
    const std::vector<Core::RefPtr<GuiMouseControlButton>>& hideoutButtons() const { return m_hideoutButtons; }
    const std::vector<Core::RefPtr<GuiMouseControlButton>>& villageButtons() const { return m_villageButtons; }
    const std::vector<Core::RefPtr<GuiButton>>& boardButtons() const { return m_boardButtons; }
    std::int32_t townMarkerCount() const { return static_cast<std::int32_t>(m_townMarkers.size()); }
    const std::vector<Core::RefPtr<TownInfoButton>>& townMarkers() const { return m_townMarkers; }
    const std::vector<Core::RefPtr<HideoutButton>>& hideoutMarkers() const { return m_hideoutMarkers; }
    const std::vector<Core::RefPtr<VillageButton>>& villageMarkers() const { return m_villageMarkers; }
    const std::vector<Core::RefPtr<SeabattleMinimapIcon>>& battleIcons() const { return m_battleIcons; }
    FlotsamGroup& flotsamGroup() { return m_flotsamGroup; }
    BattleGroup& battleGroup() { return m_battleGroup; }
    TownEmblemButton* emblem() const { return m_emblem.get(); }
    double markerScale() const { return m_markerScale; }

    // Reloads, hints and the video group
    // A reload slot's states; tween ids of the three groups' chains.
    static constexpr std::int32_t kReloadFree = 0;
    static constexpr std::int32_t kReloadShown = 1;
    static constexpr std::int32_t kReloadHastened = 2;
    static constexpr std::int32_t kReloadRed = 3;
    static constexpr std::int32_t kReloadGreen = 4;
    static constexpr std::int32_t kHintSlidingIn = 3;
    static constexpr std::int32_t kHintSlidingOut = 4;
    static constexpr std::int32_t kHintSettled = 5;
    static constexpr std::int32_t kIconFadingIn = 0;
    static constexpr std::int32_t kIconHolding = 1;
    static constexpr std::int32_t kIconFadingOut = 2;
    static constexpr std::int32_t kIconSettled = 5;
    static constexpr std::int32_t kHasteTween = 15;
    static constexpr std::int32_t kFlashTween = 19;
    static constexpr std::int32_t kFlashOutTween = 20;
    static constexpr std::int32_t kReloadOutTween = 21;
    static constexpr std::int32_t kIconHoldTween = 26;
    static constexpr std::int32_t kIconOutTween = 27;
    static constexpr std::int32_t kIconInTween = 28;
    static constexpr std::int32_t kHintSlideTween = 29;
    static constexpr std::int32_t kVideoInTween = 30;
    static constexpr std::int32_t kVideoOutTween = 31;
    static constexpr double kHintInX = 44.0;
    static constexpr double kHintOutX = -212.0;
    static constexpr double kVideoUpY = -202.0;
    static constexpr double kHintStripY = 26.0;
    static constexpr double kHintStripDownY = 265.0;

    void hasteReload(std::int32_t building);
    // The gauge of the slot at the progress (0 finished, up to 1 the red phase, above 1 the green).
    void drawReloadProgress(std::int32_t slot, double progress);
    void setReloadColour(std::int32_t slot, std::int32_t state);
    std::int32_t reloadBuilding(std::int32_t slot) const
    {
        return m_reloads.at(static_cast<std::size_t>(slot)).building;
    }
    std::int32_t reloadState(std::int32_t slot) const { return m_reloads.at(static_cast<std::size_t>(slot)).state; }
    void addHint(std::int32_t id);
    void slideOutHint(std::int32_t id);
    void removeHint(std::int32_t id);
    void storeHintPositions();
    void restartHintAnimations();
    // Selects the hint's row and leaves the member path of its icon's alpha in the path buffer;
    // false when no row has the id.
    bool selectHintIcon(std::int32_t id);
    const HintListItem* hintItem(std::int32_t id) const;
    GuiList* hintList() const { return m_hintList.get(); }
    void playDovarVideo(std::int32_t id);
    void stopDovarVideo(std::int32_t id);
    void slideInVideoGroup(std::int32_t id);
    void slideOutVideoGroup(std::int32_t id);
    std::int32_t currentVideo() const { return m_addOnVideo; }
    // What the GUI-signal handler calls for the hint (72) and video (73) signals.
    void onHintSignal(std::int32_t argument, std::int32_t id);
    void onVideoSignal(std::int32_t argument, std::int32_t id);
    // What the end-of-tween dispatch calls: continues the reload, hint and video chains; false
    // for a tween id none of them knows.
    bool continueGroupTween(std::int32_t tween, std::int32_t key);

    // The right scroll's panel and the labels
    // The scroll's lower edge closed, collapsed (no tab page) and the mask's height closed.
    static constexpr double kScrollClosedY = 22.0;
    static constexpr double kScrollCollapsedY = 226.0;
    static constexpr double kMaskClosedHeight = 14.0;
    static constexpr double kMaskOffset = 8.0;
    // The tweens of the scroll: open 7 -> 8 -> 9, close 11 -> 12 -> 13, a slide 10.
    static constexpr std::int32_t kScrollFadeInTween = 7;
    static constexpr std::int32_t kScrollUnrollTween = 8;
    static constexpr std::int32_t kScrollContentInTween = 9;
    static constexpr std::int32_t kScrollSlideTween = 10;
    static constexpr std::int32_t kScrollContentOutTween = 11;
    static constexpr std::int32_t kScrollRollUpTween = 12;
    static constexpr std::int32_t kScrollFadeOutTween = 13;
    static constexpr std::uint32_t kOwnNameColour = 0xDACFBB;
    static constexpr std::uint32_t kForeignNameColour = 0xACA08F;
    static constexpr std::uint32_t kRedNumberColour = 0xD50023;
    enum Tab : std::int32_t { kNoTab = 0, kShipTab = 1, kGoodsTab = 2, kCaptainTab = 3, kRouteTab = 4 };

    void refreshPanel();
    void showConvoyPanel();
    void showTrekPanel();
    bool showShipPanel(std::int32_t shipId);
    bool showCartPanel();
    void fillShipList(std::int32_t mode);
    void fillGoodsList();
    void fillCaptainTab();
    void fillRouteTab();
    void openRightScroll();
    void closeRightScroll();
    void slideRightScroll(double y);
    // The next step of the scroll's animation at the end of one of its tweens; false for a tween
    // that is not the scroll's.
    bool continueScrollAnimation(std::int32_t tweenId);
    // The tab page of the current tab shown at once.
    void showTabPage();
    std::int32_t tab() const { return m_tab; }
    void setTab(std::int32_t tab) { m_tab = tab; }
    std::int32_t listShip() const { return m_listShip; }
    void setListShip(std::int32_t shipId) { m_listShip = shipId; }
    bool scrollOpen() const { return m_scrollOpen; }
    bool scrollAnimating() const { return m_scrollAnimating; }
    GuiList* shipList() const { return m_shipList.get(); }
    GuiList* goodsList() const { return m_goodsList.get(); }
    // The convoy's, the cart train's and the route's name inputs (0, 1, 2).
    GuiTextInput* nameInput(std::size_t input) const
    {
        return input < m_nameInputs.size() ? m_nameInputs[input].get() : nullptr;
    }
    // The panel's text field of the path below kRoot, bound on first use.
    GuiTextField* panelText(const char* relative);

    void placeBuildingLabels();
    void fillCitizenTooltip();
    void placeTrekTooltips();
    std::int32_t shownLabelCount() const { return m_shownLabels; }
    // 1 while the route tab's new-route button edits the selected route, else 0.
    std::int32_t routeButtonValue() const { return m_routeButtonValue; }

    // The name inputs and the experience tooltip
    static constexpr std::int32_t kEnterKey = 13;
    static constexpr const char* kTradeButton = "_level0.hud.trade_button";
    // The Enter key goes to the focused convoy or route name input (0 or 2).
    void onNameInputFocused(std::size_t input);
    // A name without its leading and trailing blanks, tabs and line ends is sent and shown; a
    // name of nothing else is not sent and the stored name comes back.
    void commitConvoyName();
    void commitTrekName();
    void commitRouteName();
    // The stored names back in the inputs after an edit was cancelled.
    void restoreNameInputs();
    // The convoy input takes typing only for the player's own convoy, the route input only on
    // the route tab.
    void refreshNameInputs();
    // Shown while the experience bar has the mouse, hidden otherwise.
    void showXpTooltip();
    // The tooltip's text for the player's rank and what the rank progress answered.
    static Core::WideString xpTooltipText(std::int32_t rank, float progress, std::uint64_t gold, std::uint32_t first,
                                          std::uint32_t second, std::uint32_t third);
    bool nameInputActive() const { return m_nameInputActive; }
    bool xpTooltipShown() const { return m_xpTooltipShown; }

    // The HUD's element handlers
    // The key legend's press (and the keys that press it): the button's control id decides.
    void onKeysetPressed(std::uint32_t control);
    // The tab buttons of the right scroll: ship list (also the cart train's organisation),
    // goods, captain and route.
    void onShipTab();
    void onGoodsTab();
    void onCaptainTab();
    void onRouteTab();
    // The minimap's left button down and right button release at the pointer (movie units).
    void onMinimapLeftClick(double x, double y);
    void onMinimapRightClick(double x, double y);
    // The reload slot showing the building, at the indicator's full alpha again (state shown).
    void showReloadAt(std::int32_t slot, std::int32_t building);
    // The ship of the ship list's row last pressed (by its name button), -1 for none.
    std::int32_t lastShipRow() const { return m_lastShipRow; }

private:
    struct ReloadSlot {
        std::int32_t building = -1;
        std::int32_t state = 0;
    };

    // The button of the path below kRoot, made and kept; a label when given.
    GuiButton* makeButton(const char* relative, std::int32_t value, const char* label = nullptr);
    GuiMouseControlButton* makeMouseButton(const char* path, std::int32_t value, bool registered, std::int32_t mask);
    GuiTextField* makeText(const char* relative, bool required);
    bool hasClip(const char* path) const;
    void fillMinimapTowns();
    // The hideouts' or the villages' marker records.
    std::vector<Client::UiMapMarker> mapMarkers(bool hideouts) const;
    void fillMinimapMarkers(bool hideouts);
    void placeOnMinimap(GuiFocusElement& button, double mapX, double mapY);
    void updateMapMarkers(bool hideouts);
    void connect(std::uint32_t id, void (GuiHud::*method)(const Core::Message&));
    void onViewportChanged(const Core::Message&) { updateLayout(); }

    Context m_context;
    bool m_townView = false;
    bool m_scrollOpen = false;
    bool m_scrollAnimating = false;
    bool m_nameInputActive = false;
    double m_minimapX = 0.0;
    double m_minimapY = 0.0;
    double m_routeStartY = 0.0;
    PathBuffer m_path{};
    std::int32_t m_tab = 0;
    std::int32_t m_selectedShip = -1;
    std::int32_t m_selectedConvoy = -1;
    std::int32_t m_selectedTrek = -1;
    std::int32_t m_cartTown = -1;
    std::int32_t m_listShip = -1;
    std::int32_t m_lastShipRow = -1;
    std::array<ReloadSlot, kReloadSlots> m_reloads{};
    std::int32_t m_lastReloadBuilding = 0;
    double m_boardWidth = 0.0;
    double m_boardHeight = 0.0;
    std::int32_t m_addOnVideo = 0;
    bool m_xpTooltipShown = false;
    double m_markerScale = 100.0;

    std::vector<Core::RefPtr<GuiFocusElement>> m_elements;  // every button and element of the tables
    std::vector<Core::RefPtr<GuiButton>> m_boardButtons;     // enabled and disabled together
    std::vector<Core::RefPtr<GuiFocusElement>> m_required;   // what init needs
    std::vector<Core::RefPtr<GuiTextField>> m_texts;
    std::vector<Core::RefPtr<GuiTextInput>> m_nameInputs;
    std::vector<Core::RefPtr<GuiButton>> m_reloadButtons;
    std::vector<Core::RefPtr<GuiMouseControlButton>> m_townButtons;
    std::vector<Core::RefPtr<GuiMouseControlButton>> m_hideoutButtons;
    std::vector<Core::RefPtr<GuiMouseControlButton>> m_villageButtons;
    std::vector<Core::RefPtr<SeabattleMinimapIcon>> m_battleIcons;
    std::vector<Core::RefPtr<GuiTooltipp>> m_buildingLabels;
    std::vector<Core::RefPtr<GuiTooltipp>> m_trekTooltips;
    std::vector<Core::RefPtr<TownInfoButton>> m_townMarkers;
    std::vector<Core::RefPtr<HideoutButton>> m_hideoutMarkers;
    std::vector<Core::RefPtr<VillageButton>> m_villageMarkers;
    FlotsamGroup m_flotsamGroup;
    BattleGroup m_battleGroup;
    BattleIconGroup m_battleIconGroup;
    Core::RefPtr<GuiFocusElement> m_networkIcon;
    std::int32_t m_networkTip = kTipLocal;
    Core::RefPtr<TownEmblemButton> m_emblem;
    Core::RefPtr<GuiFocusElement> m_xpBar;
    Core::RefPtr<GuiMouseControlButton> m_minimap;
    Core::RefPtr<GuiMouseControlButton> m_mediterranean;
    Core::RefPtr<GuiList> m_shipList;
    Core::RefPtr<GuiList> m_goodsList;
    Core::RefPtr<GuiList> m_hintList;
    Core::RefPtr<GuiVideo> m_video;
    Core::RefPtr<GuiTextField> m_subtitle;
    Core::RefPtr<SubtitleHelper> m_subtitles;
    std::vector<Core::DelegateBase::ConnectionRef> m_connections; // the HUD's own, dropped with its clip
    std::vector<Core::DelegateBase::ConnectionRef> m_datasetConnections;

    // Reloads, hints and the video group
    void endReloadTween(std::int32_t tween, std::int32_t slot);
    void resetReloadMasks(std::int32_t slot);
    // The member path below kRoot of the hint row showing the id; empty when none shows it.
    std::string hintRowMember(std::int32_t id, const char* member) const;
    bool m_videoCleared = false;

    // The right scroll's panel and the labels
    void setPanelNumber(const char* relative, std::int32_t value);
    void setPanelText(const char* relative, const Core::WideString& text, bool html);
    void showPage(const char* page);
    void fillNameInput(std::size_t input, const Core::WideString& name, bool own);
    void fillTaskText(std::size_t task, std::int32_t order, bool own, double progress, std::int32_t town,
                      std::int32_t target);
    void showTabButton(const char* relative, bool shown, std::int32_t tab);
    void placeGoodsButton(double x);
    void playScrollSound(const char* name);
    bool hasSelection() const;

    // The name inputs and the experience tooltip
    void onXpBarMessage(const Core::Message&) { showXpTooltip(); }
    void onPointerEntered(const Core::Message&) { refreshNameInputs(); }
    // The trimmed text of the input, which shows it; empty when nothing else was typed.
    Core::WideString committedName(std::size_t input);
    std::vector<std::pair<std::string, Core::RefPtr<GuiTextField>>> m_panelTexts;
    std::int32_t m_shownLabels = 0;
    std::int32_t m_routeButtonValue = 0;

    // The HUD's element handlers
    void onButtonPressed(const GuiFocusElement& sender);
    void onShipRowChild(const GuiFocusElement& sender, bool nameButton);
    void onShipListChanged();
    void onReloadButton(const GuiFocusElement& sender, std::int32_t kind);
    void onVideoMessage(std::int32_t kind);
    void onEscape();
    // The game's view: 2 town, 3 sea map, 4 sea battle, else 0.
    std::int32_t viewState() const;
    bool constructionMode() const;
    // The sea-map point under the minimap position.
    std::pair<std::int32_t, std::int32_t> seaMapPoint(double x, double y) const;
};

// The right scroll's panel and the labels
// A point projected by the view (-1..1 across and up the viewport) on the HUD's board, whose
// size is the display's over the GUI scale, each rounded down.
struct ScreenPoint;
ScreenPoint projectToScreen(const CGFxPlayer* gui, double nx, double ny);

} // namespace NGFxGUI
