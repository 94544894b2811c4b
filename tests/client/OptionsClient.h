#pragma once
// A client object with only what the options and the controls use: its message queue, the
// control configuration and the user options. Everything else answers none. The messages
// posted to its queue are recorded by id, in order.
#include "client/ClientData.h"
#include "client/ControlConfig.h"
#include "client/ControlDescriptions.h"
#include "client/UserOptions.h"
#include "core/Messaging/Message.h"
#include "core/Messaging/MessageQueue.h"
#include "core/RefPtr.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace OptionsTest {

class OptionsClient final : public Client::ClientData {
public:
    OptionsClient() : m_queue(Core::RefPtr<Core::MessageQueue>::adopt(new Core::MessageQueue()))
    {
        for (const std::uint32_t id : {std::uint32_t(Client::UserOptions::kOptionsChangedId),
                                       std::uint32_t(Client::ControlConfig::kDefaultsLoadedId),
                                       std::uint32_t(Client::ControlDescriptions::kLoadedId)}) {
            m_recorders.push_back(m_queue->connect(id, this, &OptionsClient::record));
        }
    }
    ~OptionsClient() override
    {
        options.reset();
        controls.release();
        m_recorders.clear();
    }

    Core::Core* getCore() override { return nullptr; }
    Client::Simulation* getSimulation() override { return nullptr; }
    Client::ReceiveActionQueue* getReceiveQueue() override { return nullptr; }
    Client::SendActionQueue* getSendQueue() override { return nullptr; }
    Client::RtEventList* getRtEvents() override { return nullptr; }
    Client::ViewMgr* getViewMgr() override { return nullptr; }
    Client::ClientConfig* getClientConfig() override { return nullptr; }
    Render::Device* getDevice() override { return nullptr; }
    Integration::Platform_Win32* getPlatform() override { return nullptr; }
    Client::GuiHost* getGuiHost() override { return nullptr; }
    HWND getMainWindow() override { return HWND(); }
    Shared::Translation* getTranslation() override { return nullptr; }
    Client::UiProxySet* getUiProxies() override { return nullptr; }
    Client::StateMgr* getStateMgr() override { return nullptr; }
    Components::AssetDatabase* getAssetDatabase() override { return nullptr; }
    Components::EffectSystem* getEffectSystem() override { return nullptr; }
    Client::Sound* getSound() override { return nullptr; }
    Core::MessageQueue* getMessageQueue() override { return m_queue.get(); }
    Client::UserOptions* getUserOptions() override { return &options; }
    Client::ControlConfig* getControlConfig() override { return &controls; }
    Core::MT19937* getRandom() override { return nullptr; }
    Components::MotionManager* getMotionManager() override { return nullptr; }
    Components::MotionManager* getSimulationMotionManager() override { return nullptr; }
    Client::MissionTextRegistry* getMissionTexts() override { return nullptr; }
    Client::CursorManager* getCursorManager() override { return nullptr; }
    const Shared::TimeInfo* getTimeInfo() override { return nullptr; }
    Client::ServerAccess* getServerAccess() override { return nullptr; }
    Client::UserAccount* getUserAccount() override { return nullptr; }
    Client::MainApp* getMainApp() override { return nullptr; }
    Client::MissionProgress* getMissionProgress() override { return nullptr; }
    Integration::Voice_Win32* getVoice() override { return nullptr; }
    bool init(const Shared::TimeInfo&, Render::Device*, Client::CursorManager*, Game*, HWND,
              const Client::LoginData&) override
    {
        return false;
    }
    void shutdown() override {}

    // Hands the queued messages to their handlers.
    void dispatch() { m_queue->dispatchAll(); }
    std::size_t count(std::uint32_t id) const
    {
        return static_cast<std::size_t>(std::count(posted.begin(), posted.end(), id));
    }

    Client::ControlConfig controls;
    Client::UserOptions options;
    std::vector<std::uint32_t> posted;

private:
    void record(const Core::Message& message) { posted.push_back(message.id()); }

    Core::RefPtr<Core::MessageQueue> m_queue;
    std::vector<Core::MessageQueue::ConnectionRef> m_recorders;
};

} // namespace OptionsTest
