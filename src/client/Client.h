#pragma once
#include "client/Action/Receive/ReceiveActionQueue.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientConfig.h"
#include "client/ClientData.h"
#include "client/ControlConfig.h"
#include "client/GuiSignalDispatcher.h"
#include "client/Simulation/ClientSeaMap.h"
#include "client/Interim/MissionTextRegistry.h"
#include "client/Sound/Sound.h"
#include "client/Ui/UiProxySet.h"
#include "client/View/ViewMgr.h"
#include "client/MainApp.h"
#include "client/MissionProgress.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/UserAccount.h"
#include "client/UserOptions.h"
#include "core/MT19937.h"
#include "core/Messaging/Delegate.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "render/DisplayMode.h"
#include "services/gui/GuiHost.h"
#include "shared/Sync/RtEventList.h"
#include "shared/Sync/TimeInfo.h"
#include "shared/Sync/Translation.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Core {
class FsSoftLinkProvider;
class Message;
} // namespace Core

namespace Render {
class Context;
} // namespace Render

namespace Shared {
class NameMgr;
class NavMap;
} // namespace Shared

namespace Client {

class ShaderCache;

namespace Client {

// The client object: one per process, created by the game. It owns everything the player's side
// of a game needs, is initialised step by step until every part is ready, runs one update and
// one draw per frame on the main thread and is shut down with the game.
class Data : public ClientData, public Core::ReferencedObjectUnchecked {
public:
    static constexpr std::uint32_t kRandomSeed = Core::MT19937::kDefaultSeed;
    // Posted to the client's queue: the shader level, and the render-target level, of the
    // options changed.
    static constexpr std::uint32_t kShaderLevelChangedId = 13321;
    static constexpr std::uint32_t kRenderTargetsChangedId = 13577;
    // Display modes are fitted into these bounds.
    static constexpr std::uint32_t kMinWidth = 640;
    static constexpr std::uint32_t kMaxWidth = 1920;
    static constexpr std::uint32_t kMinHeight = 480;
    static constexpr std::uint32_t kMaxHeight = 1200;
    // A mode value that asks for the desktop's.
    static constexpr std::uint32_t kDesktopSize = 0xFFFFFFFFu;
    static constexpr std::uint16_t kDesktopRefresh = 0xFFFF;
    static constexpr const char* kRenderTargetFolder = "/rendertarget";
    static constexpr const char* kRenderTargetSuffix = ".rt";
    static constexpr std::int32_t kNoRenderTargetLevel = -1;
    static constexpr std::int32_t kMaxRenderTargetLevel = 5;
    // The boot image: "<prefix><language>.dds" when the tree has it, else the language's
    // "/ui/locale/<language>/vl_bootup.dds"; linked into the root as "vl_logo.dds".
    static constexpr const char* kBootImagePrefix = "/ui/bootscreen/";
    static constexpr const char* kBootImageFile = "/vl_bootup.dds";
    static constexpr const char* kBootLogoName = "vl_logo.dds";
    static constexpr const char* kFallbackLanguage = "dede";
    // Milliseconds the frame sleeps while the window is in the background.
    static constexpr std::uint32_t kBackgroundSleepMs = 5;

    // Per render-target level: the shared depth-stencil size, the device's texture reduction
    // and the folder of the render-target set.
    struct RenderTargetLevel {
        std::uint32_t depthWidth;
        std::uint32_t depthHeight;
        std::uint32_t textureReduction;
        std::uint32_t set;
    };
    static constexpr std::array<RenderTargetLevel, 6> kRenderTargetLevels = {{
        {512, 512, 0, 0},
        {512, 512, 3, 0},
        {1024, 512, 2, 1},
        {1024, 1024, 1, 2},
        {2048, 1024, 0, 3},
        {2048, 2048, 0, 4},
    }};

    // Every part constructed and empty; the state manager in the boot state.
    explicit Data(Core::Core& core);
    ~Data() override;

    // The client's accessors.
    Core::Core* getCore() override { return m_core.get(); }
    Simulation* getSimulation() override { return &m_simulation; }
    ReceiveActionQueue* getReceiveQueue() override { return &m_receiveQueue; }
    SendActionQueue* getSendQueue() override { return &m_sendQueue; }
    RtEventList* getRtEvents() override { return &m_rtEvents; }
    ViewMgr* getViewMgr() override { return &m_viewMgr; }
    ClientConfig* getClientConfig() override { return &m_clientConfig; }
    Render::Device* getDevice() override { return m_device.get(); }
    Integration::Platform_Win32* getPlatform() override { return m_platform.get(); }
    GuiHost* getGuiHost() override { return &m_gui; }
    NGFxGUI::CGFxPlayer* getGuiPlayer() override { return m_gui.player; }
    HWND getMainWindow() override { return m_window; }
    Shared::Translation* getTranslation() override { return &m_translation; }
    UiProxySet* getUiProxies() override { return &m_uiProxies; }
    StateMgr* getStateMgr() override { return &m_stateMgr; }
    Components::AssetDatabase* getAssetDatabase() override { return m_assets.get(); }
    Components::EffectSystem* getEffectSystem() override { return m_effects.get(); }
    Sound* getSound() override { return &m_sound; }
    Core::MessageQueue* getMessageQueue() override { return m_queue.get(); }
    UserOptions* getUserOptions() override { return &m_options; }
    ControlConfig* getControlConfig() override { return &m_controls; }
    Core::MT19937* getRandom() override { return &m_random; }
    Components::MotionManager* getMotionManager() override { return m_motion[0].get(); }
    Components::MotionManager* getSimulationMotionManager() override { return m_motion[1].get(); }
    MissionTextRegistry* getMissionTexts() override { return &m_missionTexts; }
    CursorManager* getCursorManager() override { return m_cursors.get(); }
    const Shared::TimeInfo* getTimeInfo() override { return &m_time; }
    ServerAccess* getServerAccess() override { return m_serverAccess; }
    UserAccount* getUserAccount() override { return &m_userAccount; }
    MainApp* getMainApp() override { return &m_mainApp; }
    MissionProgress* getMissionProgress() override { return &m_missionProgress; }
    const Shared::NameMgr* getNames() override { return m_names; }
    Integration::Voice_Win32* getVoice() override;
    GuiSignalDispatcher* getGuiSignals() override { return &m_guiSignals; }

    // One step of the start-up; the first call only mounts the user folder. Each later call
    // goes on from the step reached; true once every part is ready.
    bool init(const Shared::TimeInfo& time, Render::Device* device, CursorManager* cursors, ServerAccess* game,
              HWND window, const LoginData& login) override;
    void shutdown() override;

    // The game's way in: init, then the state manager is driven towards the main menu. False
    // while init is not done.
    bool create(const Shared::TimeInfo& time, Render::Device* device, CursorManager* cursors, ServerAccess* game,
                const LoginData& login, HWND window);
    // Once per frame on the main thread.
    void update(const Shared::TimeInfo& time);
    // The frame's views, overlays and GUI, ended on the device; then a short sleep while the main
    // window is in the background.
    void draw();
    // Replaces how the frame sleeps in the background (milliseconds); tests record it instead.
    // The game's rule tables, which the start waits for and the received actions apply with; the
    // game hands them over once they are loaded.
    void setRules(const Shared::DataMgr* rules) { m_rules = rules; }
    // The game's navigation map and name manager, which the received actions apply with.
    void setNavMap(const Shared::NavMap* navMap)
    {
        m_navMap = navMap;
        m_simulation.setNavMap(navMap);
    }
    void setNames(const Shared::NameMgr* names) { m_names = names; }
    void setBackgroundSleep(std::function<void(std::uint32_t)> sleep) { m_backgroundSleep = std::move(sleep); }

    // Runs the events of the list that are due at now.
    static void runRealTimeEvents(RtEventList& list, float now);
    // The mode fitted to the bounds and, for full screen, to the best display mode of the
    // device that is not larger; the request's flags are kept.
    static Render::DisplayMode fitDisplayMode(const Render::Device& device, Render::DisplayMode mode, bool fullScreen);
    // Follows the options' detail level: the shared depth-stencil size, the texture reduction and
    // the render-target set linked into "/rendertarget".
    void createRenderTargets();
    // The boot image on a backdrop in its own render pass, drawn until the client is ready.
    bool showBootScreen();
    // The options' language as the boot image's folder: lower case, or "dede" for a text that
    // is not 2 to 15 letters (the options come from the user's file).
    static std::string bootLanguage(std::string_view language);
    // Whether the boot screen has shown its image: the last frame drew it with nothing left
    // loading, or there is no boot screen, or it has had kBootImageFrames frames to load.
    bool bootImageShown();
    static constexpr std::uint32_t kBootImageFrames = 600;

    std::int32_t renderTargetLevel() const { return m_renderTargetLevel; }
    Render::Context* bootScreen() const { return m_bootScreen.get(); }
    Core::FsSoftLinkProvider* softLinks() const { return m_links.get(); }
    ShaderCache* shaderCache() const { return m_shaderCache.get(); }

private:
    bool initSteps(const Shared::TimeInfo& time, Render::Device* device, CursorManager* cursors, ServerAccess* game,
                   HWND window, const LoginData& login);
    // The first pass with a device: safe mode, shader cache, subscriptions, display modes.
    void takeDevice(Render::Device* device, HWND window);
    void onShaderLevelChanged(const Core::Message& message);
    // The user's particle option switches the effects on or off.
    void onOptionsChanged(const Core::Message& message);
    void onRenderTargetsChanged(const Core::Message& message);
    void onDeviceEvent(Render::Device* device);
    // Every server action received since the last update, in arrival order.
    void executeReceivedActions();

    // Steps of init that wait for their parts.
    enum class InitStep : std::uint8_t { Options, Device, Parts, Wiring, Gui, Done };

    Core::RefPtr<Core::Core> m_core;
    // Before every part that sends GUI signals, so that it outlives them.
    GuiSignalDispatcher m_guiSignals;
    Simulation m_simulation;
    ReceiveActionQueue m_receiveQueue;
    SendActionQueue m_sendQueue;
    RtEventList m_rtEvents;
    ViewMgr m_viewMgr;
    ClientConfig m_clientConfig;
    // The GUI block.
    bool m_guiDisabled = false;
    GuiHost m_gui;
    Core::RefPtr<Render::Device> m_device;
    Core::RefPtr<Integration::Platform_Win32> m_platform;
    HWND m_window = nullptr;
    std::function<void(std::uint32_t)> m_backgroundSleep;
    const Shared::DataMgr* m_rules = nullptr;
    const Shared::NavMap* m_navMap = nullptr;
    const Shared::NameMgr* m_names = nullptr;
    Shared::Translation m_translation;
    UiProxySet m_uiProxies;
    StateMgr m_stateMgr;
    Core::RefPtr<Components::AssetDatabase> m_assets;
    Core::RefPtr<Components::EffectSystem> m_effects;
    Sound m_sound;
    Core::RefPtr<Core::MessageQueue> m_queue;
    UserOptions m_options;
    ControlConfig m_controls;
    Core::MT19937 m_random;
    std::array<Core::RefPtr<Components::MotionManager>, 2> m_motion;
    MissionTextRegistry m_missionTexts;
    MissionProgress m_missionProgress;
    Core::RefPtr<ShaderCache> m_shaderCache;
    Core::MessageQueue::ConnectionRef m_optionsConnection;
    Core::MessageQueue::ConnectionRef m_shaderLevelConnection;
    Core::MessageQueue::ConnectionRef m_renderTargetConnection;
    std::int32_t m_renderTargetLevel = kNoRenderTargetLevel;
    Core::RefPtr<Core::FsSoftLinkProvider> m_links;
    Core::RefPtr<CursorManager> m_cursors;
    Core::DelegateBase::ConnectionRef m_deviceConnection;
    Core::RefPtr<Render::Context> m_bootScreen;
    std::uint32_t m_bootFrames = 0;
    Shared::TimeInfo m_time;
    ServerAccess* m_serverAccess = nullptr;
    UserAccount m_userAccount;
    MainApp m_mainApp;

    InitStep m_initStep = InitStep::Options;
    bool m_missionTextsRegistered = false;
};

} // namespace Client
} // namespace Client
