/*
 * Serves as a ClientData for tests that build one part of the client without the rest. A test
 * writes raw pointers into the public fields, and the matching getters read those fields on each
 * call, so a part can be swapped or cleared between two calls. Nothing here releases what the
 * fields point to, so whatever a test assigns must stay alive for as long as the double is used.
 * Getters without a field return null, and code driven through this object has to cope with that.
 */
#pragma once
// A client object that has only the parts a test gives it: the core, the render device, the
// message queue, the platform, the mission progress, the mission text registry, the game, the account,
// the lobby client, the GUI signal dispatcher, the user options, the client configuration and the
// name tables; every other accessor answers none.
#include "client/ClientData.h"

namespace ClientTest {

// When a test needs a further part, add a field that starts as null and let its getter return it;
// tests that leave the field alone then see the same null as before.
class ClientDataDouble : public Client::ClientData {
public:
    Core::Core* core = nullptr;
    NGFxGUI::CGFxPlayer* guiPlayer = nullptr;
    Render::Device* device = nullptr;
    Core::MessageQueue* messageQueue = nullptr;
    Integration::Platform_Win32* platform = nullptr;
    Client::MissionProgress* missionProgress = nullptr;
    Client::MissionTextRegistry* missionTexts = nullptr;
    Client::ServerAccess* serverAccess = nullptr;
    Client::UserAccount* userAccount = nullptr;
    Client::MainApp* mainApp = nullptr;
    Client::GuiSignalDispatcher* guiSignals = nullptr;
    Client::UserOptions* userOptions = nullptr;
    Client::ClientConfig* clientConfig = nullptr;
    // Const like the return type of getNames(), so a test can lend a table that it may not change
    // itself.
    const Shared::NameMgr* names = nullptr;

    Core::Core* getCore() override { return core; }
    Client::Simulation* getSimulation() override { return nullptr; }
    Client::ReceiveActionQueue* getReceiveQueue() override { return nullptr; }
    Client::SendActionQueue* getSendQueue() override { return nullptr; }
    Client::RtEventList* getRtEvents() override { return nullptr; }
    Client::ViewMgr* getViewMgr() override { return nullptr; }
    Client::ClientConfig* getClientConfig() override { return clientConfig; }
    Render::Device* getDevice() override { return device; }
    Integration::Platform_Win32* getPlatform() override { return platform; }
    Client::GuiHost* getGuiHost() override { return nullptr; }
    NGFxGUI::CGFxPlayer* getGuiPlayer() override { return guiPlayer; }
    HWND getMainWindow() override { return nullptr; }
    Shared::Translation* getTranslation() override { return nullptr; }
    Client::UiProxySet* getUiProxies() override { return nullptr; }
    Client::StateMgr* getStateMgr() override { return nullptr; }
    Components::AssetDatabase* getAssetDatabase() override { return nullptr; }
    Components::EffectSystem* getEffectSystem() override { return nullptr; }
    Client::Sound* getSound() override { return nullptr; }
    Core::MessageQueue* getMessageQueue() override { return messageQueue; }
    Client::UserOptions* getUserOptions() override { return userOptions; }
    Client::ControlConfig* getControlConfig() override { return nullptr; }
    Core::MT19937* getRandom() override { return nullptr; }
    Components::MotionManager* getMotionManager() override { return nullptr; }
    Components::MotionManager* getSimulationMotionManager() override { return nullptr; }
    Client::MissionTextRegistry* getMissionTexts() override { return missionTexts; }
    Client::CursorManager* getCursorManager() override { return nullptr; }
    const Shared::TimeInfo* getTimeInfo() override { return nullptr; }
    Client::ServerAccess* getServerAccess() override { return serverAccess; }
    Client::UserAccount* getUserAccount() override { return userAccount; }
    Client::MainApp* getMainApp() override { return mainApp; }
    Client::MissionProgress* getMissionProgress() override { return missionProgress; }
    const Shared::NameMgr* getNames() override { return names; }
    Integration::Voice_Win32* getVoice() override { return nullptr; }
    Client::GuiSignalDispatcher* getGuiSignals() override { return guiSignals; }

    // Succeeds at once and stores none of its arguments: after init() getDevice() still answers
    // the device field, not the device passed in. A test that wants them visible sets the fields
    // itself.
    bool init(const Shared::TimeInfo&, Render::Device*, Client::CursorManager*, Client::ServerAccess*, HWND,
              const Client::LoginData&) override
    {
        return true;
    }
    // Leaves the fields untouched, so the getters go on answering the same pointers after
    // shutdown.
    void shutdown() override {}
};

} // namespace ClientTest
