#pragma once
// The sea-battle HUD over the battle view: a small panel following each of up to six ships, a
// detail scroll for each of the player's first three ships, the selected ship's ammunition and
// sail bars, the minimap with its ship buttons, the game speed and the surrender, camera, help,
// options and sea-map buttons. Every order goes to the sea-battle proxy; the screen redraws from
// the proxy's records when a GUI signal says something changed, and places its panels each frame.

#include "core/Messaging/Message.h"
#include "core/RefPtr.h"
#include "screens/common/ScreenPlacement.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiTextField.h"
#include "services/gui/GuiScreen.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Client {
class Simulation;
class StateMgr;
class UiProxyGame;
class UiProxySeaBattle;
class ViewMgr;
struct UiSeaBattleShipPanel;
} // namespace Client

namespace NGFxGUI {

class GuiHudSeaBattle : public GuiScreen {
    NGFXGUI_TYPE(GuiHudSeaBattle, GuiScreen)

public:
    static constexpr std::int32_t kPanels = 6;
    static constexpr std::int32_t kScrolls = 3;
    static constexpr std::int32_t kNoTactic = 5;
    static constexpr double kBarWidth = 93.0;
    static constexpr double kMinimapWidth = 248.0;
    static constexpr double kMinimapHeight = 186.0;
    static constexpr double kOffScreen = 200.0;
    // What a button of the screen does.
    enum class Action {
        Slower,
        Faster,
        Ammo,
        MoreSail,
        LessSail,
        Surrender,
        CameraLock,
        Help,
        SeaMap,
        SelectEntry,
        Options,
        OverlayAmmo,
        OverlayTactic,
        OpenAmmoOverlay,
        OpenTacticOverlay,
        MinimapShip,
    };

    // What the HUD is given: the sea-battle proxy its orders go to and its records come from,
    // the game proxy of the speed buttons and the in-game menu, and the client's simulation (the
    // game speed), views (the minimap's view frame) and state manager (the local player's slot),
    // none without a client.
    struct Context {
        Client::UiProxySeaBattle& seaBattle;
        Client::UiProxyGame& game;
        Client::Simulation* simulation;
        Client::ViewMgr* views;
        Client::StateMgr* states;
    };

    GuiHudSeaBattle(const char* path, const Context& context);
    ~GuiHudSeaBattle() override;

    bool bindElements() override;
    void updateAnimations() override;
    void onMouseMove(double x, double y, double button) override;
    void releaseClip() override;

    void layout();
    void rebuildPanels();
    void placePanels();
    void openScrolls();
    void closeScroll(std::int32_t entry);
    void openOverlay(bool tactic, std::int32_t entry);

    // What the tests and the pixel test read.
    std::int32_t panelCount() const { return m_panelCount; }
    std::int32_t ownCount() const { return m_ownCount; }
    std::int32_t selectedPanel() const { return m_selected; }
    std::int32_t overlayPanel() const { return m_overlayPanel; }
    bool scrollsOpen() const { return m_scrollsOpen; }
    bool opening() const { return m_opening; }
    bool reloading(std::int32_t panel, std::int32_t side) const;
    std::int32_t shipAt(std::int32_t panel) const;
    // The button of the path, none when the screen has no such button.
    GuiButton* buttonAt(const char* path) const;
    double minimapX() const { return m_minimapX; }
    double minimapY() const { return m_minimapY; }

private:
    struct Bound {
        Core::RefPtr<GuiButton> button;
        Action action;
        std::int32_t value;
    };

    Client::UiSeaBattleShipPanel info(std::int32_t panel) const;
    std::int32_t panelOf(std::int32_t shipId) const;
    void showGameSpeed();
    void showSelectedBars();
    void showScroll(std::int32_t scroll);
    void showPanel(std::int32_t panel);
    void showStatusBars(const char* prefix, std::int32_t panel, const Client::UiSeaBattleShipPanel& ship);
    void showOrders(const char* prefix, const Client::UiSeaBattleShipPanel& ship);
    void showPanelBottom(std::int32_t panel);
    void placeMinimapButtons();
    void drawFrame();
    void updateReload(std::int32_t panel);
    void startReload(std::int32_t panel, std::int32_t side);
    void showSeaMapOrSurrender();
    void hideOverlay(bool tactic);
    void fade(const char* member, std::int32_t frames, std::int32_t id, std::int32_t secondId, double from, double to,
              bool eased = false);
    void setVisible(const char* member, bool visible) { setVariableBool(member, visible); }
    void playHudSound(const char* name) const;
    void moveCameraTo(double x, double y);

    void onPressed(const Core::Message& message);
    void onMinimapDown(const Core::Message& message);
    void onAnimationEnd(const Core::Message& message);
    void onSelection(const Core::Message&);
    void onShipChanged(const Core::Message& message);
    void onHover(const Core::Message& message);
    void onGameSpeed(const Core::Message&) { showGameSpeed(); }
    void onCameraMoved(const Core::Message&);
    void onViewportChanged(const Core::Message&) { layout(); }
    void scrollTweenEnded(std::int32_t id, std::int32_t second);
    void reloadTweenEnded(std::int32_t id, std::int32_t second);

    Context m_context;
    std::array<std::int32_t, kPanels> m_ships{-1, -1, -1, -1, -1, -1};
    std::int32_t m_panelCount = 0;
    std::int32_t m_ownCount = 0;
    std::int32_t m_selected = -1;
    std::int32_t m_hovered = -1;
    std::int32_t m_overlayPanel = -1;
    bool m_scrollsOpen = false;
    bool m_opening = false;
    std::array<std::array<bool, 2>, kScrolls> m_reload{};
    double m_viewportWidth = 0.0;
    double m_viewportHeight = 0.0;
    double m_minimapX = 0.0;
    double m_minimapY = 0.0;
    double m_tacticHalfWidth = 0.0;
    double m_tacticHalfHeight = 0.0;
    double m_ammoHalfWidth = 0.0;
    double m_ammoHalfHeight = 0.0;
    PathBuffer m_path{};

    std::vector<Bound> m_buttons;
    std::vector<Core::RefPtr<GuiMouseControlButton>> m_mapButtons; // 0-5, then the selection's
    Core::RefPtr<GuiMouseControlButton> m_minimap;
    std::vector<Core::RefPtr<GuiTextField>> m_texts;
    std::vector<Core::RefPtr<GuiFocusElement>> m_icons;
};

} // namespace NGFxGUI
