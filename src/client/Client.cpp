/*
 * Runs the game client from start-up to shutdown. The caller repeats create() until it returns
 * true, because start-up waits for background loading and m_initStep remembers where to go on.
 * From then on a frame is update(), which opens the device's frame and advances the services,
 * followed by draw(), which closes it. Option messages and the device's reset delegate change the
 * display between those steps, working on the same m_options, m_links and m_device that start-up
 * filled. shutdown() releases the parts in an order that lets each one still reach what it uses.
 */
#include "client/Client.h"

#include "client/CursorManager.h"
#include "client/Gui/InitGui.h"
#include "client/Ui/Observation.h"
#include "client/ShaderCache.h"
#include "components/Asset/AssetDatabase.h"
#include "client/View/Helper/ParticleAnimators.h"
#include "components/EffectSystem.h"
#include "components/Effects/EffectDataMgr.h"
#include "components/MotionManager.h"
#include "core/Core.h"
#include "core/Hash.h"
#include "core/Messaging/Message.h"
#include "core/Registry.h"
#include "core/RegistryPage.h"
#include "core/StringDatabase.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/FsSoftLinkProvider.h"
#include "l10n/L10n.h"
#include "platform/kit/TickSource.h"
#include "platform/window/WindowSystem.h"
#include "render/CommandBuffer_Dx9.h"
#include "render/Context.h"
#include "render/Device.h"
#include "render/DeviceCaps.h"
#include "render/Device_Dx9.h"
#include "render/Helpers/BackdropPass.h"
#include "render/MirrorCamera.h"
#include "render/Skinner.h"
#include "services/gui/CGFxPlayer.h"
#include "services/integration/ConsoleUtility_Win32.h"
#include "services/integration/Platform_Win32.h"
#include "services/integration/Voice/Voice_Win32.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/ActionContext.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Client::Client {

namespace {

// The page "Application" of the registry; none without a registry.
Core::RegistryPage* applicationPage()
{
    Core::Registry* registry = Core::Registry::instance();
    return registry != nullptr ? registry->findPage(Core::Registry::kApplicationPage) : nullptr;
}

// A missing registry, page, string database or entry counts as 0, so the flag is off unless a
// nonzero number is stored.
bool registryFlag(const char* key)
{
    Core::RegistryPage* page = applicationPage();
    Core::StringDatabase* strings = Core::StringDatabase::instance();
    return page != nullptr && strings != nullptr && page->getInt(strings->intern(key), 0) != 0;
}

std::uint32_t sizeValue(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// A rate of the options as the mode's 16 bits (-1 asks for the desktop's).
std::uint16_t rateValue(std::int32_t value) { return static_cast<std::uint16_t>(value); }

} // namespace

// The generator starts from a fixed seed, so numbers drawn before the last start-up step are the
// same in each run; that step reseeds it from the tick counter when there is a tick source.
Data::Data(Core::Core& core)
    : m_core(&core), m_rtEvents(*this), m_queue(Core::RefPtr<Core::MessageQueue>::adopt(new Core::MessageQueue())),
      m_random(kRandomSeed)
{
    // Made here and not in a start-up step, because the first call of initSteps already hands it
    // to the asset database.
    m_effects = Core::makeRef<Components::EffectSystem>();
    registerParticleAnimators(*m_effects->particleMgr());
    // The effects switch follows the options each time they are read.
    m_optionsConnection = m_queue->connect(UserOptions::kOptionsChangedId, this, &Data::onOptionsChanged);
}

Data::~Data() = default;

// Null until the platform exists, and also when its console utility is of another type than the
// Win32 one, so callers must test the result.
Integration::Voice_Win32* Data::getVoice()
{
    if (!m_platform) {
        return nullptr;
    }
    auto* utility = dynamic_cast<Integration::ConsoleUtility_Win32*>(m_platform->getConsoleUtility());
    return utility != nullptr ? utility->getVoice() : nullptr;
}

// Returns false as long as init is unfinished; the caller tries again in a later frame. Once init
// is done, it queues the states that lead to the main menu from wherever the state manager stands.
bool Data::create(const Shared::TimeInfo& time, Render::Device* device, CursorManager* cursors, ServerAccess* game,
                  const LoginData& login, HWND window)
{
    if (!init(time, device, cursors, game, window, login)) {
        return false;
    }
    const std::uint32_t current = m_stateMgr.currentState();
    // Caught in the middle of a transition: the states still queued are dropped first, so that
    // leaving the game and then the main menu are the only ones left to follow.
    if ((current & StateMgr::kTransitionMask) != 0) {
        m_stateMgr.clearStateQueue();
        m_stateMgr.setForced(true);
        m_stateMgr.pushState(StateMgr::kLeaveGame);
        m_stateMgr.pushState(StateMgr::kMainMenu);
        return true;
    }
    // With no state or the main menu in effect nothing is queued. A front end state goes straight
    // to the menu, while an in-game state must pass through kLeaveGame first.
    const std::uint32_t last = m_stateMgr.effectiveState();
    if (last == StateMgr::kMainMenu || last == 0) {
        return true;
    }
    if ((last & StateMgr::kFrontEndMask) != 0) {
        m_stateMgr.pushState(StateMgr::kMainMenu);
    } else if ((last & StateMgr::kInGameMask) != 0) {
        m_stateMgr.pushState(StateMgr::kLeaveGame);
        m_stateMgr.pushState(StateMgr::kMainMenu);
    }
    return true;
}

bool Data::init(const Shared::TimeInfo& time, Render::Device* device, CursorManager* cursors, ServerAccess* game,
                HWND window, const LoginData& login)
{
    // The result is kept so that the boot image can be submitted on a waiting frame as well as on
    // the finishing one. The pass may have been created within this very call. Only the submit
    // happens here; no frame is opened or ended.
    const bool ready = initSteps(time, device, cursors, game, window, login);
    if (m_bootScreen && m_device) {
        m_device->submit(m_bootScreen.get());
    }
    return ready;
}

// A resumable sequence. Each block runs when m_initStep has its value and sets the next value at
// its end, so one call can pass through several blocks. A return of false leaves m_initStep alone,
// and the next call repeats that block from its top; whatever stands before a return false must
// therefore bear being called again.
bool Data::initSteps(const Shared::TimeInfo& time, Render::Device* device, CursorManager* cursors, ServerAccess* game,
                     HWND window, const LoginData& login)
{
    if (!m_assets) {
        m_assets = Core::makeRef<Components::AssetDatabase>(device);
        m_assets->setAuxiliary(m_effects.get());
    }
    if (!m_platform) {
        // The user folder is mounted one frame before anything is read from it.
        m_platform = Core::makeRef<Integration::Platform_Win32>(*m_core, Integration::Platform_Win32::kClientProductFolder,
                                                               Integration::Platform_Win32::kClientPublisherFolder);
        m_platform->mountUserFolder(Integration::Platform_Win32::kClientSaveSignature);
        return false;
    }
    if (m_initStep == InitStep::Options) {
        // Both are called before either result is tested, so that one still waiting does not keep
        // the other from starting. Joined in a single condition, the second call would be skipped
        // whenever the first failed.
        const bool controls = m_controls.init(this);
        const bool options = m_options.init(this);
        if (!controls || !options) {
            return false;
        }
        m_initStep = InitStep::Device;
    }
    if (m_initStep == InitStep::Device) {
        // This step repeats while the boot image loads; the test keeps the modes, connections and
        // motion managers from being set up again once a device is stored.
        if (!m_device) {
            takeDevice(device, window);
        }
        // The start-up goes on once the boot image is on the screen: its material, shaders and
        // image load in the background, and the frames before that show only the cleared screen.
        if (!showBootScreen() || !bootImageShown()) {
            return false;
        }
        m_cursors = cursors;
        m_initStep = InitStep::Parts;
    }
    if (m_initStep == InitStep::Parts) {
        // Empty slots are skipped. The first manager that is not ready ends the pass, and the next
        // pass asks again from the first slot.
        for (const Core::RefPtr<Components::MotionManager>& motion : m_motion) {
            if (motion && !motion->load(false)) {
                return false;
            }
        }
        if (Core::L10n* pending = Core::L10n::instance();
            pending != nullptr && !Core::L10n::loadGlobalTable(bootLanguage(m_options.current.values.game.language),
                                                               pending)) {
            return false;
        }
        // The order in the condition matters: the rules are tested for null before they are
        // dereferenced, and configuration, simulation and views are initialised only after the
        // assets report loaded. If the views fail, the next pass calls the earlier ones again too.
        const Shared::DataMgr* rules = m_rules;
        if (!m_assets->load() || rules == nullptr || !m_clientConfig.init(this) ||
            !m_simulation.init(this, *rules) || !m_viewMgr.init(this)) {
            return false;
        }
        m_initStep = InitStep::Wiring;
    }
    if (m_initStep == InitStep::Wiring) {
        // Called again on each repeat of this step, while the flag below limits the mission texts
        // to one registration.
        m_stateMgr.init(this, getSendQueue());
        if (!m_missionTextsRegistered) {
            m_missionTexts.registerTexts(this);
            m_missionTextsRegistered = true;
        }
        if (!loadMissionProgress(*this, m_missionProgress) || !m_sound.init(this)) {
            return false;
        }
        m_sound.update(0.0f, false);
        m_initStep = InitStep::Gui;
    }
    if (m_initStep == InitStep::Gui) {
        const bool gui = NGFxGUI::initGui(*this, m_gui);
        // The GUI player, once there is one, hears the client's GUI signals.
        if (NGFxGUI::CGFxPlayer* player = m_gui.player; gui && player != nullptr) {
            m_guiSignals.subscribe(player->messageQueue());
        }
        // Connected even if the GUI is not ready yet; the step ends only in a pass where GUI,
        // proxies and lobby all succeed.
        const bool proxies = m_uiProxies.connect(this);
        const bool lobby = m_mainApp.init(this);
        if (!gui || !proxies || !lobby) {
            return false;
        }
        // Reached in just one pass, since nothing below returns false. It stands before
        // createRenderTargets because that method asks the game proxy for its loading capture.
        m_uiProxies.prepareGameProxy();
        createRenderTargets();
        m_effects->dataMgr()->requestSettings();
        m_effects->dataMgr()->loadEffects();
        // With an owner set, SendActionQueue::send can reach a Translation; requests sent before
        // this point would be dropped unwritten.
        m_receiveQueue.setOwner(this);
        m_sendQueue.setOwner(this);
        m_translation.clear();
        if (const kit::TickSource* clock = kit::TickSource::instance()) {
            m_random.seed(static_cast<std::uint32_t>(clock->tickCounter()));
        }
        m_serverAccess = game;
        m_userAccount.init(this, login);
        m_time = time;
        m_initStep = InitStep::Done;
    }
    return true;
}

// Takes over the device and brings options and display modes into agreement. The flag save gathers
// whether anything in the options was altered on the way, so that the file is written at most once
// here.
void Data::takeDevice(Render::Device* device, HWND window)
{
    bool save = false;
    // Comes first because the shader level and both display modes below are read from the options
    // that safe mode may have changed.
    if (Core::RegistryPage* page = applicationPage()) {
        save = m_options.applySafeMode(*page);
    }

    // The provider of the links that showBootScreen and createRenderTargets put into the file
    // tree. Both recognise their own nodes later by comparing a node's provider with this one, so
    // it must stay the same object.
    m_links = Core::makeRef<Core::FsSoftLinkProvider>();
    Core::FsRoot* root = Core::FsRoot::instance();
    m_shaderCache = Core::makeRef<ShaderCache>(root != nullptr ? root->findNode("/shader") : nullptr);
    m_shaderCache->mountLevel(ShaderCache::levelForPerformance(m_options.current.values.video.shaderPerformance));

    m_shaderLevelConnection = m_queue->connect(kShaderLevelChangedId, this, &Data::onShaderLevelChanged);
    m_renderTargetConnection = m_queue->connect(kRenderTargetsChangedId, this, &Data::onRenderTargetsChanged);

    m_device = device;
    m_window = window;
    // Only the Direct3D 9 device offers the reset delegate; with another device onDeviceEvent is
    // not connected.
    if (auto* dx9 = dynamic_cast<Render::Device_Dx9*>(device)) {
        m_deviceConnection = dx9->resetDelegate().connect(this, &Data::onDeviceEvent);
    }
    if (device == nullptr) {
        return;
    }

    OptionValues::Video& video = m_options.current.values.video;
    // Starts from the device's own mode, so that fields not set below, such as the format, keep
    // the device's value.
    Render::DisplayMode windowed = device->getWindowedMode();
    windowed.width = sizeValue(video.windowedWidth);
    windowed.height = sizeValue(video.windowedHeight);
    windowed.flags = video.vsync ? Render::DisplayMode::kFlagVerticalSync : 0;
    windowed.refreshRate = rateValue(video.windowedRate);
    windowed = fitDisplayMode(*device, windowed, false);
    // A stored rate is used once and then set to 0. With 60 in the options, this start asks for
    // 60, stores 0 and saves; the next start asks for 0. A size that the fitting changed is saved
    // in the same way.
    save = save || sizeValue(video.windowedWidth) != windowed.width ||
           sizeValue(video.windowedHeight) != windowed.height || video.windowedRate != 0;
    video.windowedWidth = static_cast<std::int32_t>(windowed.width);
    video.windowedHeight = static_cast<std::int32_t>(windowed.height);
    video.windowedRate = 0;
    device->setWindowedMode(windowed);

    Render::DisplayMode fullScreen = device->getFullscreenMode();
    fullScreen.width = sizeValue(video.fullScreenWidth);
    fullScreen.height = sizeValue(video.fullScreenHeight);
    fullScreen.flags = video.vsync ? Render::DisplayMode::kFlagVerticalSync : 0;
    fullScreen.refreshRate = rateValue(video.fullScreenRate);
    // Unlike the windowed mode, this one is matched against the modes the device lists.
    fullScreen = fitDisplayMode(*device, fullScreen, true);
    save = save || sizeValue(video.fullScreenWidth) != fullScreen.width ||
           sizeValue(video.fullScreenHeight) != fullScreen.height || video.fullScreenRate != 0;
    video.fullScreenWidth = static_cast<std::int32_t>(fullScreen.width);
    video.fullScreenHeight = static_cast<std::int32_t>(fullScreen.height);
    video.fullScreenRate = 0;
    device->setFullscreenMode(fullScreen);
    // Switches only after both modes are set, so that either choice finds its fitted mode in
    // place.
    device->displayModeSwitch(video.fullScreen);

    // Each manager gets a skinner of its own. They are only created here; their data is loaded in
    // the Parts step.
    for (Core::RefPtr<Components::MotionManager>& motion : m_motion) {
        const Core::RefPtr<Render::Skinner> skinner = device->create<Render::Skinner>();
        motion = Core::makeRef<Components::MotionManager>(device, skinner.get());
    }

    // In the condition below applyFirstRun stands before save, so that it is called on each run
    // and not just when something changed.
    Render::DeviceCaps caps{};
    device->getCaps(&caps);
    // The first run saves the options itself.
    if (!m_options.applyFirstRun(caps) && save) {
        m_options.save();
    }
}

void Data::onShaderLevelChanged(const Core::Message&)
{
    if (m_shaderCache) {
        m_shaderCache->mountLevel(ShaderCache::levelForPerformance(m_options.current.values.video.shaderPerformance));
    }
}

void Data::onRenderTargetsChanged(const Core::Message&) { createRenderTargets(); }

// Carries a change made on the device back into the options, for example a resized window: with
// 1280 x 720 stored and 1400 x 800 on the device, the new size is stored and saved. In full screen
// only the flag is followed, not the size. Comparing first avoids writing the file when nothing
// differs.
void Data::onDeviceEvent(Render::Device* device)
{
    if (device == nullptr) {
        return;
    }
    OptionValues::Video& video = m_options.current.values.video;
    if (device->isWindowed()) {
        const Render::DisplayMode windowed = device->getWindowedMode();
        if (windowed.width != sizeValue(video.windowedWidth) || windowed.height != sizeValue(video.windowedHeight)) {
            video.windowedWidth = static_cast<std::int32_t>(windowed.width);
            video.windowedHeight = static_cast<std::int32_t>(windowed.height);
            m_options.save();
        }
        if (video.fullScreen) {
            video.fullScreen = false;
            m_options.save();
        }
    } else if (!video.fullScreen) {
        video.fullScreen = true;
        m_options.save();
    }
    // Draws the boot image again in a frame of its own, whereas init only submits it.
    if (m_bootScreen) {
        device->beginFrame();
        device->submit(m_bootScreen.get());
        device->endFrame();
    }
}

// Turns a wished mode into one the device can be given. Placeholders for the desktop's values are
// replaced first, then the size is clamped, and for full screen the result is exchanged for a
// listed mode. The flags of the wish survive all of this.
Render::DisplayMode Data::fitDisplayMode(const Render::Device& device, Render::DisplayMode mode, bool fullScreen)
{
    const Render::DisplayMode desktop = device.getDesktopMode();
    // Kept aside because mode may be replaced as a whole below, by the desktop's or a listed one,
    // and would lose the vertical sync wish.
    const std::uint16_t flags = mode.flags;
    if (mode.refreshRate == kDesktopRefresh) {
        mode.refreshRate = desktop.refreshRate;
    }
    // One placeholder is enough to take the desktop mode whole, including its refresh rate, so a
    // rate given together with it is lost.
    if (mode.width == kDesktopSize || mode.height == kDesktopSize) {
        mode = desktop;
    }
    mode.width = std::clamp(mode.width, kMinWidth, kMaxWidth);
    mode.height = std::clamp(mode.height, kMinHeight, kMaxHeight);
    if (fullScreen) {
        std::vector<Render::DisplayMode> modes;
        device.enumerateDisplayModes(desktop.format, modes);
        const Render::DisplayMode* best = nullptr;
        // Modes larger than the wish in either direction are out. Of the rest, a wider or taller
        // one replaces the best so far, and at equal size one with the wished rate does. For 1280
        // x 1024 at 60 and the list 1024 x 768 at 60, 1280 x 1024 at 75, 1280 x 1024 at 60, the
        // choice moves through all three and ends on the last.
        for (const Render::DisplayMode& candidate : modes) {
            if (candidate.width > mode.width || candidate.height > mode.height) {
                continue;
            }
            if (best == nullptr || candidate.width > best->width || candidate.height > best->height ||
                (candidate.width == best->width && candidate.height == best->height &&
                 candidate.refreshRate == mode.refreshRate)) {
                best = &candidate;
            }
        }
        // When no listed mode fits, the desktop mode is taken as it is, without the clamping
        // above.
        mode = best != nullptr ? *best : desktop;
    }
    mode.flags = flags;
    return mode;
}

// Applies the detail level of the options: it sets the sizes and texture detail of that level,
// then exchanges the links in the render target folder so that its file names lead to the files of
// the level's set.
void Data::createRenderTargets()
{
    // The level comes from the user's options file: kept inside the table.
    const std::int32_t level = std::clamp(m_options.current.values.townView.details, 0, kMaxRenderTargetLevel);
    // An unchanged level ends here, so a repeated message does not rebuild the links.
    if (level == m_renderTargetLevel) {
        return;
    }
    const RenderTargetLevel& row = kRenderTargetLevels[static_cast<std::size_t>(level)];
    m_renderTargetLevel = level;
    Render::MirrorCamera::setBackBufferSize(row.depthWidth, row.depthHeight);
    if (m_device) {
        m_device->setTextureDetail(row.textureReduction);
    }
    m_uiProxies.game().createLoadingCapture();

    Core::FsRoot* root = Core::FsRoot::instance();
    Core::FsNode* folder = root != nullptr ? root->findNode(kRenderTargetFolder) : nullptr;
    if (folder == nullptr || !m_links) {
        return;
    }
    // Gathered first and removed afterwards, because taking a node out during the walk would break
    // the sibling chain being followed. Only nodes of m_links are gathered; real files stay.
    std::vector<Core::FsNode::Link> links;
    for (Core::FsNode* child = folder->firstChild(); child != nullptr; child = child->nextSibling()) {
        if (!child->isDirectory() && child->provider() == m_links.get()) {
            links.emplace_back(child);
        }
    }
    for (const Core::FsNode::Link& link : links) {
        Core::FsNode::removeChild(folder, link.get());
    }

    // Two digits with a leading zero: set 3 is looked for as the folder "03".
    char setName[8];
    std::snprintf(setName, sizeof setName, "%02u", row.set);
    const Core::FsNode* set = folder->findChild(setName);
    if (set == nullptr || !set->isDirectory()) {
        return;
    }
    // Collected before the links are made, again to keep the walk apart from changes to the tree.
    std::vector<Core::FsNode::Link> targets;
    for (Core::FsNode* child = set->firstChild(); child != nullptr; child = child->nextSibling()) {
        const std::string_view name = child->name();
        if (!child->isDirectory() && name.ends_with(kRenderTargetSuffix)) {
            targets.emplace_back(child);
        }
    }
    for (const Core::FsNode::Link& target : targets) {
        // A node that already has this name makes room for the link, whichever provider it came
        // from.
        if (Core::FsNode* existing = folder->findChild(target->name())) {
            Core::FsNode::removeChild(folder, existing);
        }
        // The link keeps the target's name but stands one folder higher, so the same path leads to
        // another set's file after a level change.
        const Core::FsNode::Link link = Core::FsSoftLinkProvider::createNode(target->pathHash(), m_links.get(),
                                                                             target->name());
        Core::FsNode::insertInto(link.get(), Core::FsNode::kInsertInFront, folder);
    }
}

// Returns true on each path, also when no image can be found, so a lacking image does not stop the
// start-up. Whether there is something to show is told by m_bootScreen alone, which stays empty in
// those cases.
bool Data::showBootScreen()
{
    if (m_bootScreen || registryFlag(Core::Registry::kBuildArchives)) {
        return true;
    }
    Core::FsRoot* root = Core::FsRoot::instance();
    if (root == nullptr || !m_links || !m_device) {
        return true;
    }
    const std::string language = bootLanguage(m_options.current.values.game.language);
    const std::string image = language + ".dds";
    // The hash of the prefix is the start value for hashing the image name, which for the language
    // "de" is "de.dds". If no node has that hash, the file is looked up by its path in the
    // language's folder instead.
    const Core::FsNode* file = root->findNodeByHash(Core::hashString(Core::hashString(0, kBootImagePrefix), image.c_str()));
    if (file == nullptr) {
        file = root->findNode(("/ui/locale/" + language + kBootImageFile).c_str());
    }
    if (file == nullptr || file->isDirectory()) {
        return true;
    }
    // Only a link made by this client is removed; a real file of that name stays, and the new link
    // is inserted in front.
    if (Core::FsNode* old = root->root()->findChild(kBootLogoName); old != nullptr && old->provider() == m_links.get()) {
        Core::FsNode::removeChild(root->root(), old);
    }
    const Core::FsNode::Link link = Core::FsSoftLinkProvider::createNode(file->pathHash(), m_links.get(), kBootLogoName);
    Core::FsNode::insertInto(link.get(), Core::FsNode::kInsertInFront, root->root());
    m_bootScreen = Render::createBackdropPass(*m_device);
    return true;
}

// Tells whether start-up may go on. Without a boot screen, or without the Direct3D 9 counters to
// judge by, there is nothing to wait for. Otherwise it counts the waiting calls: with a limit of 3
// the fourth one gives up and returns true.
bool Data::bootImageShown()
{
    const auto* dx9 = dynamic_cast<const Render::Device_Dx9*>(m_device.get());
    if (!m_bootScreen || dx9 == nullptr) {
        return true;
    }
    const auto& frame = dx9->frameStatistics();
    // Both tests are needed: a frame that drew nothing has no unit that was not ready either.
    if (frame[Render::CommandBuffer_Dx9::Dips] > 0 && frame[Render::CommandBuffer_Dx9::UnitNotReady] == 0) {
        return true;
    }
    // An image that cannot load (a broken material or shader) does not hold the start-up.
    return ++m_bootFrames > kBootImageFrames;
}

// The result becomes part of file paths and selects the text table, so a value that is not a
// language name is replaced by the fallback, and a valid one is put in lower case.
std::string Data::bootLanguage(std::string_view language)
{
    if (!OptionValues::isLanguageName(language)) {
        return kFallbackLanguage;
    }
    std::string lower(language);
    // The character goes in as unsigned char because tolower is undefined for negative values
    // other than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// One frame's work, in an order that matters: received actions change the data before the
// simulation steps, the messages queued up to then are dispatched next, and state manager,
// proxies, GUI and views follow with the result. The device's frame opened here stays open until
// draw().
void Data::update(const Shared::TimeInfo& time)
{
    m_time = time;
    m_mainApp.update(time.seconds);
    if (m_device) {
        m_device->beginFrame();
    }
    executeReceivedActions();
    m_simulation.update();
    m_queue->dispatchAll();
    const Shared::StepTimer* timer = m_simulation.timer();
    // Without a timer the step is 0, so the first motion manager gets no time to advance.
    const float step = timer != nullptr ? timer->stepSeconds() : 0.0f;
    if (m_effects) {
        m_effects->update(time.seconds);
    }
    m_stateMgr.update();
    m_uiProxies.update(time.seconds);
    NGFxGUI::CGFxPlayer* player = m_gui.player;
    if (!m_guiDisabled) {
        if (NGFxGUI::InputHandler* input = m_gui.inputHandler()) {
            input->update();
        }
        if (player != nullptr) {
            // The player caps the step itself.
            player->update(time.seconds - m_gui.lastTime);
        }
        // Stands still while the GUI is disabled, so the first update afterwards is handed the
        // whole gap.
        m_gui.lastTime = time.seconds;
    }
    m_viewMgr.update(time.seconds);
    if (!m_guiDisabled && player != nullptr) {
        // Signals the views sent in this frame reach the screens before drawing.
        player->messageQueue().dispatchAll();
    }
    m_sound.update(time.seconds, true);
    // The two managers run on different clocks: this one on the simulation's step, the other on
    // real time with a flag that is false during a pause.
    if (m_motion[0]) {
        m_motion[0]->update(step, true);
    }
    if (m_motion[1]) {
        m_motion[1]->update(time.seconds, !m_simulation.isPaused());
    }
    // Cleared only after the state manager, proxies and views have run, so that they can still see
    // what changed in this frame.
    m_stateMgr.observation().clearChangeFlags();
    runRealTimeEvents(m_rtEvents, time.seconds);
    if (m_platform) {
        m_platform->update();
    }
}

// Needs the frame that update() opened. The views and the overlay are drawn inside it; the GUI
// player displays after it has ended.
void Data::draw()
{
    if (!m_device) {
        return;
    }
    m_viewMgr.render();
    if (m_uiProxies.hasOverlay()) {
        m_uiProxies.drawOverlay();
    }
    m_device->endFrame();
    if (NGFxGUI::CGFxPlayer* player = m_gui.player) {
        player->display();
    }
    // In the background each frame is stretched by a sleep to spare the processor. A set
    // m_backgroundSleep replaces the thread's own sleep, and without a window there is none.
    if (m_window != nullptr && !window::isForegroundWindow(m_window)) {
        if (m_backgroundSleep) {
            m_backgroundSleep(kBackgroundSleepMs);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(kBackgroundSleepMs));
        }
    }
}

void Data::onOptionsChanged(const Core::Message&)
{
    Components::EffectSystem::setEffectsOn(m_options.current.values.video.particles);
}

void Data::runRealTimeEvents(RtEventList& list, float now) { list.runDue(now); }

// The context is built anew for each call, so a change of rules, navigation map or names applies
// from the next frame on.
void Data::executeReceivedActions()
{
    Shared::ActionContext context(m_simulation.seaMap().model(), &m_translation, m_rules);
    context.setNavMap(m_navMap);
    context.setNames(m_names);
    m_receiveQueue.execute(context);
}

// Takes the client down from the parts that use others to the parts that are used: GUI and proxies
// first, then sound, queues, views and simulation, and the platform and device near the end.
void Data::shutdown()
{
    // Unsubscribes before the player shuts down, because the message queue belongs to the player.
    if (const NGFxGUI::CGFxPlayer* player = m_gui.player) {
        m_guiSignals.unsubscribe(player->messageQueue());
    }
    if (NGFxGUI::CGFxPlayer* player = m_gui.player) {
        player->shutdown();
    }
    // A second shutdown finds no player: the session's one may be gone by then.
    m_gui.player = nullptr;
    m_gui.resetInputHandler();
    // The proxies hold sound events (the shipyard's and the guild hall's loops, the video queue's
    // speech): they let them go while the sound service still stands.
    m_uiProxies.reset();
    // Voice chat records and plays through the sound service: it stops before the service goes.
    if (Integration::Voice_Win32* voice = getVoice()) {
        voice->shutdown();
    }
    m_sound.shutdown();
    // Requests not yet sent are dropped here, while the queue still has its owner.
    m_sendQueue.clear();
    m_receiveQueue.setOwner(nullptr);
    m_sendQueue.setOwner(nullptr);
    m_rtEvents.clear();
    m_viewMgr.release();
    m_clientConfig.clear();
    m_stateMgr.release();
    m_options.reset();
    m_missionProgress = MissionProgress();
    m_translation.clear();
    m_simulation.shutdown();
    m_shaderLevelConnection.reset();
    m_renderTargetConnection.reset();
    m_shaderCache.reset();
    m_bootScreen.reset();
    // Disconnected before the device is let go, so a reset during the rest of the shutdown no
    // longer calls onDeviceEvent.
    m_deviceConnection.reset();
    if (m_platform) {
        // The folder is unmounted while the platform object that mounted it still exists.
        m_platform->unmountUserFolder();
        m_platform.reset();
    }
    m_cursors.reset();
    m_device.reset();
    m_serverAccess = nullptr;
}

} // namespace Client::Client
