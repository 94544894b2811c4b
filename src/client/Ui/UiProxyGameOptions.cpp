// The game proxy's options side: the options window, the display modes and the confirmation of
// a display change, the sound and graphics settings given to the device and the sound, the
// resets, and the key-assignment list with its key capture.
#include "client/Ui/UiProxyGame.h"

#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/ControlConfig.h"
#include "client/GuiSignalDispatcher.h"
#include "client/MainApp.h"
#include "client/ServerAccess.h"
#include "client/Simulation/Simulation.h"
#include "client/Sound/Sound.h"
#include "client/State/StateMgr.h"
#include "client/Ui/UiProxySet.h"
#include "client/UserAccount.h"
#include "client/UserOptions.h"
#include "components/EffectSystem.h"
#include "database/World/World.h"
#include "core/Messaging/Message.h"
#include "core/TextPlaceholders.h"
#include "l10n/L10n.h"
#include "render/Device.h"
#include "services/gui/GuiHost.h"
#include "services/gui/InputHandler.h"
#include "services/integration/Voice/Voice_Win32.h"

#include <algorithm>
#include <tuple>

namespace Client {

namespace {

// Width above 799 and at most 1920, height at most 1200.
constexpr std::uint32_t kMinModeWidth = 800;
constexpr std::uint32_t kMaxModeWidth = 1920;
constexpr std::uint32_t kMaxModeHeight = 1200;

// Posted after the graphics options were applied, in this order.
constexpr std::uint32_t kGraphicsMessages[] = {12553, 13321, 13577, 12041, 11785, 11273,
                                               12297, 12809, 13065, 13833, 14089, 11529};
// Sent by applySoundOptions and by the sound switch, voice chat and voice mode setters. setVolume
// sends the volume message below instead, and the third one follows only a full applySoundOptions.
constexpr std::uint32_t kSoundOptionsMessage = 14345;
constexpr std::uint32_t kVolumeMessage = 14601;
constexpr std::uint32_t kSoundAppliedMessage = 14857;
// The shader grade 1 is offered only to a level already at or below it.
constexpr std::int32_t kLowestShaderGrade = 1;

// Walks from the client to the GUI host to its input handler and gives null if either of the first
// two is absent, so callers test just one pointer.
NGFxGUI::InputHandler* inputHandler(ClientData* client)
{
    GuiHost* host = client != nullptr ? client->getGuiHost() : nullptr;
    return host != nullptr ? host->inputHandler() : nullptr;
}

// Maps grade 0..kDecorationGrades evenly onto 0.0..1.0. The cast comes before the division, so the
// fraction is kept. setDecorationGrade and decorationGrade both go through here, which makes a
// stored factor compare exactly equal to the one computed again later.
float gradeFactor(std::uint32_t grade) { return static_cast<float>(grade) / UiProxyGame::kDecorationGrades; }

} // namespace

// Without a client or a queue the message is dropped silently, so the setters can call this at any
// time.
void UiProxyGame::postMessage(std::uint32_t id) const
{
    if (Core::MessageQueue* queue = m_client != nullptr ? m_client->getMessageQueue() : nullptr) {
        queue->post(*Core::makeRef<Core::Message>(id));
    }
}

// Rebuilds both mode lists from what the device reports for the desktop's pixel format. The lists
// are cleared before the device is looked up, so without a device they end up empty instead of
// keeping old entries.
void UiProxyGame::buildDisplayModes()
{
    m_fullscreenModes.clear();
    m_windowModes.clear();
    Render::Device* device = m_client != nullptr ? m_client->getDevice() : nullptr;
    if (device == nullptr) {
        return;
    }
    std::vector<Render::DisplayMode> modes;
    device->enumerateDisplayModes(device->getDesktopMode().format, modes);
    for (const Render::DisplayMode& mode : modes) {
        // There is no lower bound on the height. 800x480 and 1920x1200 pass, while 640x480 is too
        // narrow and 2560x1440 too wide.
        if (mode.width >= kMinModeWidth && mode.width <= kMaxModeWidth && mode.height <= kMaxModeHeight) {
            m_fullscreenModes.push_back({mode.width, mode.height, mode.refreshRate});
        }
    }
    // Largest first: by width, then height, then rate. The loop below depends on this order, since
    // it only looks at its last entry to spot a repeated size.
    std::sort(m_fullscreenModes.begin(), m_fullscreenModes.end(), [](const DisplayMode& a, const DisplayMode& b) {
        return std::tie(a.width, a.height, a.rate) > std::tie(b.width, b.height, b.rate);
    });
    // Keeps one entry per size, the one with the highest rate because that sorts first. From
    // 1920x1080 at 144, 1920x1080 at 60 and 1280x720 at 60, the window list gets 1920x1080 at 144
    // and 1280x720 at 60.
    for (const DisplayMode& mode : m_fullscreenModes) {
        if (m_windowModes.empty() || m_windowModes.back().width != mode.width ||
            m_windowModes.back().height != mode.height) {
            m_windowModes.push_back(mode);
        }
    }
}

// Opens or closes the options window and frames the editing of the display values. The setters
// write straight into options->current, while options->pending holds the last confirmed town view
// and video values from opening until closing. Sound and game values have no such copy here, so
// changes to them stay when the window closes.
void UiProxyGame::showOptions(bool open, std::int32_t page)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    // A request for the state the window is already in stops here. Without that, a second open
    // would copy unconfirmed values into pending and there would be nothing left to go back to.
    if (states == nullptr || options == nullptr || open == m_optionsOpen ||
        !states->canOpenWindow(kOptionsWindow, open)) {
        return;
    }
    states->pushWindowRequest(kOptionsWindow, open);
    if (open) {
        m_optionsOpen = true;
        m_optionsPage = page;
        // The values at opening are the starting point for a rollback. askKeepOptions and
        // keepOptions(true) move it forward, and closing the window or keepOptions(false) returns
        // to it.
        options->pending.townView = options->current.values.townView;
        options->pending.video = options->current.values.video;
        return;
    }
    // Display changes that were not confirmed are dropped.
    options->current.values.townView = options->pending.townView;
    options->current.values.video = options->pending.video;
    // Must come after the two copies back, so that save() finds the confirmed display values in
    // current and not ones the player merely tried out.
    options->save();
    signal(static_cast<std::uint32_t>(GuiSignalId::Options));
    m_optionsOpen = false;
    m_optionsPage = 0;
}

// Applies the edited graphics values and then takes one of two ways. If the display was switched,
// the dialog opens and pending keeps the earlier values until keepOptions gets the answer. If it
// was not, there is nothing to confirm and the current values become the confirmed ones at once.
void UiProxyGame::askKeepOptions()
{
    if (applyGraphicsOptions()) {
        if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
            proxies->building().openDialog(proxies->dialogList(), kKeepOptionsDialog);
        }
    } else if (UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr) {
        options->pending.townView = options->current.values.townView;
        options->pending.video = options->current.values.video;
    }
}

// Takes the answer to the question from askKeepOptions. Yes copies current into pending, so
// closing the window no longer undoes the change. No copies pending back into current and applies
// it, which returns the device to the earlier mode.
void UiProxyGame::keepOptions(bool keep)
{
    UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    if (options == nullptr) {
        return;
    }
    if (keep) {
        options->pending.townView = options->current.values.townView;
        options->pending.video = options->current.values.video;
        return;
    }
    options->current.values.townView = options->pending.townView;
    options->current.values.video = options->pending.video;
    // The result is ignored on purpose: going back may switch the display again, but that must not
    // raise another question.
    applyGraphicsOptions();
    signal(static_cast<std::uint32_t>(GuiSignalId::Options));
}

// Brings the device in line with the current options, then posts the graphics messages and
// switches the particle effects. The messages go out even if nothing differed. Returns true only
// if the display was switched, which is what askKeepOptions needs to know; changes to details or
// shaders alone give false.
bool UiProxyGame::applyGraphicsOptions()
{
    const bool changed = applyDisplayMode();
    for (const std::uint32_t id : kGraphicsMessages) {
        postMessage(id);
    }
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    Components::EffectSystem* effects = m_client != nullptr ? m_client->getEffectSystem() : nullptr;
    if (options != nullptr && effects != nullptr) {
        effects->setEnabled(options->current.values.video.particles);
    }
    return changed;
}

// Compares the windowed and the fullscreen mode stored in the device with the options, writes back
// those that differ, and then switches the display if the mode in use is affected. Returns whether
// it switched.
bool UiProxyGame::applyDisplayMode()
{
    Render::Device* device = m_client != nullptr ? m_client->getDevice() : nullptr;
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    if (device == nullptr || options == nullptr) {
        return false;
    }
    const OptionValues::Video& video = options->current.values.video;
    const std::uint16_t syncFlag = video.vsync ? Render::DisplayMode::kFlagVerticalSync : 0;
    // Negative option values count as 0. A plain cast would turn -1 into 4294967295 and ask the
    // device for that size.
    const auto size = [](std::int32_t value) { return static_cast<std::uint32_t>(std::max(value, 0)); };

    bool windowedChanged = false;
    Render::DisplayMode windowed = device->getWindowedMode();
    if (windowed.width != size(video.windowedWidth) || windowed.height != size(video.windowedHeight)) {
        windowed.width = size(video.windowedWidth);
        windowed.height = size(video.windowedHeight);
        windowed.refreshRate = 0;
        windowed.flags = syncFlag;
        device->setWindowedMode(windowed);
        windowedChanged = true;
    }
    bool fullscreenChanged = false;
    Render::DisplayMode fullscreen = device->getFullscreenMode();
    // The options hold the rate as a 32-bit number but the device mode takes 16 bits. Clamping
    // turns 70000 into 65535, where a bare cast would wrap it to 4464.
    const auto rate = static_cast<std::uint16_t>(std::clamp(video.fullScreenRate, 0, 0xFFFF));
    // Only the vertical sync bit of the flags is compared. Other flags set in the device's mode
    // therefore never count as a difference.
    if (fullscreen.width != size(video.fullScreenWidth) || fullscreen.height != size(video.fullScreenHeight) ||
        fullscreen.refreshRate != rate || (fullscreen.flags & Render::DisplayMode::kFlagVerticalSync) != syncFlag) {
        fullscreen.width = size(video.fullScreenWidth);
        fullscreen.height = size(video.fullScreenHeight);
        fullscreen.refreshRate = rate;
        // The device's other flags are carried over and just the sync bit is replaced. The casts
        // are needed because the bit operators widen 16-bit values to int.
        const auto otherFlags = static_cast<std::uint16_t>(fullscreen.flags & ~Render::DisplayMode::kFlagVerticalSync);
        fullscreen.flags = static_cast<std::uint16_t>(otherFlags | syncFlag);
        device->setFullscreenMode(fullscreen);
        fullscreenChanged = true;
    }
    // Only a change to the mode now on screen matters. A new fullscreen size chosen while the game
    // runs in a window is stored in the device for later and causes no switch by itself.
    const bool inUseChanged = device->isWindowed() ? windowedChanged : fullscreenChanged;
    // isWindowed() equal to fullScreen means the device is in the opposite mode from the wanted
    // one: windowed with fullScreen true, or fullscreen with fullScreen false. A changed size or
    // rate of the mode in use also needs a switch, even when the kind of mode stays the same.
    const bool switched = device->isWindowed() == video.fullScreen || inUseChanged;
    if (switched) {
        device->displayModeSwitch(video.fullScreen);
    }
    return switched || inUseChanged;
}

// Pushes all current sound values to the sound and the voice object, each only if it exists. The
// two messages are posted in any case, so listeners hear of the change even without a sound
// object.
void UiProxyGame::applySoundOptions()
{
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    if (options == nullptr) {
        return;
    }
    const OptionValues::Sound& values = options->current.values.sound;
    if (Sound* sound = m_client->getSound()) {
        // Turns a stored volume 0..kMaxVolume into the 0.0..1.0 level that the sound groups take.
        const auto level = [](std::uint8_t volume) { return static_cast<float>(volume) / OptionValues::kMaxVolume; };
        sound->setVolume(Sound::kGroupMusic, level(values.musicVolume));
        sound->setVolume(Sound::kGroupAtmo, level(values.atmoVolume));
        sound->setVolume(Sound::kGroupFx, level(values.effectsVolume));
        sound->setVolume(Sound::kGroupSpeech, level(values.speechVolume));
        sound->setVolume(Sound::kGroupMaster, level(values.masterVolume));
        // The master volume drives two groups, here and in setVolume. Changing one without the
        // other would let them drift apart.
        sound->setVolume(Sound::kGroupMasterChannels, level(values.masterVolume));
    }
    if (Integration::Voice_Win32* voice = m_client->getVoice()) {
        voice->setNoiseFilter(values.voiceFilter);
        voice->setVariableBitRate(values.voiceVbr);
        // The stored quality is capped here on its way out and the option itself stays unchanged.
        voice->setEncoderComplexity(std::min(values.voiceQuality, OptionValues::kMaxVoiceQuality));
    }
    postMessage(kSoundOptionsMessage);
    postMessage(kSoundAppliedMessage);
}

namespace {

// The single place that ties a Volume to its field, shared by setVolume and volume so that writing
// and reading cannot disagree. The pointer leads into the given struct and is valid only as long
// as that struct. A value outside the enum gives null, which both callers handle.
std::uint8_t* volumeByte(OptionValues::Sound& sound, UiProxyGame::Volume volume)
{
    switch (volume) {
    case UiProxyGame::Volume::Master: return &sound.masterVolume;
    case UiProxyGame::Volume::Music: return &sound.musicVolume;
    case UiProxyGame::Volume::Atmo: return &sound.atmoVolume;
    case UiProxyGame::Volume::Effects: return &sound.effectsVolume;
    case UiProxyGame::Volume::Speech: return &sound.speechVolume;
    case UiProxyGame::Volume::Voice: return &sound.voiceVolume;
    }
    return nullptr;
}

} // namespace

// Stores one volume, passes it to the matching sound group and posts the volume message. The Voice
// volume has no group to set, yet it is stored and announced like the others.
void UiProxyGame::setVolume(Volume volume, std::uint8_t value)
{
    UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    std::uint8_t* stored = options != nullptr ? volumeByte(options->current.values.sound, volume) : nullptr;
    // Clamping must come before the comparison. Otherwise a value above the maximum would differ
    // from a stored maximum each time, and the message would be posted again without any change.
    value = std::min(value, OptionValues::kMaxVolume);
    // Past this check m_client is known to be set, since stored can only come from its options.
    // That is why getSound is called below without another test.
    if (stored == nullptr || *stored == value) {
        return;
    }
    *stored = value;
    if (Sound* sound = m_client->getSound()) {
        const float level = static_cast<float>(value) / OptionValues::kMaxVolume;
        switch (volume) {
        case Volume::Master:
            sound->setVolume(Sound::kGroupMaster, level);
            sound->setVolume(Sound::kGroupMasterChannels, level);
            break;
        case Volume::Music: sound->setVolume(Sound::kGroupMusic, level); break;
        case Volume::Atmo: sound->setVolume(Sound::kGroupAtmo, level); break;
        case Volume::Effects: sound->setVolume(Sound::kGroupFx, level); break;
        case Volume::Speech: sound->setVolume(Sound::kGroupSpeech, level); break;
        case Volume::Voice: break; // the voice channels take it from the options
        }
    }
    postMessage(kVolumeMessage);
}

// Gives 0 when there are no options, which a caller cannot tell from a volume turned down to 0.
std::uint8_t UiProxyGame::volume(Volume volume) const
{
    UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    const std::uint8_t* stored = options != nullptr ? volumeByte(options->current.values.sound, volume) : nullptr;
    return stored != nullptr ? *stored : 0;
}

// Copies the sound values from options->saved and applies them at once. Two fields of the game
// group, voiceChat and pushToTalk, are reset here too, because resetGameplayOptions leaves them
// alone.
void UiProxyGame::resetSoundOptions()
{
    UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    if (options == nullptr) {
        return;
    }
    options->current.values.sound = options->saved.values.sound;
    OptionValues::Game& game = options->current.values.game;
    const OptionValues::Game& loaded = options->saved.values.game;
    game.voiceChat = loaded.voiceChat;
    game.pushToTalk = loaded.pushToTalk;
    applySoundOptions();
    signal(static_cast<std::uint32_t>(GuiSignalId::Options));
}

// Copies the fields one by one instead of the whole game struct, because that struct also holds
// voiceChat and pushToTalk, which resetSoundOptions handles. A field added to the struct has to be
// added to one of the two resets or it will not be reset.
void UiProxyGame::resetGameplayOptions()
{
    UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    if (options == nullptr) {
        return;
    }
    options->current.values.advisor = options->saved.values.advisor;
    OptionValues::Game& game = options->current.values.game;
    const OptionValues::Game& loaded = options->saved.values.game;
    game.tooltips = loaded.tooltips;
    game.pauseTrade = loaded.pauseTrade;
    game.eventVideosEnabled = loaded.eventVideosEnabled;
    game.advisorVideosEnabled = loaded.advisorVideosEnabled;
    game.lockCamera = loaded.lockCamera;
    game.allowPlayers = loaded.allowPlayers;
    game.publicGame = loaded.publicGame;
    game.networkType = loaded.networkType;
    signal(static_cast<std::uint32_t>(GuiSignalId::Options));
}

// Puts the saved values into current and applies them without a question. pending is not touched,
// so closing the window still returns to the last confirmed values unless the reset is confirmed
// through askKeepOptions or keepOptions.
void UiProxyGame::resetGraphicsOptions()
{
    UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    if (options == nullptr) {
        return;
    }
    options->current.values.townView = options->saved.values.townView;
    options->current.values.video = options->saved.values.video;
    applyGraphicsOptions();
    signal(static_cast<std::uint32_t>(GuiSignalId::Options));
}

// One grade sets both the object and the citizen factor. Grades above kDecorationGrades are
// ignored, which keeps the factors within 0.0..1.0. Nothing is applied here; that is left to
// applyGraphicsOptions.
void UiProxyGame::setDecorationGrade(std::uint32_t grade)
{
    UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    if (options == nullptr || grade > kDecorationGrades) {
        return;
    }
    OptionValues::TownView& town = options->current.values.townView;
    const float factor = gradeFactor(grade);
    // Only the object factor is compared. Choosing the grade already in force leaves the citizen
    // factor as it is, even if it differs.
    if (town.objectsFactor != factor) {
        town.objectsFactor = factor;
        town.citizenFactor = factor;
    }
}

// Finds the highest grade whose factor does not exceed the stored one, so a factor between two
// grades rounds down. If there were 4 grades, a stored 0.6 would give 2, as 2/4 fits and 3/4 does
// not. Factors below 0 give 0, those above 1 the top grade.
std::uint32_t UiProxyGame::decorationGrade() const
{
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    if (options == nullptr) {
        return 0;
    }
    const float factor = options->current.values.townView.objectsFactor;
    std::uint32_t grade = 0;
    for (std::uint32_t g = 0; g <= kDecorationGrades; ++g) {
        if (gradeFactor(g) <= factor) {
            grade = g;
        }
    }
    return grade;
}

// The list depends on the current value: with 1 stored it is 5, 4, 3, 2, 1. Once a higher grade
// has been set, 1 is no longer in the list, and setShaderGrade then refuses it as well.
std::vector<std::int32_t> UiProxyGame::shaderGrades() const
{
    std::vector<std::int32_t> grades = {5, 4, 3, 2};
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    if (options != nullptr && options->current.values.video.shaderPerformance <= kLowestShaderGrade) {
        grades.push_back(kLowestShaderGrade);
    }
    return grades;
}

// Besides the option itself, the choice goes out as an action carrying the player's slot. Without
// a send queue only the option changes.
void UiProxyGame::setTradePauseOption(bool on)
{
    UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    if (options == nullptr) {
        return;
    }
    options->current.values.game.pauseTrade = on;
    if (SendActionQueue* queue = m_client->getSendQueue()) {
        queue->push(new ActionGamePauseOnTrade(playerSlot(), on));
    }
}

namespace {

// The list value of a pirate activity 0..2, as the list writes it (value - 2).
std::int32_t activityListValue(std::uint32_t activity) { return activity == 0 ? 2 : activity == 1 ? 3 : 4; }

// The activity sits in bits 3 and 4 of the world's settings flags. Flags of 0x10 shift to 2 and
// give list value 4; flags of 0x08 shift to 1 and give 3. The two bits can also hold 3, which
// activityListValue shows as 4 too.
constexpr std::uint32_t kWorldActivityShift = 3;
constexpr std::uint32_t kWorldActivityMask = 0x3;

} // namespace

// Takes the list value 2..4, stores it as activity 0..2 and sends it as an action. Other values
// are ignored before the subtraction, so the narrowing to 8 bits cannot wrap.
void UiProxyGame::setPirateActivity(std::int32_t listValue)
{
    if (listValue < 2 || listValue > 4) {
        return;
    }
    const auto activity = static_cast<std::uint8_t>(listValue - 2);
    m_newGameSettings.activity = activity;
    if (SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr) {
        queue->push(new ActionGameActivity(activity));
    }
}

// A loaded world has priority over the settings for a new game. While there is one, a value given
// to setPirateActivity shows up here only once the world's flags carry it.
std::int32_t UiProxyGame::pirateActivity() const
{
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    if (const Database::World* world = simulation != nullptr ? simulation->world() : nullptr) {
        return activityListValue((world->settingsFlags() >> kWorldActivityShift) & kWorldActivityMask);
    }
    return activityListValue(m_newGameSettings.activity);
}

// Both hint settings always get the same value, which is why advisorTips can read just the town
// one. The value is stored unchecked.
void UiProxyGame::setAdvisorTips(std::int32_t value)
{
    if (UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr) {
        options->current.values.advisor.hintTown = value;
        options->current.values.advisor.hintConvoy = value;
    }
}

// Does nothing if the switch already stands that way, so no message is repeated. The option says
// on while the sound object is told mute, hence the negation.
void UiProxyGame::setSoundOn(bool on)
{
    UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    if (options == nullptr || options->current.values.sound.sound == on) {
        return;
    }
    options->current.values.sound.sound = on;
    if (Sound* sound = m_client->getSound()) {
        sound->setMute(!on);
    }
    postMessage(kSoundOptionsMessage);
}

void UiProxyGame::setVoiceChat(bool on)
{
    UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    if (options == nullptr) {
        return;
    }
    options->current.values.game.voiceChat = on;
    if (Integration::Voice_Win32* voice = m_client->getVoice()) {
        voice->setMicMuted(!on);
    }
    postMessage(kSoundOptionsMessage);
}

// Row 0 is push-to-talk and any other row is voice activation, in the order of voiceModeRows.
// Talking is turned off for push-to-talk and on for the other mode.
void UiProxyGame::setVoiceMode(std::int32_t row)
{
    UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    if (options == nullptr) {
        return;
    }
    options->current.values.game.pushToTalk = row == 0;
    if (Integration::Voice_Win32* voice = m_client->getVoice()) {
        voice->setTalking(row != 0);
    }
    postMessage(kSoundOptionsMessage);
}

void UiProxyGame::setAllowPlayers(bool on)
{
    UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    ServerAccess* game = m_client != nullptr ? m_client->getServerAccess() : nullptr;
    // Refused while the player has joined a game. Without a server access object the option can
    // still be changed.
    if (options == nullptr || (game != nullptr && game->getState() == ServerAccess::kStateJoined)) {
        return;
    }
    options->current.values.game.allowPlayers = on;
    // A game registered at the lobby tells it of the change.
    MainApp* lobby = m_client->getMainApp();
    if (game != nullptr && lobby != nullptr && game->getServerType() == ServerAccess::kServerInternetHost) {
        lobby->requestUpdateMatchData();
    }
}

// The change is taken only with a local profile or a signed-in account, outside a joined game, and
// in a front-end state. If one of these fails, the option silently keeps its value, so a caller
// should read publicGame afterwards.
void UiProxyGame::setPublicGame(bool on)
{
    UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    const UserAccount* account = m_client != nullptr ? m_client->getUserAccount() : nullptr;
    ServerAccess* game = m_client != nullptr ? m_client->getServerAccess() : nullptr;
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    const bool signedUp = account != nullptr && (account->accountState() == UserAccount::kLocalProfile ||
                                                 account->accountState() == UserAccount::kSignedIn);
    const bool joined = game != nullptr && game->getState() == ServerAccess::kStateJoined;
    const bool frontEnd = states != nullptr && (states->currentState() & StateMgr::kFrontEndMask) != 0;
    if (options != nullptr && signedUp && !joined && frontEnd) {
        options->current.values.game.publicGame = on;
    }
}

// Online needs a signed-in account; a local profile, which is enough for setPublicGame, is not
// enough here. Without one, Online is stored as Lan, while other types are stored as given.
void UiProxyGame::setNetworkType(std::int32_t type)
{
    UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    if (options == nullptr) {
        return;
    }
    const UserAccount* account = m_client->getUserAccount();
    const bool signedIn = account != nullptr && account->accountState() == UserAccount::kSignedIn;
    const auto online = static_cast<std::int32_t>(GameNetworkType::Online);
    options->current.values.game.networkType =
        type == online && !signedIn ? static_cast<std::int32_t>(GameNetworkType::Lan) : type;
}

// Reports Lan whenever no account is signed in, whatever is stored. The stored type is not
// overwritten, so it is reported again after signing in.
std::int32_t UiProxyGame::networkType() const
{
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    const UserAccount* account = m_client != nullptr ? m_client->getUserAccount() : nullptr;
    if (options == nullptr || account == nullptr || account->accountState() != UserAccount::kSignedIn) {
        return static_cast<std::int32_t>(GameNetworkType::Lan);
    }
    return options->current.values.game.networkType;
}

namespace {

// Shared by setOptionFlag and optionFlag so that both use the same field for a flag. The pointer
// leads into the given values, and a flag outside the enum gives null.
bool* flagOption(OptionValues& values, UiProxyGame::OptionFlag flag)
{
    using Flag = UiProxyGame::OptionFlag;
    switch (flag) {
    case Flag::Tooltips: return &values.game.tooltips;
    case Flag::EventVideos: return &values.game.eventVideosEnabled;
    case Flag::AdvisorVideos: return &values.game.advisorVideosEnabled;
    case Flag::LockCamera: return &values.game.lockCamera;
    case Flag::FullScreen: return &values.video.fullScreen;
    case Flag::VSync: return &values.video.vsync;
    case Flag::Shadow: return &values.townView.shadow;
    case Flag::Particles: return &values.video.particles;
    case Flag::PostEffects: return &values.video.postEffects;
    case Flag::CloudShadow: return &values.townView.cloudShadow;
    }
    return nullptr;
}

constexpr std::int32_t kLowestDetailsGrade = 1;
constexpr std::int32_t kHighestGrade = 5;

} // namespace

// Only writes the current values. The display and particle flags reach the device and the effects
// through applyGraphicsOptions. Flags in the video and town view groups are rolled back when the
// window closes unconfirmed, while those in the game group stay.
void UiProxyGame::setOptionFlag(OptionFlag flag, bool on)
{
    UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    if (bool* stored = options != nullptr ? flagOption(options->current.values, flag) : nullptr) {
        *stored = on;
    }
}

bool UiProxyGame::optionFlag(OptionFlag flag) const
{
    UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    const bool* stored = options != nullptr ? flagOption(options->current.values, flag) : nullptr;
    return stored != nullptr && *stored;
}

bool UiProxyGame::tradePauseOption() const
{
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    return options != nullptr && options->current.values.game.pauseTrade;
}

std::int32_t UiProxyGame::advisorTips() const
{
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    return options != nullptr ? options->current.values.advisor.hintTown : 0;
}

// These are text ids and not translated text, unlike the rows from voiceModeRows.
std::vector<std::string> UiProxyGame::advisorTipRows()
{
    return {"ID_GUI_OPTIONS_OPTIONVALUE_ON", "ID_GUI_OPTIONS_OPTIONVALUE_SPEECH_ONLY",
            "ID_GUI_OPTIONS_OPTIONVALUE_TEXT_ONLY", "ID_GUI_OPTIONS_OPTIONVALUE_OFF"};
}

bool UiProxyGame::soundOn() const
{
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    return options != nullptr && options->current.values.sound.sound;
}

bool UiProxyGame::voiceChat() const
{
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    return options != nullptr && options->current.values.game.voiceChat;
}

std::int32_t UiProxyGame::voiceMode() const
{
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    // The condition groups as (options and pushToTalk) ? 0 : 1, so without options the answer is
    // row 1.
    return options != nullptr && options->current.values.game.pushToTalk ? 0 : 1;
}

// Builds the two rows in the order setVoiceMode expects. The first names the key bound to
// push-to-talk, taking the first bound key that has a name and skipping empty slots and codes
// without one.
std::vector<Core::WideString> UiProxyGame::voiceModeRows() const
{
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    std::u16string keyName;
    if (options != nullptr) {
        for (const std::uint32_t key : options->getBindings(kPushToTalkControl)) {
            const char* name = key != ControlBinding::kNoKey ? ControlConfig::keyNameFromCode(key) : nullptr;
            if (name != nullptr) {
                Core::WideString wide;
                wide.assignUtf8(name);
                // Copied into a string of its own because the view points into wide, which is gone
                // at the end of this block.
                keyName = std::u16string(wide.view());
                break;
            }
        }
    }
    Core::WideString keyRow = Core::fromTextId("ID_GUI_OPTIONS_VOICECHAT_MODE_KEY");
    // If no bound key has a name, the placeholder is replaced with an empty string.
    Core::textReplaceArg(keyRow, keyName);
    return {std::move(keyRow), Core::fromTextId("ID_GUI_OPTIONS_VOICECHAT_MODE_SPEECH")};
}

bool UiProxyGame::allowPlayers() const
{
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    return options != nullptr && options->current.values.game.allowPlayers;
}

bool UiProxyGame::publicGame() const
{
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    return options != nullptr && options->current.values.game.publicGame;
}

// Grades outside 1..5 are ignored and the old one stays. graphicsDetails returns 0 without
// options, which lies outside this range.
void UiProxyGame::setGraphicsDetails(std::int32_t grade)
{
    UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    if (options != nullptr && grade >= kLowestDetailsGrade && grade <= kHighestGrade) {
        options->current.values.townView.details = grade;
    }
}

std::int32_t UiProxyGame::graphicsDetails() const
{
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    return options != nullptr ? options->current.values.townView.details : 0;
}

// Accepts only what shaderGrades offers at this moment. With 3 stored, a request for 1 is ignored;
// with 1 stored, it is accepted.
void UiProxyGame::setShaderGrade(std::int32_t grade)
{
    UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    const std::vector<std::int32_t> offered = shaderGrades();
    if (options != nullptr && std::find(offered.begin(), offered.end(), grade) != offered.end()) {
        options->current.values.video.shaderPerformance = grade;
    }
}

std::int32_t UiProxyGame::shaderGrade() const
{
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    return options != nullptr ? options->current.values.video.shaderPerformance : 0;
}

// Stores the mode in the options only; the device gets it at the next applyDisplayMode.
void UiProxyGame::setFullscreenMode(const DisplayMode& mode)
{
    UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    if (options == nullptr) {
        return;
    }
    // The options hold signed numbers. Capping at 0x7FFFFFFF keeps a large value from turning
    // negative, which fullscreenMode and applyDisplayMode would read as 0.
    const auto value = [](std::uint32_t number) {
        return static_cast<std::int32_t>(std::min<std::uint32_t>(number, 0x7FFFFFFF));
    };
    OptionValues::Video& video = options->current.values.video;
    video.fullScreenWidth = value(mode.width);
    video.fullScreenHeight = value(mode.height);
    video.fullScreenRate = value(mode.rate);
}

UiProxyGame::DisplayMode UiProxyGame::fullscreenMode() const
{
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    if (options == nullptr) {
        return {};
    }
    const OptionValues::Video& video = options->current.values.video;
    const auto value = [](std::int32_t number) { return static_cast<std::uint32_t>(std::max(number, 0)); };
    return {value(video.fullScreenWidth), value(video.fullScreenHeight), value(video.fullScreenRate)};
}

// Fills one line of the key list. The record is cleared first, so a row outside the list or a
// client without a control configuration gives an empty line and not leftovers from an earlier
// row.
void UiProxyGame::fillKeyRow(std::int32_t row, UiKeyRow& record) const
{
    record = UiKeyRow{};
    const ControlConfig* config = m_client != nullptr ? m_client->getControlConfig() : nullptr;
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    if (config == nullptr || row < 0) {
        return;
    }
    const auto& lines = config->descriptions().descriptions();
    if (static_cast<std::size_t>(row) >= lines.size()) {
        return;
    }
    const ControlDescription& line = lines[static_cast<std::size_t>(row)];
    record.text = line.text;
    record.tooltip = line.tooltip;
    record.headline = line.headline;
    record.assignable = line.assignable;
    // Lines without a control, such as headlines or fixed keys, show the text of their description
    // in the first column and leave the second empty.
    if (line.controlId == ControlBinding::kNoControl) {
        record.firstKey = line.keyDescription;
        return;
    }
    const std::vector<std::uint32_t> keys =
        options != nullptr ? options->getBindings(line.controlId) : std::vector<std::uint32_t>{};
    // Gives an empty text in three cases: the control has fewer bindings than the slot asked for,
    // the slot holds no key, or the key code has no name.
    const auto name = [&keys](std::size_t slot) {
        const std::uint32_t key = slot < keys.size() ? keys[slot] : ControlBinding::kNoKey;
        const char* text = key != ControlBinding::kNoKey ? ControlConfig::keyNameFromCode(key) : nullptr;
        return std::string(text != nullptr ? text : "");
    };
    record.firstKey = name(0);
    record.secondKey = name(1);
}

// Starts the assignment of a key: remembers control and slot, puts the input handler into capture
// mode and opens the dialog. bindCapturedKey finishes it and cancelControlAssignment drops it.
// Lines without a control cannot be assigned and are refused before any state changes.
void UiProxyGame::askControlAssignment(std::int32_t row, std::int32_t slot)
{
    const ControlConfig* config = m_client != nullptr ? m_client->getControlConfig() : nullptr;
    if (config == nullptr || row < 0 || (slot != 0 && slot != 1)) {
        return;
    }
    const auto& lines = config->descriptions().descriptions();
    if (static_cast<std::size_t>(row) >= lines.size() ||
        lines[static_cast<std::size_t>(row)].controlId == ControlBinding::kNoControl) {
        return;
    }
    m_bindingSlot = slot;
    m_bindingControl = lines[static_cast<std::size_t>(row)].controlId;
    // A capture that is already running is kept and now serves the newly remembered control and
    // slot.
    if (NGFxGUI::InputHandler* input = inputHandler(m_client); input != nullptr && !input->isCaptureMode()) {
        input->startKeyCapture();
    }
    if (UiProxySet* proxies = m_client->getUiProxies()) {
        UiDialogEntry* entry = proxies->building().openDialog(proxies->dialogList(), kControlAssignmentDialog);
        // This pointer is not owned and may outlive the dialog, so bindCapturedKey looks it up in
        // the dialog list before using it.
        m_bindingDialog = entry != nullptr ? entry->dialog.get() : nullptr;
    }
}

// Gives the captured key to the remembered control and slot, after taking it away from the other
// places in the same group. Then it ends the capture, signals the options, closes the dialog and
// clears the assignment state.
void UiProxyGame::bindCapturedKey(std::int32_t key)
{
    UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    const ControlConfig* config = m_client != nullptr ? m_client->getControlConfig() : nullptr;
    if (options != nullptr && config != nullptr) {
        const auto code = static_cast<std::uint32_t>(key);
        const std::uint32_t group = config->getGroup(m_bindingControl);
        // A key belongs to one control of a group; other groups keep theirs.
        for (KeyBinding& binding : options->current.bindings) {
            if (config->getGroup(binding.controlId) != group) {
                continue;
            }
            // The slot being assigned is the only place spared. If the control has K as its first
            // key and K is now captured for the second slot, the first is cleared and K moves
            // over. Captured again for the first slot, it stays there.
            const bool own = binding.controlId == m_bindingControl;
            if (binding.key1 == code && !(own && m_bindingSlot == 0)) {
                binding.key1 = ControlBinding::kNoKey;
                binding.changedByUser = true;
            }
            if (binding.key2 == code && !(own && m_bindingSlot == 1)) {
                binding.key2 = ControlBinding::kNoKey;
                binding.changedByUser = true;
            }
        }
        options->setBinding(m_bindingSlot, m_bindingControl, code);
    }
    if (NGFxGUI::InputHandler* input = inputHandler(m_client)) {
        input->endKeyCapture();
    }
    signal(static_cast<std::uint32_t>(GuiSignalId::Options));
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    // The player may have closed the dialog already, so it is cancelled only if it is still in the
    // list.
    if (proxies != nullptr && m_bindingDialog != nullptr &&
        UiProxyBuilding::findDialogEntry(proxies->dialogList(), m_bindingDialog) != nullptr) {
        proxies->building().dispatchDialogCancel(m_bindingDialog, proxies->dialogList());
    }
    // Comes last because the steps above still need the remembered control, slot and dialog, which
    // this clears.
    cancelControlAssignment();
}

// m_bindingControl marks whether an assignment is running. Once it is kNoControl, further calls do
// nothing, so this may be called again after the assignment is over.
void UiProxyGame::cancelControlAssignment()
{
    if (m_bindingControl == ControlBinding::kNoControl) {
        return;
    }
    // The capture may have ended already, as it is when bindCapturedKey calls this, so it is ended
    // only if still active.
    if (NGFxGUI::InputHandler* input = inputHandler(m_client); input != nullptr && input->isCaptureMode()) {
        input->endKeyCapture();
    }
    m_bindingControl = ControlBinding::kNoControl;
    m_bindingDialog = nullptr;
}

void UiProxyGame::applyKeyBindings()
{
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    NGFxGUI::InputHandler* input = inputHandler(m_client);
    if (options == nullptr || input == nullptr) {
        return;
    }
    for (const KeyBinding& binding : options->current.bindings) {
        // The control's old keys go first, otherwise a replaced key would keep working beside the
        // new one. This also runs when both slots are empty, which leaves the control without a
        // key.
        input->removeControlKeys(binding.controlId);
        if (binding.key1 != ControlBinding::kNoKey) {
            input->bindControlKey(binding.controlId, static_cast<std::int32_t>(binding.key1),
                                  static_cast<std::int32_t>(binding.modifier1));
        }
        if (binding.key2 != ControlBinding::kNoKey) {
            input->bindControlKey(binding.controlId, static_cast<std::int32_t>(binding.key2),
                                  static_cast<std::int32_t>(binding.modifier2));
        }
    }
}

// Applies graphics, sound and keys from the current options and signals last, when everything is
// in place. The result of the graphics step is not used, so a display switch caused by a reload is
// not put to the player for confirmation.
void UiProxyGame::onOptionsReloaded()
{
    applyGraphicsOptions();
    applySoundOptions();
    applyKeyBindings();
    signal(static_cast<std::uint32_t>(GuiSignalId::Options));
}

void UiProxyGame::onControlsLoaded() { signal(static_cast<std::uint32_t>(GuiSignalId::Options)); }

} // namespace Client
