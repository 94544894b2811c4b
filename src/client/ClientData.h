#pragma once
#include "client/ClientContext.h"
#include "platform/window/Window.h"

namespace Components {
class AssetDatabase;
class EffectSystem;
class MotionManager;
} // namespace Components

namespace Core {
class Core;
class MT19937;
class MessageQueue;
} // namespace Core

namespace Integration {
class Platform_Win32;
class Voice_Win32;
} // namespace Integration

namespace NGFxGUI {
class CGFxPlayer;
} // namespace NGFxGUI

namespace Render {
class Device;
} // namespace Render

namespace Shared {
class NameMgr;
struct TimeInfo;
} // namespace Shared

namespace Client {

class ControlConfig;
class CursorManager;
class GuiHost;
class MainApp;
class MissionProgress;
class MissionTextRegistry;
class ReceiveActionQueue;
class ServerAccess;
class Sound;
class StateMgr;
class UiProxySet;
class UserAccount;
class UserOptions;
class ViewMgr;
struct LoginData;

// The whole client object as its own parts and the received actions reach it: the narrow
// context, then one accessor per further part, then the object's initialisation and shutdown.
// An accessor answers none while its part does not exist.
class ClientData : public ClientContext {
public:
    virtual Core::Core* getCore() = 0;
    virtual ReceiveActionQueue* getReceiveQueue() = 0;
    virtual ViewMgr* getViewMgr() = 0;
    virtual Render::Device* getDevice() = 0;
    virtual Integration::Platform_Win32* getPlatform() = 0;
    virtual GuiHost* getGuiHost() = 0;
    virtual NGFxGUI::CGFxPlayer* getGuiPlayer() = 0;
    virtual HWND getMainWindow() = 0;
    virtual UiProxySet* getUiProxies() = 0;
    virtual StateMgr* getStateMgr() = 0;
    virtual Components::AssetDatabase* getAssetDatabase() = 0;
    virtual Components::EffectSystem* getEffectSystem() = 0;
    virtual Sound* getSound() = 0;
    virtual Core::MessageQueue* getMessageQueue() = 0;
    virtual UserOptions* getUserOptions() = 0;
    virtual ControlConfig* getControlConfig() = 0;
    virtual Core::MT19937* getRandom() = 0;
    virtual Components::MotionManager* getMotionManager() = 0;
    // The one that animates only while the client simulation runs.
    virtual Components::MotionManager* getSimulationMotionManager() = 0;
    virtual MissionTextRegistry* getMissionTexts() = 0;
    virtual CursorManager* getCursorManager() = 0;
    virtual const Shared::TimeInfo* getTimeInfo() = 0;
    virtual ServerAccess* getServerAccess() = 0;
    virtual UserAccount* getUserAccount() = 0;
    virtual MainApp* getMainApp() = 0;
    virtual MissionProgress* getMissionProgress() = 0;
    // The name tables the game gave the client; none until it gives them.
    virtual const Shared::NameMgr* getNames() = 0;
    // None without a platform object or its console utility.
    virtual Integration::Voice_Win32* getVoice() = 0;

    // True once every part is ready; called again each frame until then.
    virtual bool init(const Shared::TimeInfo& time, Render::Device* device, CursorManager* cursors, ServerAccess* game,
                      HWND window, const LoginData& login) = 0;
    virtual void shutdown() = 0;
};

} // namespace Client
