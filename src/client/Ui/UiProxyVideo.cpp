/*
 * Queues videos with their speech and plays them one at a time, in a shared panel or in a window
 * of their own, depending on the kind. Most requests pass through queueVideo and appendEntry to
 * showEntry; the screen answers with onVideoStarted and onVideoEnded, and endCurrent moves on to
 * the next entry. m_currentSerial names the entry on show, 0 for none, and entries are found by
 * serial because the list changes between calls. Without sound, dummy events replace the speech.
 * connect must come before any request, and ordinary entries wait for activate.
 */
#include "client/Ui/UiProxyVideo.h"

#include "client/Action/Receive/RtEventSound.h"
#include "client/Action/Send/ActionMission.h"
#include "client/Action/Send/ActionPlayer.h"
#include "client/Action/Send/ActionTown.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientConfig.h"
#include "client/ClientContext.h"
#include "client/ClientData.h"
#include "client/GuiSignalDispatcher.h"
#include "client/Interim/MissionTextRegistry.h"
#include "client/MissionTextLookup.h"
#include "client/Simulation/Simulation.h"
#include "client/Sound/Sound.h"
#include "client/Sound/SoundDataMgr.h"
#include "client/State/StateMgr.h"
#include "client/Ui/NameTexts.h"
#include "client/Ui/Observation.h"
#include "client/Ui/TextHelpers.h"
#include "client/Ui/TextIds.h"
#include "client/Ui/UiProxySet.h"
#include "client/UserOptions.h"
#include "core/StringDatabase.h"
#include "shared/Sync/RtEventList.h"
#include "core/TextPlaceholders.h"
#include "database/Towns/Town.h"
#include "database/Traders/Mission.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "l10n/L10n.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/MissionData.h"
#include "shared/Sync/Translation.h"
#include "sound/EventMsg.h"
#include "sound/EventSystem/ChannelGroup.h"
#include "sound/EventSystem/Event.h"
#include "sound/EventSystem/EventCategory.h"
#include "sound/EventSystem/EventParameter.h"
#include "sound/Message.h"
#include "sound/SoundSystem.h"

#include <algorithm>
#include <cstdio>

namespace Client {

namespace {

constexpr std::uint32_t kEventFinishedId = ::Sound::Message::idOf(::Sound::Message::kEventFinished); // 516
constexpr auto kVideoPanelSignal = static_cast<std::uint32_t>(GuiSignalId::VideoPanel);
constexpr auto kVideoReplaySignal = static_cast<std::uint32_t>(GuiSignalId::VideoReplay);
constexpr std::uint32_t kTraderRival = 1;
// The region assumed for a rival without a home town; composeText matches it against a / 10 of a
// message.
constexpr std::int32_t kNoHomeRegion = 3;
constexpr std::uint32_t kOwnEventFlag = 0x2; // the player data's flag word, bit 1
// The boot video plays in the boot state and in the front end's first states.
constexpr std::uint32_t kBootVideoStates = 0x11;

// The category table: cool-down in days (0 none), whether the town flag is set, the variant.
struct Category {
    // The days passed must exceed this number: with 14, the video may play again on day 15.
    std::uint32_t coolDownDays;
    // When set, the category plays once per town for the player, as playEventVideo refuses it
    // while the flag is there.
    bool setsTownFlag;
    // Becomes the last digit of the entry's a; 0 picks the region's first rival video, any other
    // digit the second choice.
    std::int32_t variant;
};
// The index is the category, which is also the bit number in the player's town flags. Reordering
// rows would change the meaning of flags already set.
constexpr std::array<Category, UiProxyVideo::kCategories> kCategoryTable = {{
    {0, true, 1},   // 0
    {0, true, 1},   // 1
    {0, true, 1},   // 2
    {0, true, 1},   // 3
    {0, true, 0},   // 4
    {0, false, 0},  // 5
    {14, false, 0}, // 6
    {70, false, 1}, // 7
    {70, false, 1}, // 8
    {0, false, 0},  // 9
    {0, false, 1},  // 10
    {0, false, 0},  // 11
    {0, true, 0},   // 12
    {0, false, 0},  // 13
    {70, false, 0}, // 14
    {0, true, 1},   // 15
}};

// Turns an empty setting into null, which the callers treat as no video. The pointer belongs to
// the string and lasts only as long as the string stays unchanged.
const char* nonEmpty(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// The index is signed and wide so that a negative number is caught before the conversion to
// size_t. Outside the list the result is null.
template <class T>
const T* at(const std::vector<T>& list, std::int64_t index)
{
    return index >= 0 && static_cast<std::size_t>(index) < list.size() ? &list[static_cast<std::size_t>(index)] : nullptr;
}

// Null can mean an index outside the list or an entry that is itself null; callers treat both as
// no speech.
const char* pathAt(const std::vector<const char*>& list, std::int64_t index)
{
    const char* const* path = at(list, index);
    return path != nullptr ? *path : nullptr;
}

Core::WideString lookup(const char* id)
{
    Core::WideString text;
    Core::L10n::lookupInto(text, id);
    return text;
}

std::string formatId(const char* pattern, std::int32_t value)
{
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), pattern, value);
    return buffer.data();
}

// The town number is padded to two digits, so town 7 looks up ID_GUI_TOWN_07.
Core::WideString townName(std::int32_t town) { return lookup(formatId("ID_GUI_TOWN_%02d", town).c_str()); }

Core::WideString withArg(const char* id, const Core::WideString& arg)
{
    Core::WideString text = lookup(id);
    Core::textReplaceArg(text, arg.view());
    return text;
}

// The same seed yields both names; first chooses which of the two is built.
Core::WideString nameOf(const Shared::NameMgr* names, const Shared::NameMgr::Seed& seed, bool first)
{
    Core::WideString text;
    if (first) {
        firstNameText(names, seed, text);
    } else {
        lastNameText(names, seed, text);
    }
    return text;
}

Shared::NameMgr::Seed seedOf(const Database::ByteTriple& triple) { return {triple.bytes[0], triple.bytes[1], triple.bytes[2]}; }

} // namespace

// The dummy event carries nothing but a path and a pause flag. The other calls ignore their input
// and return zero, false, null or no value.
DummySoundEvent::~DummySoundEvent() = default;
void DummySoundEvent::setVolume(float) {}
float DummySoundEvent::getVolume() { return 0.0f; }
void DummySoundEvent::setPitch(float) {}
float DummySoundEvent::getPitch() { return 0.0f; }
void DummySoundEvent::setPaused(bool paused) { m_paused = paused; }
bool DummySoundEvent::getPaused() { return m_paused; }
void DummySoundEvent::setMute(bool) {}
bool DummySoundEvent::getMute() { return false; }
void DummySoundEvent::get3DAttributes(::Sound::Vector4&, ::Sound::Vector4&, ::Sound::Vector4&) {}
void DummySoundEvent::get3DOcclusion(float&, float&) {}
void DummySoundEvent::setPropertyByIndex(int, float) {}
void DummySoundEvent::setProperty(const char*, float) {}
std::optional<float> DummySoundEvent::getPropertyByIndex(int) { return std::nullopt; }
std::optional<float> DummySoundEvent::getProperty(const char*) { return std::nullopt; }
Core::RefPtr<::Sound::EventCategory> DummySoundEvent::getCategory() { return nullptr; }
Core::RefPtr<::Sound::ChannelGroup> DummySoundEvent::getChannelGroup() { return nullptr; }
int DummySoundEvent::getNumParameters() { return 0; }
int DummySoundEvent::getNumProperties() { return 0; }
Core::RefPtr<::Sound::EventParameter> DummySoundEvent::getParameterByIndex(int) { return nullptr; }
Core::RefPtr<::Sound::EventParameter> DummySoundEvent::getParameter(const char*) { return nullptr; }
void DummySoundEvent::set3DAttributes(const ::Sound::Vector4&, const ::Sound::Vector4&, const ::Sound::Vector4&) {}
void DummySoundEvent::set3DOcclusion(float, float) {}
void DummySoundEvent::getMemoryInfo(::Sound::MemoryInfo&) {}
int DummySoundEvent::serial() { return 0; }
// onEventFinished compares this pointer with the one in the message, so it must stay the very same
// pointer for the event's whole life.
const char* DummySoundEvent::path() { return m_path; }
int DummySoundEvent::length() { return 0; }
// False lets onVideoStarted recognise a dummy and replace it by a real event once sound is on.
bool DummySoundEvent::isUsable() { return false; }

UiProxyVideo::UiProxyVideo() = default;

// The subscriptions go before the entries, since their handlers walk the entry list.
UiProxyVideo::~UiProxyVideo()
{
    m_subscriptions.clear();
    m_entries.clear();
}

// Decides between real and dummy speech. It is asked afresh in each step, so an event made without
// sound may later be started with it. A true answer also proves that m_client and its sound are
// not null.
bool UiProxyVideo::soundActive() const
{
    Sound* sound = m_client != nullptr ? m_client->getSound() : nullptr;
    return sound != nullptr && sound->isOn();
}

// Binds the proxy to a client and forgets the previous one's subscriptions and play times. A null
// client is accepted: there are then no subscriptions and no town rows, and the result is still
// true.
bool UiProxyVideo::connect(ClientData* client)
{
    m_client = client;
    m_subscriptions.clear();
    // Must be cleared before onSoundActive runs below, which would otherwise take the dropped
    // subscription for a live one and return early.
    m_onSoundQueue = false;
    Core::MessageQueue* queue = client != nullptr ? client->getMessageQueue() : nullptr;
    if (queue != nullptr) {
        // The dummy speech events post their end here.
        m_subscriptions.push_back(queue->connect(kEventFinishedId, this, &UiProxyVideo::onEventFinished));
        m_subscriptions.push_back(queue->connect(StateMgr::kWindowClosedMessage, this, &UiProxyVideo::onWindowClosed));
    }
    if (soundActive()) {
        onSoundActive();
    }
    m_nextSerial = 1;
    m_active = false;
    m_lastPlayTimes.clear();
    const Simulation* simulation = client != nullptr ? client->getSimulation() : nullptr;
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    const std::size_t towns = rules != nullptr ? rules->towns.size() : 0;
    // One row per town of the rules, all zero. A zero counts as played at world time 0, so a
    // category with a cool-down of 70 days stays silent for the first 70 days.
    m_lastPlayTimes.assign(towns, std::array<std::int32_t, kCategories>{});
    return true;
}

// May be called again at any time, from connect or when sound comes on later. The flag prevents a
// second subscription, which would handle each finished message twice.
void UiProxyVideo::onSoundActive()
{
    Sound* sound = m_client != nullptr ? m_client->getSound() : nullptr;
    ::Sound::SoundSystem* service = sound != nullptr ? sound->getSoundService() : nullptr;
    if (service == nullptr || m_onSoundQueue) {
        return;
    }
    // The kit's events end on the service's own queue, not on the client's.
    m_subscriptions.push_back(service->messageQueue().connect(kEventFinishedId, this, &UiProxyVideo::onEventFinished));
    m_onSoundQueue = true;
}

void UiProxyVideo::reset()
{
    // The entries' speech events go with the client's sound service: none may outlive it.
    m_entries.clear();
    m_currentSerial = 0;
    m_client = nullptr;
    m_subscriptions.clear();
    m_onSoundQueue = false;
}

// Outside the table the answer is 0, the same as for a category that has not played yet.
std::int32_t UiProxyVideo::lastPlayTime(std::size_t town, std::size_t category) const
{
    return town < m_lastPlayTimes.size() && category < kCategories ? m_lastPlayTimes[town][category] : 0;
}

// The pointer leads into m_entries, so adding or removing an entry may invalidate it. Keep the
// serial and search again after such a change.
UiVideoEntry* UiProxyVideo::find(std::int32_t serial)
{
    auto found = std::ranges::find(m_entries, serial, &UiVideoEntry::serial);
    return found != m_entries.end() ? &*found : nullptr;
}

const UiVideoEntry* UiProxyVideo::find(std::int32_t serial) const
{
    auto found = std::ranges::find(m_entries, serial, &UiVideoEntry::serial);
    return found != m_entries.end() ? &*found : nullptr;
}

// Drops the entry quietly: no window closes, no signal goes out and m_currentSerial stays. For the
// entry on show use endEntry instead.
void UiProxyVideo::removeEntry(std::int32_t serial)
{
    std::erase_if(m_entries, [serial](const UiVideoEntry& entry) { return entry.serial == serial; });
}

void UiProxyVideo::signal(std::uint32_t id, std::int32_t value, std::int32_t serial) const
{
    const GuiSignalDispatcher* signals = m_client != nullptr ? m_client->getGuiSignals() : nullptr;
    if (signals != nullptr) {
        signals->send(static_cast<GuiSignalId>(id), value, serial, 0);
    }
}

// False means that the request was refused or that there is no state manager.
bool UiProxyVideo::requestWindow(std::uint32_t window, bool open) const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    return states != nullptr && states->requestWindow(window, open);
}

// One common bit between the current state and the mask is enough.
bool UiProxyVideo::inMainState(std::uint32_t mask) const
{
    const StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    return states != nullptr && (states->currentState() & mask) != 0;
}

Database::Trader* UiProxyVideo::localPlayer() const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    return states != nullptr ? states->observation().localPlayer() : nullptr;
}

// The id is resolved anew on each call, so a mission that no longer exists gives null. The cast
// also gives null if the id belongs to some other kind of object.
Database::Mission* UiProxyVideo::mission(std::int32_t networkId) const
{
    const Shared::Translation* ids = m_client != nullptr ? m_client->getTranslation() : nullptr;
    Database::Data* data = ids != nullptr ? ids->find(static_cast<std::uint32_t>(networkId)) : nullptr;
    return dynamic_cast<Database::Mission*>(data);
}

// Mission dialogs may not cover another screen. Any open building, construction, trade, guild,
// town hall, gate or convoy screen blocks them, and so does the loading window. Missing proxies or
// a missing state manager do not block.
bool UiProxyVideo::canShowNow() const
{
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    if (proxies != nullptr) {
        if (proxies->building().openWindow() != UiProxyBuilding::kNoWindow || proxies->construction().isOpen() ||
            proxies->trade().town() != nullptr || proxies->guild().isOpen() || proxies->townhall().isOpen() ||
            proxies->townGate().isOpen() || proxies->convoy().organiseMode() < UiProxyConvoy::kOrganiseClosed) {
            return false;
        }
    }
    const StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    return states == nullptr || !states->isWindowOpen(kLoadingWindow);
}

// Opens whatever the entry's kind needs and makes it current. False means an unknown serial, a
// mission dialog that has to wait, or a front end window that was refused. The fresh flag tells
// the panel whether it opens anew or goes on from a previous video.
bool UiProxyVideo::showEntry(std::int32_t serial, bool fresh)
{
    UiVideoEntry* entry = find(serial);
    if (entry == nullptr) {
        return false;
    }
    bool screenAsked = true;
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    UiProxyGame* game = proxies != nullptr ? &proxies->game() : nullptr;
    const std::int32_t panelValue = fresh ? kPanelFresh : kPanelNext;
    switch (entry->kind) {
    case kSpecialEvent:
        if (game != nullptr) {
            game->showLoadingScreen(true, false, false, true);
            game->sendMenuPause(true);
        }
        requestWindow(kOverlayWindow, true);
        break;
    case kMissionDialog:
        // Returning before anything is changed keeps shown false and m_currentSerial at its old
        // value, so onWindowClosed can try the same entry again.
        if (!canShowNow()) {
            return false; // waits for a window to close
        }
        // A dialog that a tutorial interrupted is already shown. It only becomes current again
        // below, without a second signal, window request or pause.
        if (!entry->shown) {
            signal(kVideoPanelSignal, panelValue, serial);
            // Set before the window is requested, so that anything the request triggers already
            // finds this dialog as the current one.
            m_currentSerial = serial;
            requestWindow(kCampaignWindow, true);
            if (game != nullptr) {
                game->sendMenuPause(true);
            }
        }
        break;
    case kTutorial:
        if (game != nullptr) {
            game->showLoadingScreen(true, false, false, true);
        }
        requestWindow(kTutorialWindow, true);
        break;
    case kCredits:
    case kIntro:
    case kBoot:
        // Only these kinds pass on the window's answer. playIntro needs it, because without a
        // window the end of the video would never be reported.
        screenAsked = requestWindow(kCreditsWindow, true);
        break;
    default:
        signal(kVideoPanelSignal, panelValue, serial);
        break;
    }
    // From here on a finished speech may end the entry; onEventFinished does not end entries that
    // are not shown.
    entry->shown = true;
    m_currentSerial = serial;
    // The front end's videos run while no game does: no game's speed to change.
    const bool frontEnd = entry->kind == kCredits || entry->kind == kIntro || entry->kind == kBoot;
    if (game != nullptr && !frontEnd) {
        game->sendFastForward(false);
    }
    return screenAsked;
}

// Gives the entry its serial, replacing any the caller had set. The result is true only if the
// entry was shown at once and its window was not refused; an entry left waiting gives false too.
bool UiProxyVideo::appendEntry(UiVideoEntry entry, bool front)
{
    entry.serial = m_nextSerial;
    const std::int32_t serial = entry.serial;
    const bool ownScreen = entry.kind == kCredits || entry.kind == kIntro || entry.kind == kBoot;
    if (front) {
        m_entries.insert(m_entries.begin(), std::move(entry));
    } else {
        m_entries.push_back(std::move(entry));
    }
    bool screenAsked = false;
    // With other entries present the new one waits for endCurrent. A lone entry waits for
    // activate, unless it is one of the front end's kinds, which play without it.
    if (m_entries.size() == 1 && (m_active || ownScreen)) {
        screenAsked = showEntry(serial, true);
    }
    ++m_nextSerial;
    return screenAsked;
}

// Stops the speech, closes what showEntry opened and removes the entry. The result tells whether
// the entry had a window of its own; it is false for panel videos and unknown serials. The next
// entry is not shown here, that is left to endCurrent.
bool UiProxyVideo::endEntry(std::int32_t serial, bool keepOpen)
{
    UiVideoEntry* entry = find(serial);
    if (entry == nullptr) {
        return false;
    }
    m_currentSerial = 0;
    stopSpeech(entry->speech.get());
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    UiProxyGame* game = proxies != nullptr ? &proxies->game() : nullptr;
    bool ownWindow = true;
    // Each case undoes its counterpart in showEntry, so a pause or loading screen added there
    // needs its release here.
    switch (entry->kind) {
    case kSpecialEvent:
        requestWindow(kOverlayWindow, false);
        if (game != nullptr) {
            game->sendMenuPause(false);
            game->showLoadingScreen(false, true, false, true);
        }
        break;
    case kMissionDialog:
        signal(kVideoPanelSignal, kPanelEnded, serial);
        requestWindow(kCampaignWindow, false);
        if (game != nullptr) {
            game->sendMenuPause(false);
        }
        break;
    case kTutorial:
        requestWindow(kTutorialWindow, false);
        if (game != nullptr) {
            game->showLoadingScreen(false, true, false, true);
        }
        break;
    case kCredits:
    case kIntro:
    case kBoot:
        requestWindow(kCreditsWindow, false);
        if (game != nullptr) {
            game->setDialogPause(false);
        }
        break;
    default:
        ownWindow = false;
        // With more entries waiting the panel stays open for the next one. The exception is a
        // mission dialog that comes next but cannot show yet: the panel would hang on a finished
        // video, so it is told of the end. Index 1 is the next entry, as the ending one is still
        // in the list.
        if (!keepOpen) {
            signal(kVideoPanelSignal, kPanelEnded, serial);
        } else if (m_entries.size() > 1 && m_entries[1].kind == kMissionDialog && !canShowNow()) {
            signal(kVideoPanelSignal, kPanelEnded, serial);
        }
        break;
    }
    // Must come last, because entry points into the list and is no longer valid afterwards.
    removeEntry(serial);
    return ownWindow;
}

void UiProxyVideo::endCurrent()
{
    if (m_currentSerial == 0) {
        return;
    }
    // Taken before endEntry while the ending entry is still counted, hence more than one and not
    // simply any.
    const bool keepOpen = m_active && m_entries.size() > 1;
    const bool hadWindow = endEntry(m_currentSerial, keepOpen);
    if (m_active && !m_entries.empty()) {
        // After a window of its own the panel has to open afresh; after a panel video it just goes
        // on, so hadWindow serves as the fresh flag.
        showEntry(m_entries.front().serial, hadWindow);
    }
}

// Lets queued videos play. Entries that gathered before this call start with the front one, and
// the others follow through endCurrent.
void UiProxyVideo::activate()
{
    m_active = true;
    if (!m_entries.empty()) {
        showEntry(m_entries.front().serial, true);
    }
}

// Speech starts here rather than in showEntry, so that it runs together with the picture. A report
// for any entry but the current one is ignored.
void UiProxyVideo::onVideoStarted(std::int32_t serial)
{
    if (serial != m_currentSerial) {
        return;
    }
    UiVideoEntry* entry = find(serial);
    if (entry == nullptr) {
        return;
    }
    if (entry->speech) {
        // Sound may have come on after the entry was queued. The dummy is then swapped for the
        // real event of the same path; should none be found, startSpeech accepts null.
        if (soundActive() && !entry->speech->isUsable()) {
            const char* path = entry->speech->path();
            entry->speech = m_client->getSound()->getEvent(path).get();
        }
        startSpeech(entry->speech.get());
    }
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    if (proxies == nullptr) {
        return;
    }
    // These notices go out once the video really runs, so an entry that is dropped while waiting
    // causes none.
    if (entry->kind == kAdvisorNotification) {
        proxies->logbook().sendPlayerUpdate();
    } else if (entry->kind == kAdvisorTip) {
        proxies->messages().addHint(3, 0, 0);
    }
}

// Reached from the screen, from a finished speech and from endCredits. Whichever comes first
// removes the entry, except for a mission dialog, and a later report finds no entry and does
// nothing.
void UiProxyVideo::onVideoEnded(std::int32_t serial)
{
    UiVideoEntry* entry = find(serial);
    if (entry == nullptr) {
        return;
    }
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    switch (entry->kind) {
    case kMissionDialog:
        if (serial == m_currentSerial) {
            // Half-ended: the dialog stays until the player answers.
            entry->speech = nullptr;
            signal(kVideoPanelSignal, kPanelEnded, serial);
        } else {
            removeEntry(serial);
        }
        break;
    case kCredits:
        endEntry(serial, false);
        break;
    case kIntro:
        // The window is closed and the entry removed before the game starts, so the new game does
        // not find the intro still current.
        endEntry(serial, false);
        if (proxies != nullptr) {
            proxies->game().startGame();
        }
        break;
    case kBoot:
        endEntry(serial, false);
        if (proxies != nullptr) {
            proxies->game().closeCreditsWindow();
        }
        break;
    default:
        // Only the end of the current entry moves the queue on; an entry still waiting is just
        // taken out.
        if (serial == m_currentSerial) {
            endCurrent();
        } else {
            removeEntry(serial);
        }
        break;
    }
}

// Ends the entries whose speech has finished. Messages come from the client's queue for dummy
// events and from the sound service's queue for real ones.
void UiProxyVideo::onEventFinished(const Core::Message& message)
{
    const auto* finished = dynamic_cast<const ::Sound::EventMsg*>(&message);
    if (finished == nullptr) {
        return;
    }
    const char* path = finished->path();
    // Serials first: ending an entry changes the list.
    std::vector<std::int32_t> serials;
    // Paths are compared as pointers, not as text, so both must come from the same stored string.
    // Several entries may share one path, and then all of them match.
    for (const UiVideoEntry& entry : m_entries) {
        if (entry.speech && entry.speech->path() == path) {
            serials.push_back(entry.serial);
        }
    }
    for (std::int32_t serial : serials) {
        // Searched again because ending an earlier serial may have removed this entry or moved it
        // in memory.
        UiVideoEntry* entry = find(serial);
        if (entry == nullptr) {
            continue;
        }
        // A shown tutorial outlasts its speech, and the end of its video closes it. A tutorial
        // marked as not shown by replay becomes shown again with this message.
        if (entry->shown && entry->kind != kTutorial) {
            onVideoEnded(serial);
        } else if (!entry->shown && entry->kind == kTutorial) {
            entry->shown = true;
        }
    }
}

// The second chance for a mission dialog that canShowNow held back. It needs an idle player and
// the dialog at the front of the queue.
void UiProxyVideo::onWindowClosed(const Core::Message&)
{
    if (canShowNow() && m_currentSerial == 0 && !m_entries.empty() && m_entries.front().kind == kMissionDialog) {
        showEntry(m_entries.front().serial, true);
    }
}

void UiProxyVideo::replay(std::int32_t serial)
{
    if (serial != m_currentSerial || serial == 0) {
        return;
    }
    UiVideoEntry* entry = find(serial);
    if (entry == nullptr) {
        return;
    }
    signal(kVideoReplaySignal, 0, serial);
    // With shown cleared, a finished message from the speech stopped below cannot end the entry
    // that is just being replayed.
    entry->shown = false;
    stopSpeech(entry->speech.get());
    startSpeech(entry->speech.get());
}

// Gives the serial and the event number, or -1 and 0 when no special event is on show.
std::pair<std::int32_t, std::int32_t> UiProxyVideo::currentOverlayVideo() const
{
    const UiVideoEntry* entry = m_currentSerial != 0 ? find(m_currentSerial) : nullptr;
    if (entry == nullptr || entry->kind != kSpecialEvent) {
        return {-1, 0};
    }
    return {entry->serial, entry->a};
}

// The same pair for a tutorial, with the tutorial number in second place.
std::pair<std::int32_t, std::int32_t> UiProxyVideo::currentTutorialVideo() const
{
    const UiVideoEntry* entry = m_currentSerial != 0 ? find(m_currentSerial) : nullptr;
    if (entry == nullptr || entry->kind != kTutorial) {
        return {-1, 0};
    }
    return {entry->serial, entry->a};
}

// Needs the front end state and a queue holding just this one entry, which is how frontEndVideo
// leaves it.
std::int32_t UiProxyVideo::creditsVideo() const
{
    if (!inMainState(StateMgr::kFrontEndMask) || m_entries.size() != 1 || m_currentSerial < 0) {
        return -1;
    }
    const UiVideoEntry& entry = m_entries.front();
    const bool fullScreen = entry.kind == kCredits || entry.kind == kIntro || entry.kind == kBoot;
    return fullScreen && entry.serial == m_currentSerial ? entry.serial : -1;
}

// When no such video plays the serial is -1. Serials count up from 1, so onVideoEnded finds
// nothing and returns.
void UiProxyVideo::endCredits() { onVideoEnded(creditsVideo()); }

// Mission dialogs are left out although showEntry sends a menu pause for them as well.
bool UiProxyVideo::holdsPause() const
{
    const UiVideoEntry* entry = m_currentSerial != 0 ? find(m_currentSerial) : nullptr;
    return entry != nullptr && (entry->kind == kSpecialEvent || entry->kind == kTutorial);
}

// The current entry is ended properly, so that its window closes and its pause is lifted. The
// waiting ones opened nothing and can simply be dropped.
void UiProxyVideo::clearAll()
{
    endEntry(m_currentSerial, false);
    m_entries.clear();
    m_currentSerial = 0;
}

// A null path gives null. With sound off any other path gives a dummy, so a caller that insists on
// speech still gets an event.
Core::RefPtr<::Sound::EventBase> UiProxyVideo::getSpeechEvent(const char* path) const
{
    if (path == nullptr) {
        return nullptr;
    }
    if (soundActive()) {
        return m_client->getSound()->getEvent(path).get();
    }
    Core::StringDatabase* strings = Core::StringDatabase::instance();
    // Interning gives the dummy a stored string that outlives the caller's buffer and has one
    // address per text, as the pointer comparison in onEventFinished needs.
    return Core::makeRef<DummySoundEvent>(strings != nullptr ? strings->intern(path) : path).get();
}

// Null is allowed and does nothing, as several kinds of video may have no speech.
void UiProxyVideo::startSpeech(::Sound::EventBase* speech)
{
    if (speech == nullptr) {
        return;
    }
    if (soundActive()) {
        // Only a real sound event can be started; an event of another class is passed over while
        // sound is on.
        if (auto* event = dynamic_cast<::Sound::Event*>(speech)) {
            m_client->getSound()->startEvent(event);
        }
        return;
    }
    speech->setPaused(false);
    RtEventList* events = m_client != nullptr ? m_client->getRtEvents() : nullptr;
    if (events != nullptr) {
        // Without sound a timed event, due kDelaySeconds from now, takes the place of the
        // playback.
        events->insert(Core::makeRef<RtEventSound>(speech, events->now() + RtEventSound::kDelaySeconds).get());
    }
}

void UiProxyVideo::stopSpeech(::Sound::EventBase* speech)
{
    if (speech == nullptr) {
        return;
    }
    if (soundActive()) {
        m_client->getSound()->stopEvent(speech);
        return;
    }
    // Only the pause flag changes here; the timed event stays in its list.
    speech->setPaused(true);
}

// Requests.

void UiProxyVideo::playEventVideo(Database::Town* town, std::uint32_t category)
{
    // Plays a rival's message for a town if the player's flags and the cool-down allow it, and
    // records that only after the video was queued. Non-null simulation and world also mean that
    // m_client is not null further down.
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    Database::World* world = simulation != nullptr ? simulation->world() : nullptr;
    if (town == nullptr || world == nullptr || town->index >= m_lastPlayTimes.size()) {
        return;
    }
    const std::uint32_t now = world->worldTime();
    Database::Trader* player = localPlayer();
    Database::PlayerData* data = player != nullptr ? player->playerData.get() : nullptr;
    // The category is checked here because it serves below as a shift count and as an index into
    // two tables.
    if (data == nullptr || category >= kCategories || (town->status.flagWord & kNoVideosFlag) != 0) {
        return;
    }
    if ((data->townFlags(town->index) & (1u << category)) != 0) {
        return;
    }
    std::int32_t& last = m_lastPlayTimes[town->index][category];
    // World time counts 256 units to a day. With last at 0x1000, a now of 0x1EFF gives 14 days and
    // category 6 is refused; 0x1F00 gives 15 and it plays.
    const std::uint32_t days = (now - static_cast<std::uint32_t>(last)) >> 8;
    const Category& rule = kCategoryTable[category];
    if (rule.coolDownDays != 0 && days <= rule.coolDownDays) {
        return;
    }
    // Region and variant share one number, region 2 with variant 1 giving 21. queueVideo and
    // composeText get the region back with a / 10.
    const std::int32_t a = town->region * 10 + rule.variant;
    // A refused video leaves flags and time as they were, so the same message can be tried again
    // later.
    if (!queueVideo(kRivalMessage, a, static_cast<std::int32_t>(category))) {
        return;
    }
    if (SendActionQueue* requests = m_client->getSendQueue()) {
        requests->push(new ActionPlayerMenace(player, town, static_cast<std::uint8_t>(category)));
        if (rule.setsTownFlag) {
            requests->push(new ActionPlayerTownFlags(player, town, 1u << category));
        }
    }
    // The flag is also set in the local player data at once, so the next call sees it whether or
    // not an action was sent.
    if (rule.setsTownFlag) {
        data->setTownFlags(town->index, data->townFlags(town->index) | (1u << category));
    }
    last = static_cast<std::int32_t>(now);
}

// The option for event videos switches off both the plain and the special form.
void UiProxyVideo::playEventSpeech(std::int32_t event, std::int32_t value)
{
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    if (options == nullptr || !options->current.values.game.eventVideosEnabled) {
        return;
    }
    queueVideo(isSpecialEvent(event, value) ? kSpecialEvent : kEvent, event, value);
}

bool UiProxyVideo::isSpecialEvent(std::int32_t event, std::int32_t value) const
{
    switch (event) {
    case 6:
        return true;
    case 5:
        // Bit 8 marks the special form and the low byte holds the town: 0x103 is the special video
        // for town 3.
        return (value & 0x100) != 0;
    case 21: {
        const Database::Trader* player = localPlayer();
        const Database::PlayerData* data = player != nullptr ? player->playerData.get() : nullptr;
        // The value is a trader's id. The special form is for the local player's own event, and
        // only while the flag bit is still clear.
        return data != nullptr && static_cast<std::int32_t>(player->id()) == value && (data->valueB() & kOwnEventFlag) == 0;
    }
    default:
        return false;
    }
}

// Picks video and speech by kind and queues them. What a and b mean depends on the kind, and
// composeText must unpack them the same way. True means queued, not yet shown.
bool UiProxyVideo::queueVideo(std::int32_t kind, std::int32_t a, std::int32_t b)
{
    const ClientConfig* config = m_client != nullptr ? m_client->getClientConfig() : nullptr;
    Sound* sound = m_client != nullptr ? m_client->getSound() : nullptr;
    const SoundDataMgr* sounds = sound != nullptr ? sound->soundData() : nullptr;
    if (config == nullptr) {
        return false;
    }
    const ClientConfigData& data = config->data;
    const char* video = nullptr;
    const char* speechPath = nullptr;
    bool speechRequired = true;
    switch (kind) {
    case kAdvisorNotification:
        video = nonEmpty(data.advisorVideo);
        speechPath = sounds != nullptr ? sounds->notification : nullptr;
        break;
    case kRivalMessage:
    case kRivalWarning: {
        // Messages pack the region in tens and warnings in eights: 21 and 19 both stand for region
        // 2.
        const std::int32_t region = kind == kRivalMessage ? a / 10 : a / 8;
        const bool first = kind == kRivalWarning || a % 10 == 0;
        // A region outside the range leaves video null, which refuses the request further down.
        if (region >= 0 && region < kRivalRegions) {
            video = config->getRivalVideo(static_cast<std::uint32_t>(region), first);
        }
        speechPath = sounds != nullptr ? sounds->rivalEvent(region, kind == kRivalMessage ? b : 13) : nullptr;
        break;
    }
    case kEvent:
    case kSpecialEvent:
        // A negative event number must be stopped before the cast, which would turn it into a huge
        // index.
        video = a >= 0 ? config->getEventVideo(static_cast<std::uint32_t>(a), kind == kSpecialEvent) : nullptr;
        if (sounds != nullptr) {
            speechPath = pathAt(kind == kSpecialEvent ? sounds->specialEventSpeech : sounds->eventSpeech, a);
        }
        speechRequired = false;
        break;
    case kMissionDialog:
        // The mission text classes have no speech of their own yet: the campaign's first.
        video = nonEmpty(data.advisorVideo);
        speechPath = sounds != nullptr ? pathAt(sounds->campaignSpeech, 0) : nullptr;
        speechRequired = false;
        break;
    case kAdvisorTip:
        video = nonEmpty(data.advisorVideo);
        speechPath = sounds != nullptr ? pathAt(sounds->tipSpeech, a) : nullptr;
        break;
    default:
        return false;
    }
    if (video == nullptr) {
        return false;
    }
    Core::RefPtr<::Sound::EventBase> speech = getSpeechEvent(speechPath);
    // Advisor and rival videos are refused without speech, whereas events and mission dialogs play
    // silently.
    if (speechRequired && !speech) {
        return false;
    }
    UiVideoEntry entry;
    entry.kind = kind;
    entry.a = a;
    entry.b = b;
    entry.video = video;
    entry.speech = std::move(speech);
    appendEntry(std::move(entry));
    return true;
}

void UiProxyVideo::playAdvisorNotification() { queueVideo(kAdvisorNotification, 0, 0); }

// Plays a tip at most once, and never too soon after the last one.
void UiProxyVideo::playAdvisorHint(std::int32_t tip, std::int32_t value)
{
    Database::Trader* player = localPlayer();
    Database::PlayerData* data = player != nullptr ? player->playerData.get() : nullptr;
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    const Database::World* world = simulation != nullptr ? simulation->world() : nullptr;
    // Each tip has its own bit in a 32-bit word, so 32 and above would be an invalid shift.
    if (data == nullptr || tip < 0 || tip >= 32) {
        return;
    }
    const std::uint32_t now = world != nullptr ? world->worldTime() : 0;
    // The gap must be larger than kTipSpacing; a gap of exactly that length is still refused.
    if (now - data->valueD() <= kTipSpacing) {
        return;
    }
    if ((data->valueC() & (1u << tip)) != 0) {
        return;
    }
    if (!queueVideo(kAdvisorTip, tip, 0)) {
        return;
    }
    // With a send queue the action reports the tip and the bit is not set here; without one it is
    // set directly, so that the tip does not repeat.
    if (SendActionQueue* requests = m_client->getSendQueue()) {
        requests->push(new ActionPlayerTip(player, static_cast<std::uint8_t>(tip), static_cast<std::uint8_t>(value)));
    } else {
        data->setValueC(data->valueC() | (1u << tip));
    }
}

// Packs a warning into two numbers that queueVideo and composeText take apart again.
void UiProxyVideo::playRivalWarning(Database::Town* town, std::uint32_t amount, std::int32_t warning)
{
    if (town == nullptr) {
        return;
    }
    // Region 2 with warning 3 gives 19; later 19 / 8 is 2 and 19 % 8 is 3.
    const std::int32_t a = town->region * 8 + (warning % 8);
    // An amount too large to be packed is stored as -1, which makes b negative and tells
    // composeText to leave the amount out.
    const std::int32_t stored = amount < kAmountLimit ? static_cast<std::int32_t>(amount) : -1;
    // Amount 12 in town 5 gives 12 * 256 + 5 = 3077. With -1 the result is -251, whose low byte is
    // still 5, so the town survives either way. The town index has to fit into that byte.
    const std::int32_t b = static_cast<std::int32_t>(static_cast<std::uint32_t>(stored) << 8) + town->index;
    queueVideo(kRivalWarning, a, b);
}

// Plays at once, even before activate and ahead of waiting entries, and interrupts whatever is on
// show.
void UiProxyVideo::playTutorial(std::int32_t tutorial)
{
    const ClientConfig* config = m_client != nullptr ? m_client->getClientConfig() : nullptr;
    const std::string* name = config != nullptr ? at(config->data.tutorialVideos, tutorial) : nullptr;
    if (name == nullptr || name->empty()) {
        return;
    }
    bool interrupted = false;
    if (UiVideoEntry* current = m_currentSerial != 0 ? find(m_currentSerial) : nullptr) {
        interrupted = true;
        // A mission dialog stays in the list because the player still has to answer it. It loses
        // its speech, so a late finished message cannot match it, and becomes current again after
        // the tutorial. Any other entry is ended for good.
        if (current->kind == kMissionDialog) {
            stopSpeech(current->speech.get());
            current->speech = nullptr;
            signal(kVideoPanelSignal, kPanelEnded, current->serial);
        } else {
            endEntry(current->serial, false);
        }
    }
    Core::RefPtr<::Sound::EventBase> speech;
    Sound* sound = m_client->getSound();
    // No dummy is made here: without sound the tutorial has no speech at all.
    if (soundActive() && sound->getSoundService() != nullptr && sound->soundData() != nullptr) {
        if (const char* path = pathAt(sound->soundData()->tutorialSpeech, tutorial)) {
            speech = sound->getEvent(path).get();
        }
    }
    UiVideoEntry entry;
    // The serial is taken by hand because appendEntry is bypassed; that would leave the tutorial
    // waiting behind other entries.
    entry.serial = m_nextSerial++;
    entry.kind = kTutorial;
    entry.a = tutorial;
    entry.b = 0;
    entry.video = name->c_str();
    entry.speech = std::move(speech);
    const std::int32_t serial = entry.serial;
    // In front of an interrupted dialog, so that endCurrent finds the dialog next once the
    // tutorial is removed.
    if (interrupted) {
        m_entries.insert(m_entries.begin(), std::move(entry));
    } else {
        m_entries.push_back(std::move(entry));
    }
    showEntry(serial, true);
}

// Null only without a mission or a registry. If the mission's kind is unknown, findMissionText is
// asked with a null name and still yields a text object.
MissionText* UiProxyVideo::missionText(const Database::Mission* dialogMission) const
{
    const Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    const MissionTextRegistry* registry = m_client != nullptr ? m_client->getMissionTexts() : nullptr;
    if (dialogMission == nullptr || registry == nullptr) {
        return nullptr;
    }
    const Shared::MissionData* kind = rules != nullptr ? rules->missionByHash(dialogMission->kindKey()) : nullptr;
    return &findMissionText(rules, *registry, kind != nullptr ? kind->name : nullptr);
}

// Null when no mission dialog is current, or when its mission no longer exists.
Database::Mission* UiProxyVideo::currentMission() const
{
    const UiVideoEntry* current = m_currentSerial != 0 ? find(m_currentSerial) : nullptr;
    return current != nullptr && current->kind == kMissionDialog ? mission(current->a) : nullptr;
}

// The first row of the mission's choice list carries the number of the tutorial to play.
void UiProxyVideo::playMissionTutorial()
{
    Database::Mission* dialogMission = currentMission();
    MissionText* text = missionText(dialogMission);
    if (text == nullptr) {
        return;
    }
    std::vector<MissionChoiceRow> tutorials;
    text->fillChoiceList(dialogMission, tutorials);
    if (!tutorials.empty()) {
        playTutorial(tutorials.front().value);
    }
}

// The serial is not used; the texts belong to the dialog on show.
bool UiProxyVideo::missionDialogTexts(std::int32_t, Core::WideString& first, Core::WideString& second,
                                      Core::WideString& third, Core::WideString& fourth)
{
    Database::Mission* dialogMission = currentMission();
    MissionText* text = missionText(dialogMission);
    if (text == nullptr) {
        return false;
    }
    std::vector<Core::WideString> entries;
    text->fillDialogEntries(dialogMission, entries);
    // With fewer than three entries the outputs keep their old values although the result is true.
    // The fourth is filled only if a fourth entry exists.
    if (entries.size() > 2) {
        first = entries[0];
        second = entries[1];
        third = entries[2];
        if (entries.size() > 3) {
            fourth = entries[3];
        }
    }
    return true;
}

// Sends the player's answer and closes the dialog. If the mission has gone meanwhile there is
// nothing to send, but the dialog still closes.
void UiProxyVideo::answerMission()
{
    const UiVideoEntry* current = m_currentSerial != 0 ? find(m_currentSerial) : nullptr;
    if (current == nullptr || current->kind != kMissionDialog) {
        return;
    }
    if (Database::Mission* dialogMission = mission(current->a)) {
        StateMgr* states = m_client->getStateMgr();
        SendActionQueue* requests = m_client->getSendQueue();
        if (requests != nullptr) {
            const std::uint8_t slot = states != nullptr ? states->observation().localPlayerSlot() : 0;
            requests->push(new ActionMissionUserAction(dialogMission, 5, -1, slot));
        }
    }
    endCurrent();
}

// The queue is cleared even when there is no video to play. The new entry is then alone in it, so
// appendEntry shows it at once, and the result tells whether its window was accepted.
bool UiProxyVideo::frontEndVideo(std::int32_t kind, const char* name, const char* speechPath)
{
    clearAll();
    if (name == nullptr) {
        return false;
    }
    UiVideoEntry entry;
    entry.kind = kind;
    entry.a = 0;
    entry.b = 0;
    entry.video = name;
    entry.speech = getSpeechEvent(speechPath);
    return appendEntry(std::move(entry));
}

// False only outside the front end. Otherwise the game starts, either after the intro or right
// away. The state test also guarantees that m_client is not null.
bool UiProxyVideo::playIntro()
{
    if (!inMainState(StateMgr::kFrontEndMask)) {
        return false;
    }
    const ClientConfig* config = m_client->getClientConfig();
    Sound* sound = m_client->getSound();
    const SoundDataMgr* sounds = sound != nullptr ? sound->soundData() : nullptr;
    if (frontEndVideo(kIntro, config != nullptr ? nonEmpty(config->data.introVideo) : nullptr,
                      sounds != nullptr ? sounds->intro : nullptr)) {
        return true; // the game starts when the intro ends
    }
    // No intro, or its window was refused: the prepared game starts at once rather than wait
    // for an end that never comes. The refused entry never showed; it goes without a trace.
    if (!m_entries.empty() && m_entries.front().kind == kIntro) {
        // showEntry made the entry current in spite of the refusal, so the serial is reset by
        // hand.
        m_currentSerial = 0;
        m_entries.clear();
    }
    if (UiProxySet* proxies = m_client->getUiProxies()) {
        proxies->game().startGame();
    }
    return true;
}

// Without a configured video this only clears the queue.
void UiProxyVideo::playCredits()
{
    if (!inMainState(StateMgr::kFrontEndMask)) {
        return;
    }
    const ClientConfig* config = m_client->getClientConfig();
    Sound* sound = m_client->getSound();
    const SoundDataMgr* sounds = sound != nullptr ? sound->soundData() : nullptr;
    frontEndVideo(kCredits, config != nullptr ? nonEmpty(config->data.creditsVideo) : nullptr,
                  sounds != nullptr ? sounds->credits : nullptr);
}

bool UiProxyVideo::playBootVideo()
{
    if (!inMainState(kBootVideoStates)) {
        return false;
    }
    const ClientConfig* config = m_client->getClientConfig();
    Sound* sound = m_client->getSound();
    const SoundDataMgr* sounds = sound != nullptr ? sound->soundData() : nullptr;
    frontEndVideo(kBoot, config != nullptr ? nonEmpty(config->data.bootVideo) : nullptr,
                  sounds != nullptr ? sounds->boot : nullptr);
    // True says that the state was right, not that a video plays: a missing file or a refused
    // window gives true as well.
    return true;
}

// What the screens show.

bool UiProxyVideo::videoInfo(std::int32_t serial, UiVideoInfo& info) const
{
    // Reset before the search, so that an unknown serial does not leave loop, audio or subtitles
    // of an earlier video. The video name and the caption keep their old values in that case.
    info.loop = false;
    info.audioTrack = -1;
    info.audioValue = -1;
    info.subtitles.clear();
    const UiVideoEntry* entry = find(serial);
    if (entry == nullptr) {
        return false;
    }
    info.video = entry->video != nullptr ? entry->video : "";
    // Only the letters A to Z are lowered, independent of the locale; other bytes of the name pass
    // unchanged.
    std::ranges::transform(info.video, info.video.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    info.audioTrack = entry->audioTrack;
    info.audioValue = entry->audioValue;
    const ClientConfig* config = m_client != nullptr ? m_client->getClientConfig() : nullptr;
    info.caption = Core::WideString();
    switch (entry->kind) {
    case kRivalMessage:
        info.loop = true;
        info.caption = composeText(entry->kind, entry->a, entry->b);
        // Here a / 10 is the region and b the category, as packed by playEventVideo.
        if (config != nullptr && entry->a >= 0 && entry->b >= 0) {
            if (const Subtitle* line = config->getRivalSubtitle(static_cast<std::uint32_t>(entry->a / 10),
                                                                static_cast<std::uint32_t>(entry->b))) {
                info.subtitles.push_back(*line);
            }
        }
        break;
    case kEvent:
    case kSpecialEvent:
        info.caption = composeText(entry->kind, entry->a, entry->b);
        break;
    case kTutorial:
        if (config != nullptr && entry->a >= 0) {
            if (const auto* list = config->getTutorialSubtitles(static_cast<std::uint32_t>(entry->a))) {
                info.subtitles = *list;
            }
        }
        break;
    case kAdvisorTip:
        info.loop = true;
        if (config != nullptr && entry->a >= 0) {
            if (const Subtitle* line = config->getAdvisorTipSubtitle(static_cast<std::uint32_t>(entry->a))) {
                info.subtitles.push_back(*line);
            }
        }
        break;
    case kIntro:
        if (config != nullptr) {
            info.subtitles = config->data.introSubtitles;
        }
        break;
    case kCredits:
    case kBoot:
        break;
    default: // 0, 4, 10
        info.loop = true;
        // composeText has words for the rival's warning; for the advisor's notification and the
        // mission dialog the caption stays empty.
        info.caption = composeText(entry->kind, entry->a, entry->b);
        break;
    }
    return true;
}

// Builds the caption from the numbers stored in the entry, so names are looked up when the screen
// asks and not when the video was queued. Unknown events and kinds without a caption give an empty
// text.
Core::WideString UiProxyVideo::composeText(std::int32_t kind, std::int32_t a, std::int32_t b) const
{
    Database::Trader* player = localPlayer();
    const Database::PlayerData* data = player != nullptr ? player->playerData.get() : nullptr;
    // A rank outside 0 to 9 falls back to the text for an unknown type.
    const auto rankName = [](std::int32_t rank) {
        return lookup(rank >= 0 && rank < 10 ? playerRankTextId(static_cast<std::uint32_t>(rank)) : "ID_TYPE_UNKNOWN");
    };
    if (kind == kEvent || kind == kSpecialEvent) {
        const bool special = kind == kSpecialEvent;
        const std::string eventId = formatId("ID_VIDEO_EVENT_%02d", a);
        switch (a) {
        // These events have a text of their own, each with one town name; b is the town.
        case 0: case 8: case 9: case 10: case 11: case 33: case 36: case 37: case 39: case 54:
            return withArg(eventId.c_str(), townName(b));
        case 1: case 2: case 3: case 4: {
            Core::WideString pirate;
            pirateNameText(namesOf(m_client), static_cast<std::uint8_t>(b & 0xFF), pirate);
            return withArg(eventId.c_str(), pirate);
        }
        case 5:
            // Only the low byte is the town; bit 8 has already chosen the special form in
            // isSpecialEvent and must be masked off.
            return withArg(special ? "ID_VIDEO_EVENT_05_SPECIAL" : "ID_VIDEO_EVENT_05", townName(b & 0xFF));
        case 6: {
            const Shared::NameMgr::Seed seed = data != nullptr ? seedOf(data->family().triple) : Shared::NameMgr::Seed{};
            return withArg(special ? "ID_VIDEO_EVENT_06_SPECIAL" : "ID_VIDEO_EVENT_06", nameOf(namesOf(m_client), seed, true));
        }
        case 7: {
            const std::uint32_t child = static_cast<std::uint32_t>(b) & 0xFF;
            bool boy = true;
            Shared::NameMgr::Seed seed{};
            if (data != nullptr) {
                // A set bit means a son. A child number of 8 or more has no bit and takes the
                // girl's text, while the modulo keeps the access to the attributes inside the
                // array.
                boy = child < 8 && (data->family().childFlags & (1u << child)) != 0;
                seed = seedOf(data->family().childAttributes[child % Database::FamilyBlock::kChildSlots]);
            }
            return withArg(boy ? "ID_VIDEO_EVENT_07_BOY" : "ID_VIDEO_EVENT_07_GIRL", nameOf(namesOf(m_client), seed, true));
        }
        case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 20:
            // Events 12 to 20 share one text, which differs only in the rank given by b.
            return withArg("ID_VIDEO_EVENT_12", rankName(b));
        case 21: {
            // The player's own event needs no name. For another trader b is a network id, and if
            // it no longer leads to a trader the caption stays empty.
            if (player != nullptr && static_cast<std::int32_t>(player->id()) == b) {
                return lookup(special ? "ID_VIDEO_EVENT_21_SPECIAL" : "ID_VIDEO_EVENT_21");
            }
            const Shared::Translation* ids = m_client != nullptr ? m_client->getTranslation() : nullptr;
            const auto* trader = dynamic_cast<const Database::Trader*>(
                ids != nullptr ? ids->find(static_cast<std::uint32_t>(b)) : nullptr);
            if (trader == nullptr) {
                return {};
            }
            Core::WideString first;
            Core::WideString last;
            traderFirstNameText(namesOf(m_client), trader, first);
            traderLastNameText(namesOf(m_client), trader, last);
            Core::WideString text = lookup("ID_VIDEO_EVENT_21_OPPONENT");
            return textReplaceArgs2(text, first, last);
        }
        case 22: case 23: case 24: case 25: case 26: case 27: case 28:
            return withArg("ID_VIDEO_EVENT_22", townName(b));
        case 29: case 32: case 35:
            return lookup(eventId.c_str());
        case 31: {
            // Branch and level sit in two bytes of b: 0x102 is branch 1, level 2, and uses the
            // same text id as the university's list.
            std::array<char, 64> id{};
            std::snprintf(id.data(), id.size(), "ID_GUI_UNIVERSITY_SCIENC_%u_%u_NAME",
                          (static_cast<std::uint32_t>(b) >> 8) & 0xFF, static_cast<std::uint32_t>(b) & 0xFF);
            return withArg("ID_VIDEO_EVENT_31", lookup(id.data()));
        }
        case 34: {
            const auto u = static_cast<std::uint32_t>(b);
            // The seed is packed into three bytes, highest first: 0x0A0B0C becomes 10, 11, 12.
            const Shared::NameMgr::Seed seed = {static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 8),
                                                static_cast<std::uint8_t>(u)};
            Core::WideString first = nameOf(namesOf(m_client), seed, true);
            Core::WideString last = nameOf(namesOf(m_client), seed, false);
            // The player's own last name replaces the one from the seed, which remains only when
            // there is no local player.
            if (player != nullptr) {
                traderLastNameText(namesOf(m_client), player, last);
            }
            Core::WideString text = lookup("ID_VIDEO_EVENT_34");
            return textReplaceArgs2(text, first, last);
        }
        case 38: {
            Core::WideString text = lookup(eventId.c_str());
            // Two towns share b: 515 is 2 * 256 + 3, so the text names town 2 and then town 3.
            return textReplaceArgs2(text, townName(b / 256), townName(b & 0xFF));
        }
        default:
            return {};
        }
    }
    if (kind == kRivalMessage) {
        Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
        const Database::World* world = simulation != nullptr ? simulation->world() : nullptr;
        if (world == nullptr) {
            return {};
        }
        // The first rival whose home lies in the message's region is the speaker; the search ends
        // there.
        for (const Core::RefPtr<Database::Trader>& trader : world->traders()) {
            if (trader == nullptr || trader->kind != kTraderRival) {
                continue;
            }
            const std::int32_t region = trader->homeTown ? trader->homeTown->region : kNoHomeRegion;
            if (region != a / 10) {
                continue;
            }
            Core::WideString first;
            Core::WideString last;
            traderFirstNameText(namesOf(m_client), trader.get(), first);
            traderLastNameText(namesOf(m_client), trader.get(), last);
            Core::WideString text = lookup("ID_VIDEO_RIVAL");
            // A rival without a home town is shown with the name of town 0.
            return textReplaceArgs4(text, rankName(static_cast<std::int32_t>(trader->rank())), first, last,
                                    townName(trader->homeTown ? trader->homeTown->index : 0));
        }
        return {};
    }
    if (kind == kRivalWarning) {
        const std::int32_t warning = a % 8;
        const Core::WideString town = townName(b & 0xFF);
        // Only warning 3 mentions goods, and a negative b means that the amount did not fit. From
        // 3077 come amount 12 and town 5.
        if (warning == 3 && b >= 0) {
            Core::WideString amount = lookup("ID_FMT_GOODS_AMOUNT");
            // The number goes into the amount text first, and the finished amount then becomes the
            // second argument of the warning.
            insertNumberFirst(amount, b >> 8);
            Core::WideString text = lookup("ID_VIDEO_WARNING_3A");
            return textReplaceArgs2(text, town, amount);
        }
        return withArg(formatId("ID_VIDEO_WARNING_%i", warning).c_str(), town);
    }
    return {};
}

} // namespace Client
