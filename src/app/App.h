#pragma once
#include "app/AppBase.h"
#include "app/Game.h"
#include "app/InitRequest.h"
#include "client/LoginData.h"
#include "core/RefPtr.h"
#include "platform/window/WindowMessages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Client {
class CursorManager;
} // namespace Client

namespace Core {
class Core;
class Httpd;
class RegistryPage;
} // namespace Core

namespace Render {
class Camera;
class Device_Dx9;
struct DeviceSettings;
} // namespace Render

namespace App {

class ArchiverReports;
class FukHelperHelper;

// The game's application: mounts the archives, creates the render device, the camera, the web
// server and the cursor manager, registers the types and file converters, works off the start-up
// requests one step per frame (the navigation map, the rule tables, the cursor manager, the game
// and, when building archives, the archive builder) and then runs the game's frame. Its window
// procedure handles sizing, activation, the cursor and the full-screen toggle through the render
// device that the window carries as its property "Device".
class App : public AppBase {
public:
    // Resource budgets of the general resource manager during start-up and afterwards.
    static constexpr std::uint32_t kStartupBudget = 0x3000000;
    static constexpr std::uint32_t kRunningBudget = 0xC00000;
    // The device's settings beside the defaults.
    static constexpr std::uint32_t kDeviceSize = 16;
    static constexpr std::uint32_t kTextureBudget = 0x9400000;
    static constexpr std::uint32_t kVertexBufferBudget = 0x2400000;
    static constexpr std::uint32_t kIndexBufferBudget = 0x400000;
    // The window's client area in windowed mode stays within these.
    static constexpr std::uint32_t kMinClientWidth = 640;
    static constexpr std::uint32_t kMaxClientWidth = 1920;
    static constexpr std::uint32_t kMinClientHeight = 480;
    static constexpr std::uint32_t kMaxClientHeight = 1200;
    static constexpr const char16_t* kDeviceProperty = u"Device";
    // Archives mounted at start: the data, the texts, then "dovar0.fuk" to "dovar9.fuk" in
    // front of what is there.
    static constexpr const char* kDataArchive = "dovar.fuk";
    static constexpr const char* kTextArchive = "loca.fuk";
    static constexpr std::size_t kNumberedArchives = 10;

    using Terminate = std::function<void(int exitCode)>;

    explicit App(Core::Core& core);
    ~App() override;

    void Initialize(HWND window, const CommandLine& commandLine, const Shared::TimeInfo& time) override;
    void onInitialized() override;
    // Always true; when building archives the frame after the start-up work ends the process.
    bool update(const Shared::TimeInfo& time) override;
    void render() override;
    void shutdown() override;
    void onWindowMessage(const tagMSG& message) override;

    static LRESULT windowProc(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam);
    // The archives named above, each a direct child of the file tree's root; a missing one is
    // skipped.
    static void mountArchives();
    // The numbered archive's name ("dovar3.fuk").
    static std::string numberedArchiveName(std::size_t digit);
    // One step of the current start-up request; true once every request is done.
    bool runInitRequest();
    // Queues the request unless a queued one initialises the same object.
    bool addInitRequest(std::unique_ptr<InitRequest> request);
    // The device's default settings.
    static void setupDevice(Render::DeviceSettings& settings);

    // How the process ends at once (tests catch it).
    void setTerminate(Terminate terminate) { m_terminate = std::move(terminate); }

    Render::Device_Dx9* device() const { return m_device.get(); }
    Render::Camera* camera() const { return m_camera.get(); }
    Core::Httpd* httpd() const { return m_httpd.get(); }
    Client::CursorManager* cursorManager() const { return m_cursorManager.get(); }
    Game& game() { return m_game; }
    FukHelperHelper* archiveBuilder() const { return m_archiveBuilder.get(); }
    bool webFrontend() const { return m_webFrontend; }
    bool archiver() const { return m_archiver; }
    bool initDone() const { return m_initDone; }
    std::size_t requestCount() const { return m_requests.size(); }
    std::size_t currentRequest() const { return m_currentRequest; }

private:
    // Sets the general resource manager's byte budget.
    static void setResourceBudget(std::uint32_t bytes);
    void registerTypesAndConverters();
    void queueInitRequests(const Shared::TimeInfo& time);
    // Writes the back buffer to the snapshot file once the client shows the main menu (after the boot
    // video in front of it has ended), and asks the main loop to end.
    void takeSnapshot(Client::Client::Data& client);

    Core::RefPtr<Core::Core> m_core;
    Core::RefPtr<Render::Device_Dx9> m_device;
    Core::RefPtr<Render::Camera> m_camera;
    bool m_webFrontend = false;
    Core::RefPtr<Core::Httpd> m_httpd;
    // The process's navigation map and name manager, held for the game past their loader's reset.
    Core::RefPtr<Shared::NavMap> m_navMap;
    Core::RefPtr<Shared::NameMgr> m_names;
    Game m_game;
    Client::LoginData m_login;
    Core::RefPtr<Client::CursorManager> m_cursorManager;
    bool m_initDone = false;
    bool m_archiver = false;
    std::vector<std::unique_ptr<InitRequest>> m_requests;
    std::size_t m_currentRequest = 0;
    Core::RefPtr<FukHelperHelper> m_archiveBuilder;
    Core::RefPtr<Core::RegistryPage> m_page;
    HWND m_window = nullptr;
    std::unique_ptr<ArchiverReports> m_archiverReports;
    Terminate m_terminate;
    // Where the window's picture goes once the main menu is reached (developer builds).
    std::optional<std::string> m_snapshot;
};

} // namespace App
