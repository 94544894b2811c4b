/*
 * Runs the game's process inside one window, in two phases. Initialize() mounts the archives,
 * creates the device, camera, web server and cursor manager, and queues the slower start-up work;
 * update() then takes one step of that queue per frame, and only when the queue is finished does
 * it run the game or, in an archive build, report the outcome and end the process. render() draws
 * the client and presents, in both phases. windowProc() is static and finds the device through a
 * property on the window, so it works without an App object.
 */
#include "app/App.h"
#include "app/Archiver.h"
#include "app/CommandLine.h"
#include "app/FukHelperHelper.h"
#include "app/InitRequestSingleton.h"
#include "app/InitRequests.h"
#include "app/WebFrontend.h"
#include "app/WindowMessageDelegate.h"
#include "client/Client.h"
#include "client/ConvertIniData.h"
#include "client/ConvertOptionsIniData.h"
#include "client/CursorManager.h"
#include "client/State/StateMgr.h"
#include "client/Ui/UiProxySet.h"
#include "client/Ui/UiProxyVideo.h"
#include "components/Effects/ConvertEffect.h"
#include "core/Core.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "core/Registry.h"
#include "core/RegistryPage.h"
#include "core/Report.h"
#include "core/StringDatabase.h"
#include "core/Vfs/FsConversionProvider.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/archive/FukProvider.h"
#include "core/Vfs/httpd/Httpd.h"
#include "database/DatabaseTypes.h"
#include "l10n/Singleton.h"
#include "network/LobbyAddress.h"
#include "platform/os/Fatal.h"
#include "platform/render/D3dx.h"
#include "platform/window/WindowMessages.h"
#include "render/Camera.h"
#include "render/DeviceSettings.h"
#include "render/Device_Dx9.h"
#include "services/gui/InputHandler.h"
#include "services/serialization/TypeLibrary.h"
#include "shared/Data/Files/BinaryFileNodes.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Map/NavMap.h"
#include "shared/Names/NameMgr.h"
#include "shared/SharedTypes.h"
#include "shared/Sync/TimeInfo.h"

#include <cstdio>

namespace App {

namespace {

// Null while the window carries no such property, for instance when messages arrive before the
// device is set up. Callers must check for it.
Render::Device_Dx9* deviceOf(HWND window)
{
    return static_cast<Render::Device_Dx9*>(GetPropW(window, App::kDeviceProperty));
}

// Keeps an edge within near + least .. near + most, compared as unsigned values.
bool clampEdge(std::int32_t nearEdge, std::int32_t& farEdge, std::uint32_t least, std::uint32_t most)
{
    // Unsigned arithmetic: with a near edge of 0 and limits 640 and 1920, a far edge of 500
    // becomes 640 and 2500 becomes 1920. A far edge of -1 wraps to a huge value and so becomes
    // 1920, not 640.
    const std::uint32_t low = static_cast<std::uint32_t>(nearEdge) + least;
    const std::uint32_t high = static_cast<std::uint32_t>(nearEdge) + most;
    const auto edge = static_cast<std::uint32_t>(farEdge);
    // The result tells the caller whether the edge moved, which decides if the window has to be
    // resized at all.
    if (edge < low) {
        farEdge = static_cast<std::int32_t>(low);
        return true;
    }
    if (edge > high) {
        farEdge = static_cast<std::int32_t>(high);
        return true;
    }
    return false;
}

// Works in up to two passes. A client area outside the limits makes the window resize itself, and
// the WM_SIZE that this causes comes back here with a permitted size; only then does the device
// take the new size.
LRESULT onSize(HWND window)
{
    Render::Device_Dx9* device = deviceOf(window);
    // In full screen the size belongs to the display mode, so neither the limits nor the windowed
    // mode may be touched.
    if (device == nullptr || !device->isWindowed()) {
        return 0;
    }
    RECT client;
    GetClientRect(window, &client);
    RECT clamped = client;
    const bool widthChanged = clampEdge(clamped.left, clamped.right, App::kMinClientWidth, App::kMaxClientWidth);
    const bool heightChanged = clampEdge(clamped.top, clamped.bottom, App::kMinClientHeight, App::kMaxClientHeight);
    if (widthChanged || heightChanged) {
        // The limits are for the client area, but SetWindowPos takes the outer size, so the frame
        // for the window's style is added first. A client of 500 by 400 is clamped to 640 by 480
        // and the window ends up larger than that by its borders and caption.
        AdjustWindowRect(&clamped, GetWindowLongW(window, GWL_STYLE), false);
        // With SWP_NOMOVE and SWP_NOZORDER the position 0, 0 and HWND_TOP are ignored; only the
        // size changes.
        SetWindowPos(window, HWND_TOP, 0, 0, clamped.right - clamped.left, clamped.bottom - clamped.top,
                     SWP_NOMOVE | SWP_NOZORDER);
        return 1;
    }
    // Starts from the stored windowed mode so that the fields not set below keep their values.
    Render::DisplayMode mode = device->getWindowedMode();
    mode.width = static_cast<std::uint32_t>(client.right - client.left);
    mode.height = static_cast<std::uint32_t>(client.bottom - client.top);
    mode.flags = Render::DisplayMode::kFlagVerticalSync;
    device->setWindowedMode(mode);
    // The argument asks for full screen, so false applies the mode just stored and stays windowed.
    // It must follow setWindowedMode().
    device->displayModeSwitch(false);
    return 0;
}

void exitAtOnce(int exitCode) { os::exitProcess(exitCode); }

// The program's game serves with the process's rule tables, which its start-up loads.
const Shared::DataMgr& processRules()
{
    const Shared::DataMgr* rules = Shared::DataMgr::instance();
    if (rules == nullptr) {
        CORE_ERROR(Shared::DataMgr::kRuleTableErrorCode, "App::App", "the rule tables do not exist");
    }
    return *rules;
}

// The game's navigation map and name manager are the process's, which its start-up loads.
Shared::NavMap* processNavMap()
{
    Shared::NavMap* map = Shared::NavMap::instance();
    if (map == nullptr) {
        CORE_ERROR(Shared::NavMap::kErrorCode, "App::App", "the navigation map does not exist");
    }
    return map;
}

Shared::NameMgr* processNames()
{
    Shared::NameMgr* names = Shared::NameMgr::instance();
    if (names == nullptr) {
        CORE_ERROR(Shared::DataMgr::kRuleTableErrorCode, "App::App", "the name manager does not exist");
    }
    return names;
}

} // namespace

// The navigation map, the name manager and the rule tables must exist before an App is
// constructed. m_navMap and m_names are declared before m_game, so they are initialised before its
// constructor dereferences them and are released after the game is destroyed; keep that order in
// the header.
App::App(Core::Core& core)
    : m_core(&core), m_navMap(processNavMap()), m_names(processNames()),
      m_game(core, processRules(), *m_navMap, *m_names), m_terminate(&exitAtOnce)
{
}

// Defined here because the header only forward-declares ArchiverReports, and a unique_ptr needs
// the complete type to delete its object.
App::~App() = default;

LRESULT App::windowProc(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    // The delegate sees the message before it is handled, and its answer is not used: it can
    // observe a message but not hold it back from the switch below.
    if (const Core::RefPtr<WindowMessageDelegate>& delegate = windowMessageDelegate()) {
        tagMSG broadcast;
        broadcast.hwnd = window;
        broadcast.message = message;
        broadcast.wParam = wParam;
        broadcast.lParam = lParam;
        delegate->invoke(broadcast);
    }
    switch (message) {
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_SIZE: return onSize(window);
    case WM_ACTIVATE:
        if (Render::Device_Dx9* device = deviceOf(window)) {
            if (wParam == WA_INACTIVE) {
                device->onDeactivate();
            } else {
                device->onActivate();
            }
        }
        return 0;
    // Nothing is drawn here, since render() does that per frame. The BeginPaint and EndPaint pair
    // marks the window as painted; without it Windows would keep sending WM_PAINT.
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_SETCURSOR:
        if (Render::Device_Dx9* device = deviceOf(window)) {
            // Removes the system cursor so that only the device's own is seen. Returning 1 tells
            // Windows that the cursor has been dealt with, so it sets no class cursor over it.
            SetCursor(nullptr);
            device->showCursor(true);
        }
        return 1;
    // These keys never reach DefWindowProcW, which would otherwise turn Alt+F4 into WM_CLOSE, so
    // the quit message has to be posted here.
    case WM_SYSKEYDOWN:
        if (wParam == VK_RETURN) {
            // Alt+Enter: windowed to full screen and back.
            if (Render::Device_Dx9* device = deviceOf(window)) {
                // Passes the current state as the wanted one: windowed gives true, which asks for
                // full screen, and full screen gives false.
                device->displayModeSwitch(device->isWindowed());
            }
        } else if (wParam == VK_F4) {
            PostQuitMessage(0);
        }
        // Alt with any other key goes nowhere.
        return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

std::string App::numberedArchiveName(std::size_t digit) { return "dovar" + std::to_string(digit) + ".fuk"; }

void App::mountArchives()
{
    Core::FsRoot* tree = Core::FsRoot::instance();
    if (tree == nullptr || tree->root() == nullptr) {
        return;
    }
    Core::FsNode* root = tree->root();
    const auto mount = [root](const std::string& name, int mode) {
        Core::FsNode* archive = root->findChild(name);
        // A directory of the same name is no archive and is passed over like a missing file.
        if (archive == nullptr || archive->isDirectory()) {
            return;
        }
        const auto provider = Core::makeRef<Core::FukProvider>();
        Core::FukProvider::mount(archive, provider.get(), root, mode);
    };
    // The order of mounting decides which copy of a file is found. These two go behind what the
    // tree already holds, while the numbered ones go in front, the later before the earlier, so
    // dovar1.fuk comes ahead of dovar0.fuk, and both ahead of dovar.fuk.
    mount(kDataArchive, Core::FsNode::kInsertBehind);
    mount(kTextArchive, Core::FsNode::kInsertBehind);
    for (std::size_t digit = 0; digit < kNumberedArchives; ++digit) {
        mount(numberedArchiveName(digit), Core::FsNode::kInsertInFront);
    }
}

// Does nothing when there is no resource manager. The start-up budget is 48 MiB and the running
// one 12 MiB.
void App::setResourceBudget(std::uint32_t bytes)
{
    if (Core::GenericManager* manager = Core::GenericManager::instance()) {
        manager->setBudget(bytes);
    }
}

// Overwrites the whole structure, so a caller must set its own fields afterwards, as Initialize()
// does.
void App::setupDevice(Render::DeviceSettings& settings) { settings = Render::DeviceSettings::defaults(); }

// The order matters: archives are mounted before the shader handles are registered from the tree's
// root, and the device and cursor manager exist before the requests that receive them are queued.
// The game itself is not ready on return; update() has to work through the queue first.
void App::Initialize(HWND window, const CommandLine& commandLine, const Shared::TimeInfo& time)
{
    m_window = window;
    Core::Registry* registry = Core::Registry::instance();
    // Without a registry there is no page, and the settings are then simply not written.
    m_page = registry != nullptr ? registry->findPage(Core::Registry::kApplicationPage) : nullptr;

    m_initDone = false;
    m_snapshot = commandLine.snapshot;
    m_archiver = commandLine.buildArchives;
    // Building archives leaves the web server off.
    m_webFrontend = commandLine.httpActive && !m_archiver;
    if (m_page) {
        Core::StringDatabase& strings = *Core::StringDatabase::instance();
        m_page->setInt(strings.intern(Core::Registry::kBuildArchives), m_archiver ? 1 : 0);
        m_page->setInt(strings.intern(Core::Registry::kHttpActive), m_webFrontend ? 1 : 0);
        WebFrontend::writeAddressSettings(*m_page, commandLine);
    }
    if (m_archiver) {
        m_archiverReports = std::make_unique<ArchiverReports>();
    }

    mountArchives();
    setResourceBudget(kStartupBudget);
    if (const Core::FsRoot* tree = Core::FsRoot::instance()) {
        Render::Device_Dx9::registerShaderHandles(tree->root());
    }

    m_device = Core::makeRef<Render::Device_Dx9>();
    Render::DeviceSettings settings;
    setupDevice(settings);
    settings.mode.width = kDeviceSize;
    settings.mode.height = kDeviceSize;
    settings.window = window;
    settings.textureBudget = kTextureBudget;
    settings.vertexBufferBudget = kVertexBufferBudget;
    settings.indexBufferBudget = kIndexBufferBudget;
    if (m_archiver) {
        settings.deviceType = Render::DeviceSettings::NullReference;
    }
    // Showing the window sends messages such as WM_SIZE and WM_ACTIVATE straight into
    // windowProc(), which ignores them for as long as the window carries no device.
    ShowWindow(window, SW_SHOWNORMAL);
    m_device->setup(&settings);

    m_camera = Core::makeRef<Render::Camera>();
    m_camera->aspect = 1.0f;
    m_camera->position = Render::Vector4{0.0f, 15.0f, -12.0f, 1.0f};
    m_camera->target = Render::Vector4{0.0f, 5.0f, 0.0f, 1.0f};
    m_camera->applyMode();
    m_camera->updateView();

    // The server object is created in either case but started only with the web front end on, so
    // httpd() being set does not mean that it runs.
    m_httpd = Core::makeRef<Core::Httpd>();
    if (m_webFrontend) {
        WebFrontend::startServer(*m_httpd, commandLine);
    }

    m_cursorManager = Core::makeRef<Client::CursorManager>();
    registerTypesAndConverters();
    // The lobby and punch-through service of network games, as "/ini/lobby.ini" names it.
    const Network::LobbyAddress lobby = Network::LobbyAddress::read();
    // Reads the whole configuration, changes the two lobby fields and writes it back, which keeps
    // the others. This comes before the game's own request is queued.
    NetAccess::Config network = m_game.networkConfig();
    network.lobbyHost = lobby.host;
    network.lobbyPort = lobby.port;
    m_game.setNetworkConfig(network);
    queueInitRequests(time);
}

// The type library and the file tree must exist by now. The provider is rescanned after each group
// of additions.
void App::registerTypesAndConverters()
{
    Serialization::TypeLibrary& library = *Serialization::TypeLibrary::instance();
    Database::registerDatabaseTypes(library);
    Shared::registerSharedTypes(library);
    Shared::createBinaryFileNodes();
    Core::FsConversionProvider* conversions = Core::FsRoot::instance()->conversionProvider();
    Core::FsConversionProvider::rescan(conversions);

    Core::FsConversionProvider::addConverter(Core::makeRef<Client::ConvertIniData>().get(), conversions);
    Core::FsConversionProvider::addConverter(Core::makeRef<Client::ConvertOptionsIniData>().get(), conversions);
    Core::FsConversionProvider::rescan(conversions);

    Core::FsConversionProvider::addConverter(Core::makeRef<Components::ConvertEffect>().get(), conversions);
    Core::FsConversionProvider::rescan(conversions);
}

// Requests run in the order queued: the map and the rule tables first, then the cursor manager,
// then the game that is handed it, and the archive builder last.
void App::queueInitRequests(const Shared::TimeInfo& time)
{
    addInitRequest(std::make_unique<InitRequestSingleton<Shared::NavMap>>());
    addInitRequest(std::make_unique<InitRequestSingleton<Shared::DataMgr>>());
    addInitRequest(std::make_unique<InitRequest1<Client::CursorManager, Core::RefPtr<Render::Device>>>(
        m_cursorManager.get(), Core::RefPtr<Render::Device>(m_device.get())));
    addInitRequest(std::make_unique<InitRequest5<Game, const Shared::TimeInfo&, Core::RefPtr<Render::Device>,
                                                 Core::RefPtr<Client::CursorManager>, HWND, const Client::LoginData&>>(
        &m_game, time, Core::RefPtr<Render::Device>(m_device.get()), m_cursorManager, m_window, m_login));
    if (m_archiver) {
        m_archiveBuilder = Core::makeRef<FukHelperHelper>();
        addInitRequest(std::make_unique<InitRequest0<FukHelperHelper>>(m_archiveBuilder.get()));
    }
}

// A null request or one for an object already waiting is refused with false, and the refused
// request is destroyed. Finished requests leave an empty slot, which the search skips, so an
// object whose request is done can be queued again.
bool App::addInitRequest(std::unique_ptr<InitRequest> request)
{
    if (!request) {
        return false;
    }
    for (const std::unique_ptr<InitRequest>& queued : m_requests) {
        if (queued && queued->object() == request->object()) {
            return false;
        }
    }
    m_requests.push_back(std::move(request));
    return true;
}

bool App::runInitRequest()
{
    if (m_currentRequest < m_requests.size()) {
        // A request that returns false stays current and is continued in the next frame. Finished
        // ones are freed, but their slots stay so that m_currentRequest remains a valid index.
        if (m_requests[m_currentRequest]->process()) {
            m_requests[m_currentRequest].reset();
            ++m_currentRequest;
        }
    }
    // Checked after the step, so the call that finishes the last request already returns true.
    // With four requests of one step each, the first three calls return false and the fourth true;
    // an empty queue gives true at once.
    return m_currentRequest >= m_requests.size();
}

// Nothing to add here. update() calls this once, in the frame that finishes the last request.
void App::onInitialized() {}

bool App::update(const Shared::TimeInfo& time)
{
    if (m_initDone) {
        if (m_archiver) {
            // The archives are built: the process ends here, with the builder's outcome.
            const std::vector<std::string> none;
            const int exitCode = reportArchiverResult(m_archiveBuilder ? m_archiveBuilder->errors() : none);
            // Released before m_terminate, since the default one ends the process on the spot and
            // returns to nothing here.
            m_archiverReports.reset();
            m_terminate(exitCode);
        } else {
            m_game.update(time);
        }
    } else if (runInitRequest()) {
        // The frame that completes the start-up only switches over; the game's first update comes
        // in the next frame.
        setResourceBudget(kRunningBudget);
        m_initDone = true;
        onInitialized();
    }
    // Dispatched in both phases, so queued messages are also delivered while start-up work is
    // still running.
    if (Core::MessageQueue* queue = Core::ThreadSystemQueue::get()) {
        queue->dispatchAll();
    }
    return true;
}

void App::render()
{
    if (Client::Client::Data* client = m_game.getClient()) {
        client->draw();
        // Taken between drawing and presenting, because the back buffer's contents may be lost
        // once it has been presented.
        if (m_snapshot) {
            takeSnapshot(*client);
        }
    }
    if (m_device) {
        m_device->present();
    }
}

void App::takeSnapshot(Client::Client::Data& client)
{
    const Client::StateMgr* states = client.getStateMgr();
    // Leaving early keeps m_snapshot set, so render() tries again in the next frame until the menu
    // is there.
    if (states == nullptr || states->currentState() != Client::StateMgr::kMainMenu || !m_device ||
        m_device->d3dDevice() == nullptr) {
        return;
    }
    // The main menu shows once the boot video in front of it has ended.
    if (Client::UiProxySet* proxies = client.getUiProxies(); proxies != nullptr && !proxies->video().entries().empty()) {
        return;
    }
    // Copied before the reset, which makes this the only attempt: even if saving fails, later
    // frames do not try again.
    const std::string path = *m_snapshot;
    m_snapshot.reset();
    IDirect3DSurface9* back = nullptr;
    const bool written = SUCCEEDED(m_device->d3dDevice()->GetRenderTarget(0, &back)) &&
                         SUCCEEDED(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_PNG, back, nullptr, nullptr));
    // GetRenderTarget adds a reference to the surface, which has to be given back whether or not
    // the picture was saved.
    if (back != nullptr) {
        back->Release();
    }
    // Where the window stands on the screen, for whoever checks that it fits there.
    RECT frame;
    if (GetWindowRect(m_window, &frame)) {
        std::printf("merchant: window frame %d,%d to %d,%d, %s\n", frame.left, frame.top, frame.right, frame.bottom,
                    m_device->isWindowed() ? "windowed" : "full screen");
    }
    std::printf(written ? "merchant: main menu reached, picture written to %s\n"
                        : "merchant: main menu reached, the picture could not be written to %s\n",
                path.c_str());
    std::fflush(stdout);
    // The exit code tells the caller how it went: 0 when the picture was written, 1 when not.
    PostQuitMessage(written ? 0 : 1);
}

void App::shutdown()
{
    // The game stops first, while the map and the cursor manager it was given are still in place.
    // Resetting the map's singleton afterwards does not free the map, because m_navMap holds a
    // reference until the App is destroyed.
    m_game.shutdown();
    Shared::NavMap::reset();
    NL10nIntern::shutdown();
    if (m_webFrontend && m_httpd) {
        m_httpd->stop();
    }
    if (m_cursorManager) {
        m_cursorManager->release();
    }
    m_archiverReports.reset();
}

void App::onWindowMessage(const tagMSG& message)
{
    // There is no client until the game has created one, and messages are then forwarded with a
    // null GUI host.
    Client::Client::Data* client = m_game.getClient();
    NGFxGUI::forwardWindowMessage(message, client != nullptr ? client->getGuiHost() : nullptr);
}

} // namespace App
