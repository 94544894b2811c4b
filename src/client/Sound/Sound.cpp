#include "client/Sound/Sound.h"

#include "client/ClientData.h"
#include "client/Simulation/Simulation.h"
#include "client/Sound/Atmo.h"
#include "client/Sound/Music.h"
#include "client/Sound/SoundState.h"
#include "client/Ui/UiProxySet.h"
#include "client/UserOptions.h"
#include "core/Registry.h"
#include "core/RegistryPage.h"
#include "core/StringDatabase.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/FsSoftLinkProvider.h"
#include "services/integration/Platform_Win32.h"
#include "shared/Data/Files/DataMgr.h"
#include "sound/EventMsg.h"
#include "sound/EventSystem/ChannelGroup.h"
#include "sound/EventSystem/Event.h"
#include "sound/EventSystem/EventCategory.h"
#include "sound/EventSystem/EventSystem.h"
#include "sound/EventSystem/System.h"
#include "sound/ResourceMessage.h"
#include "sound/SoundSystem.h"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <utility>

namespace Client {

namespace {

constexpr std::uint32_t kProjectLoadedId = ::Sound::Message::idOf(::Sound::Message::kProjectLoaded); // 6660
constexpr std::uint32_t kEventFinishedId = ::Sound::Message::idOf(::Sound::Message::kEventFinished); // 516
constexpr const char* kMasterCategory = "master";
constexpr const char* kGroupCategories[] = {"music", "atmo", "fx", "speech"};

::Sound::Vector4 toSound(const Database::Vector4& v) { return {v.x, v.y, v.z, v.w}; }

// How far a span that began at start has come by the time, 0 to 1; a span of no length is over.
float spanProgress(float time, float start, float seconds)
{
    return seconds > 0.0f ? std::clamp((time - start) / seconds, 0.0f, 1.0f) : 1.0f;
}

// The interned text (the text itself without a string database).
const char* intern(const char* text)
{
    Core::StringDatabase* strings = Core::StringDatabase::instance();
    return strings != nullptr && text != nullptr ? strings->intern(text) : text;
}

// The rule tables' town count, for the advisor's town hints.
std::size_t townCountOf(ClientData* client)
{
    Simulation* simulation = client != nullptr ? client->getSimulation() : nullptr;
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    return rules != nullptr ? rules->towns.size() : 0;
}

// The speaker mode the service may use at most: the platform's, no wider than 5.1, lowered by
// the registry's "maxSoundCfg" (5 with "-sound51", 2 with "-sound20").
int speakerModeCap(ClientData* client)
{
    const Integration::Platform_Win32* platform = client != nullptr ? client->getPlatform() : nullptr;
    int cap = platform != nullptr ? std::min(platform->maxSoundConfiguration(), Sound::kMaxSpeakerMode)
                                  : Sound::kMaxSpeakerMode;
    Core::Registry* registry = Core::Registry::instance();
    const Core::RegistryPage* page = registry != nullptr ? registry->findPage(Core::Registry::kApplicationPage) : nullptr;
    if (const char* key = intern(Core::Registry::kMaxSoundCfg); page != nullptr && key != nullptr) {
        cap = std::min(cap, static_cast<int>(page->getInt(key, Core::Registry::kDefaultMaxSoundCfg)));
    }
    return cap;
}

} // namespace

Sound::Sound() = default;

Sound::~Sound() { shutdown(); }

std::string Sound::languageFolderOf(std::string_view language)
{
    if (language.size() < kMinLanguageLength || language.size() > kMaxLanguageLength) {
        return {};
    }
    std::string folder;
    for (const char c : language) {
        if (c >= 'A' && c <= 'Z') {
            folder.push_back(static_cast<char>(c - 'A' + 'a'));
        } else if (c >= 'a' && c <= 'z') {
            folder.push_back(c);
        } else {
            return {};
        }
    }
    return folder;
}

bool Sound::init(ClientData* client)
{
    if (m_initialised) {
        return true;
    }
    if (!m_data) {
        m_data = Core::makeRef<SoundDataMgr>();
        m_data->load(townCountOf(client));
    }
    const SoundDataMgr::InitRecord& values = m_data->init;
    if (!values.activateSound) {
        m_active = false;
        return true;
    }
    publishBanks(client);
    m_client = client;

    m_service = Core::makeRef<::Sound::SoundSystem>();
    m_service->setManualStep(m_manualStep);
    ::Sound::SoundSystem::StartupValues startup;
    startup.maxVirtualChannels = values.maxVirtualChannels;
    startup.min2d = values.min2DSoftwareChannels;
    startup.max2d = values.max2DSoftwareChannels;
    startup.min3d = values.min3DHardwareChannels;
    startup.max3d = values.max3DHardwareChannels;
    Core::Core* core = client != nullptr ? client->getCore() : nullptr;
    if (m_service->init(core, startup, speakerModeCap(client), false) != ::Sound::SoundSystem::kOk) {
        // The game runs silent.
        return true;
    }
    m_service->setMediaPath(values.mediaPath);
    Core::MessageQueue& queue = m_service->messageQueue();
    m_subscriptions.clear();
    m_subscriptions.push_back(queue.connect(kProjectLoadedId, this, &Sound::onProjectLoaded));
    m_subscriptions.push_back(queue.connect(kEventFinishedId, this, &Sound::onEventFinished));
    m_machines.clear();
    m_machines.push_back(Core::RefPtr<SoundStateMachine>::adopt(new Music(*this, client)));
    m_machines.push_back(Core::RefPtr<SoundStateMachine>::adopt(new Atmo(*this, client)));
    m_projectId = m_service->requestResource(values.project);
    m_initialised = true;
    return true;
}

void Sound::publishBanks(ClientData* client)
{
    if (!m_links) {
        m_links = Core::makeRef<Core::FsSoftLinkProvider>();
    }
    const UserOptions* options = client != nullptr ? client->getUserOptions() : nullptr;
    m_language = options != nullptr ? languageFolderOf(options->current.values.game.language) : std::string();
    Core::FsRoot* root = Core::FsRoot::instance();
    Core::FsNode* folder = root != nullptr ? root->findNode(kSoundFolder) : nullptr;
    if (folder == nullptr || !folder->isDirectory()) {
        m_language.clear();
        return;
    }
    const Core::FsNode* own = m_language.empty() ? nullptr : folder->findChild(m_language);
    if (own == nullptr || !own->isDirectory()) {
        return;
    }
    std::vector<Core::FsNode::Link> files;
    for (Core::FsNode* child = own->firstChild(); child != nullptr; child = child->nextSibling()) {
        const std::string_view name = child->name();
        if (!child->isDirectory() && (name.ends_with(".fev") || name.ends_with(".fsb"))) {
            files.emplace_back(child);
        }
    }
    for (const Core::FsNode::Link& file : files) {
        if (Core::FsNode* common = folder->findChild(file->name())) {
            Core::FsNode::removeChild(folder, common);
        }
        const Core::FsNode::Link link = Core::FsSoftLinkProvider::createNode(file->pathHash(), m_links.get(), file->name());
        Core::FsNode::insertInto(link.get(), Core::FsNode::kInsertInFront, folder);
    }
}

void Sound::update(float time, bool runMachines)
{
    if (m_active) {
        stepGroupFades(time);
    }
    if (m_active && runMachines && m_data && m_data->init.activateSound) {
        for (const Core::RefPtr<SoundStateMachine>& machine : m_machines) {
            machine->update(time);
        }
    }
    if (m_service) {
        m_service->messageQueue().dispatchAll();
        if (m_service->requestedCount() != 0) {
            m_service->processLoaded();
        }
        dropFinished();
    }
}

void Sound::shutdown()
{
    m_machines.clear();
    m_active = false;
    m_initialised = false;
    m_pendingContext.reset();
    m_groupFades = {};
    m_oneShots.clear();
    m_subscriptions.clear(); // to the service's queue, which goes with the service
    m_service.reset();
    m_data.reset();
    m_links.reset();
}

void Sound::dropFinished()
{
    std::erase_if(m_oneShots, [](const Core::RefPtr<::Sound::Event>& event) { return !event->isPlaying(); });
}

void Sound::playEvent(const char* path)
{
    if (!m_active || path == nullptr) {
        return;
    }
    if (Core::RefPtr<::Sound::Event> event = m_service->getEvent(intern(path))) {
        m_service->startEvent(event.get());
        m_oneShots.push_back(std::move(event));
    }
}

void Sound::playEvent3d(const char* path, const Database::Vector4& position, Core::RefPtr<::Sound::Event>* out)
{
    if (out != nullptr) {
        out->reset();
    }
    if (!m_active || path == nullptr) {
        return;
    }
    Core::RefPtr<::Sound::Event> event = m_service->getEvent(intern(path));
    if (!event) {
        return;
    }
    event->set3DAttributes(toSound(position), {}, {0.0f, 1.0f, 0.0f, 0.0f});
    m_service->startEvent(event.get());
    if (out != nullptr) {
        *out = event;
    }
    m_oneShots.push_back(std::move(event));
}

Core::RefPtr<::Sound::Event> Sound::getEvent(const char* path)
{
    return m_active && path != nullptr ? m_service->findEvent(path) : Core::RefPtr<::Sound::Event>();
}

void Sound::startEvent(::Sound::Event* event)
{
    if (m_active) {
        m_service->startEvent(event);
    }
}

void Sound::stopEvent(::Sound::EventBase* event)
{
    if (!m_active || event == nullptr) {
        return;
    }
    const std::lock_guard guard(m_service->soundLock());
    if (auto* startable = dynamic_cast<::Sound::Event*>(event)) {
        startable->stop();
    }
}

void Sound::setVolume(std::int32_t group, float value)
{
    if (!m_active) {
        return;
    }
    ::Sound::EventSystem* events = m_service->eventSystem();
    const auto setCategory = [&](const char* name) {
        if (const Core::RefPtr<::Sound::EventCategory> category = events != nullptr ? events->getCategory(name) : nullptr) {
            category->setVolume(value);
        }
    };
    const auto setMasterChannels = [&] {
        if (const Core::RefPtr<::Sound::ChannelGroup> master = m_service->masterChannelGroup()) {
            master->setVolume(value);
        }
    };
    if (group >= kGroupMusic && group <= kGroupSpeech) {
        m_groupFades[static_cast<std::size_t>(group)].level = value;
        applyGroupVolume(group);
    } else if (group == kGroupMasterChannels) {
        setMasterChannels();
    } else {
        setCategory(kMasterCategory);
        setMasterChannels();
    }
}

void Sound::setMute(bool mute)
{
    if (m_active) {
        applyMute(mute);
    } else {
        m_muteRequested = mute;
    }
}

void Sound::applyMute(bool mute)
{
    if (::Sound::EventSystem* events = m_service->eventSystem()) {
        if (const Core::RefPtr<::Sound::EventCategory> master = events->getCategory(kMasterCategory)) {
            master->setMute(mute);
        }
    }
    if (const Core::RefPtr<::Sound::ChannelGroup> channels = m_service->masterChannelGroup()) {
        channels->setMute(mute);
    }
}

void Sound::fadeVolume(float duration, float target)
{
    if (!m_active || !m_service) {
        return;
    }
    for (const Core::RefPtr<SoundStateMachine>& machine : m_machines) {
        const float current = machine->volumeFactor();
        machine->startRamp(target > current ? SoundStateMachine::kRampUp : SoundStateMachine::kRampDown, duration,
                           current, target);
    }
}

void Sound::fadeAll(float seconds, float target)
{
    if (!m_active || !m_service) {
        return;
    }
    ::Sound::EventSystem* events = m_service->eventSystem();
    for (std::size_t group = 0; group < kFadedGroups; ++group) {
        const Core::RefPtr<::Sound::EventCategory> category =
            events != nullptr ? events->getCategory(kGroupCategories[group]) : nullptr;
        if (!category) {
            continue;
        }
        GroupFade& fade = m_groupFades[group];
        if (!fade.level) {
            fade.level = std::max(category->getVolume(), 0.0f);
        }
        fade.from = fade.factor;
        fade.target = std::clamp(target, 0.0f, 1.0f);
        fade.seconds = seconds;
        fade.start.reset();
        fade.running = true;
    }
}

float Sound::groupFade(std::int32_t group) const
{
    return group >= kGroupMusic && group <= kGroupSpeech ? m_groupFades[static_cast<std::size_t>(group)].factor : 1.0f;
}

void Sound::stepGroupFades(float time)
{
    for (std::size_t group = 0; group < kFadedGroups; ++group) {
        GroupFade& fade = m_groupFades[group];
        if (!fade.running) {
            continue;
        }
        if (!fade.start) {
            fade.start = time;
        }
        const float done = spanProgress(time, *fade.start, fade.seconds);
        fade.factor = fade.from + done * (fade.target - fade.from);
        if (done >= 1.0f) {
            fade.factor = fade.target;
            fade.running = false;
        }
        applyGroupVolume(static_cast<std::int32_t>(group));
    }
}

void Sound::applyGroupVolume(std::int32_t group)
{
    ::Sound::EventSystem* events = m_service ? m_service->eventSystem() : nullptr;
    const GroupFade& fade = m_groupFades[static_cast<std::size_t>(group)];
    if (events == nullptr || !fade.level) {
        return;
    }
    if (const Core::RefPtr<::Sound::EventCategory> category = events->getCategory(kGroupCategories[group])) {
        category->setVolume(*fade.level * fade.factor);
    }
}

void Sound::setListener(const Database::Vector4& position, const Database::Vector4& forward,
                        const Database::Vector4& up)
{
    if (!m_active) {
        return;
    }
    if (::Sound::System* system = m_service->lowLevelSystem()) {
        system->set3DListenerAttributes(0, toSound(position), {}, toSound(forward), toSound(up));
    }
}

bool Sound::setSoundContext(std::int32_t kind, std::int32_t value)
{
    if (!m_active) {
        if (m_initialised) {
            m_pendingContext.emplace(kind, value);
        }
        return false;
    }
    bool accepted = true;
    for (const Core::RefPtr<SoundStateMachine>& machine : m_machines) {
        accepted = machine->push(machine->createState(kind, value)) && accepted;
    }
    return accepted;
}

void Sound::lockEvents()
{
    if (m_service) {
        m_service->soundLock().lock();
    }
}

void Sound::unlockEvents()
{
    if (m_service) {
        m_service->soundLock().unlock();
    }
}

void Sound::stopProjectEvents()
{
    if (!m_active || !m_service) {
        return;
    }
    const std::lock_guard guard(m_service->soundLock());
    if (::Sound::EventSystem* events = m_service->eventSystem()) {
        events->stopAllEvents(true);
    }
}

audio::System* Sound::getSoundSystem() const { return m_service ? m_service->voiceSystem() : nullptr; }

Music* Sound::getMusic() const
{
    return m_machines.size() > 0 ? static_cast<Music*>(m_machines[0].get()) : nullptr;
}

Atmo* Sound::getAtmo() const { return m_machines.size() > 1 ? static_cast<Atmo*>(m_machines[1].get()) : nullptr; }

void Sound::onProjectLoaded(const Core::Message& message)
{
    const auto* loaded = dynamic_cast<const ::Sound::ResourceMessage*>(&message);
    if (loaded == nullptr || loaded->resourceId() != m_projectId) {
        return;
    }
    m_active = true;
    // The video queue hears the kit's speech ends on the service's queue from now on.
    if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
        proxies->video().onSoundActive();
    }
    if (m_muteRequested) {
        applyMute(true);
    }
    if (const auto pending = std::exchange(m_pendingContext, std::nullopt)) {
        setSoundContext(pending->first, pending->second);
    }
}

void Sound::onEventFinished(const Core::Message& message)
{
    const auto* finished = dynamic_cast<const ::Sound::EventMsg*>(&message);
    if (finished == nullptr || !m_service) {
        return;
    }
    bool first = true;
    for (std::size_t i = 0; i < m_stopOnFinish.size();) {
        if (m_stopOnFinish[i] != finished->path()) {
            ++i;
            continue;
        }
        if (first) {
            first = false;
            const std::lock_guard guard(m_service->soundLock());
            m_service->stopEvent(m_stopOnFinish[i]);
        }
        m_stopOnFinish[i] = m_stopOnFinish.back();
        m_stopOnFinish.pop_back();
    }
}

} // namespace Client
