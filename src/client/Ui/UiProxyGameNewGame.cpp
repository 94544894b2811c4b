// The game proxy's front-end data: the settings and the player profile of the next new game,
// the home towns offered, the scenario list, the main-menu pictures' sizes and the version text.
#include "client/Ui/UiProxyGame.h"

#include "client/Action/Send/ActionPlayer.h"
#include "client/ClientData.h"
#include "client/MissionProgress.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/Ui/TextHelpers.h"
#include "client/UserOptions.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "core/Hash.h"
#include "l10n/L10n.h"
#include "render/Device.h"
#include "render/Device_Dx9.h"
#include "render/DisplayMode.h"
#include "render/RenderTarget.h"
#include "render/RenderTarget_Dx9.h"
#include "render/Texture_Dx9.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Request/PlayerRequests.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#ifndef MERCHANT_VERSION_TEXT
#error "the build gives the version text"
#endif

namespace Client {

namespace {

// The home town each game mode starts in (free game: only when the mode changes to it).
constexpr std::uint8_t kModeHomeTowns[] = {10, 10, 10, 11, 10, 9, 10, 19};
constexpr std::int32_t kCampaignMode = 1;
// Doubles as the last index used in kModeHomeTowns and as the upper bound of the scenario modes,
// so raising it needs a further entry in that table.
constexpr std::int32_t kLastModeWithTown = 7;
// Towns of this type may be home towns.
constexpr std::uint32_t kHomeTownType = 3;
// A scenario that stays closed while the other scenarios not yet done weigh this much or more.
constexpr std::uint32_t kScenarioOpenLimit = 100;
constexpr std::size_t kNotInStartTable = 8;
// The capture's texture format: A8R8G8B8, as the game's other colour targets.
constexpr std::uint32_t kCaptureFormatRow = 0;

// Gives null when the client or its simulation is missing, so callers have to handle a null result
// before they read the rules.
const Shared::DataMgr* rulesOf(ClientData* client)
{
    Simulation* simulation = client != nullptr ? client->getSimulation() : nullptr;
    return simulation != nullptr ? simulation->rules() : nullptr;
}

// Returns a reference into the profile: assigning to the result changes the home town the profile
// carries.
std::uint8_t& homeTownOf(Shared::PlayerProfile& profile)
{
    return profile.choices[Shared::PlayerCreateRequest::kHomeTownChoice];
}

// The pattern must hold exactly one int conversion, because number is its only argument. snprintf
// cuts a key that would not fit the 48 bytes instead of writing past them.
Core::WideString scenarioText(const char* pattern, std::int32_t number)
{
    char key[48];
    std::snprintf(key, sizeof key, pattern, static_cast<int>(number));
    return Core::fromTextId(key);
}

} // namespace

// Stores the mode and resets what depends on it. Free game (0) leaves early and keeps the later
// settings, and choosing it again leaves the player's home town alone. Modes 1 to 7 take their
// town from kModeHomeTowns on every call, so mode 5 always sets town 9.
void UiProxyGame::setGameMode(std::int32_t mode)
{
    // Compared before the next line overwrites the old mode; afterwards the two would always be
    // equal.
    const bool changed = static_cast<std::int32_t>(m_newGameSettings.gameMode) != mode;
    m_newGameSettings.gameMode = static_cast<std::uint32_t>(mode);
    if (mode == 0) {
        if (changed) {
            homeTownOf(m_profile) = kStartHomeTown;
        }
        return;
    }
    if (mode >= kCampaignMode && mode <= kLastModeWithTown) {
        homeTownOf(m_profile) = kModeHomeTowns[mode];
        if (mode == kCampaignMode) {
            // The rebuild has the last word on the home town: if the new list lacks the town just
            // set, the list's first town replaces it.
            buildHomeTownChoices();
        }
    }
    // The later settings start over, except the pirates' activity.
    m_newGameSettings.townCount = 0;
    m_newGameSettings.difficulty = 0;
    m_newGameSettings.townSize = 0;
    m_newGameSettings.randomProduction = 0;
}

void UiProxyGame::buildHomeTownChoices() { buildHomeTownChoices(rulesOf(m_client)); }

// Hands out the same townSets table that buildHomeTownChoices indexes with townCount. Without
// rules, out becomes empty rather than keeping its old content.
void UiProxyGame::difficultyChoices(std::vector<std::uint8_t>& out) const
{
    const Shared::DataMgr* rules = rulesOf(m_client);
    out = rules != nullptr ? rules->gameRules.newGame.townSets : std::vector<std::uint8_t>{};
}

void UiProxyGame::citizenChoices(std::vector<std::uint16_t>& out) const
{
    const Shared::DataMgr* rules = rulesOf(m_client);
    out = rules != nullptr ? rules->gameRules.newGame.townSizes : std::vector<std::uint16_t>{};
}

// Collects the first towns of the home town type, in the order of the rules, up to the number that
// townCount selects from townSets. Afterwards the profile's home town and m_homeTownChoice agree
// with the list. The list is shorter than wanted when the rules hold too few such towns.
void UiProxyGame::buildHomeTownChoices(const Shared::DataMgr* rules)
{
    m_homeTownChoices.clear();
    m_homeTownChoice = 0;
    // The conditional yields a temporary vector in both cases, and binding it to the const
    // reference keeps it alive to the end of the function.
    const auto& counts = rules != nullptr ? rules->gameRules.newGame.townSets : std::vector<std::uint8_t>{};
    // Without rules counts is empty and this test fails, so rules is not null inside the branch.
    if (m_newGameSettings.townCount < counts.size()) {
        const std::size_t wanted = counts[m_newGameSettings.townCount];
        for (std::size_t town = 0; town < rules->towns.size() && m_homeTownChoices.size() < wanted; ++town) {
            if (rules->towns[town].townType == kHomeTownType) {
                m_homeTownChoices.push_back(static_cast<std::uint8_t>(town));
            }
        }
    }
    // A home town still on offer is kept and only its position is looked up; otherwise the first
    // choice replaces it and the position stays 0. With choices {2, 5, 9}, home 9 gives position
    // 2, while home 4 becomes 2 at position 0. An empty list sets the home town to 0.
    std::uint8_t& home = homeTownOf(m_profile);
    const auto found = std::find(m_homeTownChoices.begin(), m_homeTownChoices.end(), home);
    if (found != m_homeTownChoices.end()) {
        m_homeTownChoice = static_cast<std::int32_t>(found - m_homeTownChoices.begin());
    } else {
        home = m_homeTownChoices.empty() ? 0 : m_homeTownChoices.front();
    }
}

// The gender goes into the profile first because defaultPlayerName reads it from there. A name the
// player has already entered is replaced by the default one.
void UiProxyGame::setFemale(bool female)
{
    ActionPlayerCreate::setGenderFlag(m_profile, female);
    defaultPlayerName();
}

void UiProxyGame::defaultPlayerName()
{
    const bool female = m_profile.choices[Shared::PlayerCreateRequest::kGenderChoice] != 0;
    m_profile.familyName = Core::fromTextId("ID_NAME_PLAYER_DEFAULT_NAME");
    m_profile.firstName = Core::fromTextId(female ? "ID_NAME_PLAYER_DEFAULT_PRENAME_FEMALE"
                                                  : "ID_NAME_PLAYER_DEFAULT_PRENAME_MALE");
}

// The portraits are two consecutive blocks of N = kPortraitsPerGender numbers: 0 to N-1 for men
// and N to 2N-1 for women.
void UiProxyGame::portraitChoices(std::vector<std::uint8_t>& out) const
{
    const bool female = m_profile.choices[Shared::PlayerCreateRequest::kGenderChoice] != 0;
    const std::uint8_t first = female ? ActionPlayerCreate::kPortraitsPerGender : 0;
    out.clear();
    for (std::uint8_t i = 0; i < ActionPlayerCreate::kPortraitsPerGender; ++i) {
        out.push_back(static_cast<std::uint8_t>(first + i));
    }
}

// Missing rules and a mode that is not in the table both give kNotInStartTable, so the caller
// cannot tell them apart.
std::int32_t UiProxyGame::indexInStartTable(std::uint8_t mode) const
{
    const Shared::DataMgr* rules = rulesOf(m_client);
    return rules != nullptr ? indexInStartTable(*rules, mode) : static_cast<std::int32_t>(kNotInStartTable);
}

// Linear search through scenarioOrder; the first match wins if a mode is listed twice.
std::int32_t UiProxyGame::indexInStartTable(const Shared::DataMgr& rules, std::uint8_t mode)
{
    const auto& order = rules.gameRules.scenarioOrder;
    for (std::size_t i = 0; i < Shared::DataMgr::kScenarioSets; ++i) {
        if (order[i] == mode) {
            return static_cast<std::int32_t>(i);
        }
    }
    return static_cast<std::int32_t>(kNotInStartTable);
}

void UiProxyGame::fillScenarioList(std::vector<UiScenarioRow>& rows) const
{
    rows.clear();
    // Rules can only come from a client, so m_client needs no check of its own inside this branch.
    if (const Shared::DataMgr* rules = rulesOf(m_client)) {
        fillScenarioList(*rules, m_client->getMissionProgress(), rows);
    }
}

// Makes one row for each scenario mode in scenarioOrder, in that order. progress may be null;
// every mode then counts as having no score.
void UiProxyGame::fillScenarioList(const Shared::DataMgr& rules, const MissionProgress* progress,
                                   std::vector<UiScenarioRow>& rows)
{
    rows.clear();
    const auto score = [progress](std::size_t mode) {
        return progress != nullptr && mode < progress->bestScores.size() ? progress->bestScores[mode]
                                                                         : MissionProgress::kNoScore;
    };
    const auto& order = rules.gameRules.scenarioOrder;
    const auto& matrix = rules.gameRules.scenarioMatrix;
    for (std::size_t i = 0; i < Shared::DataMgr::kScenarioSets; ++i) {
        const std::uint8_t mode = order[i];
        // Entries outside the scenario modes give no row. This also keeps the matrix row index
        // below within the known modes.
        if (mode < MissionProgress::kFirstScenarioMode || mode > kLastModeWithTown) {
            continue;
        }
        // Adds up the matrix weights of the other scenarios whose score is below 1. If two such
        // scenarios weigh 60 and 50 for this mode, the sum is 110 and it stays closed; once the
        // first is done, 50 remains and it opens.
        std::uint32_t weight = 0;
        for (std::size_t other = MissionProgress::kFirstScenarioMode; other <= kLastModeWithTown; ++other) {
            if (other != mode && score(other) < 1) {
                weight += matrix[mode][other];
            }
        }
        UiScenarioRow row;
        row.mode = mode;
        // Carries the mode's best score itself, not a yes or no; whether the scenario can be
        // started is in open.
        row.unlocked = static_cast<std::uint32_t>(score(mode));
        row.open = weight < kScenarioOpenLimit;
        // The text numbers run one behind the modes: mode 3 reads ID_SCENARIO_02_TITLE.
        row.title = scenarioText("ID_SCENARIO_%02d_TITLE", mode - 1);
        row.mainMenuText = scenarioText("ID_SCENARIO_%02d_MAINMENU", mode - 1);
        row.levelText = scenarioText("ID_SCENARIO_%02d_LEVEL", mode - 1);
        rows.push_back(std::move(row));
    }
}

// Nothing changes when the state manager refuses the request. Each accepted opening rebuilds the
// town list and puts the default name back, while closing leaves the profile as it is.
void UiProxyGame::showNewGame(bool open)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states == nullptr || !states->canOpenWindow(kNewGameWindow, open)) {
        return;
    }
    states->pushWindowRequest(kNewGameWindow, open);
    if (open) {
        buildHomeTownChoices();
        defaultPlayerName();
    }
}

namespace {

// The size of a loaded texture's top level; none while it loads or when it has none.
std::optional<std::pair<std::uint32_t, std::uint32_t>> loadedSize(const Render::Texture* texture)
{
    // The cast gives null for a null texture as well as for one of another type, so callers may
    // pass an empty pointer.
    const auto* dx9 = dynamic_cast<const Render::Texture_Dx9*>(texture);
    D3DVOLUME_DESC level{};
    if (dx9 == nullptr || !dx9->isLoaded() || !dx9->info(level)) {
        return std::nullopt;
    }
    return std::pair{static_cast<std::uint32_t>(level.Width), static_cast<std::uint32_t>(level.Height)};
}

} // namespace

// A code of "de" gives "/ui/locale/de/" plus the file name. Without a usable code the path is
// empty, which loadPicture answers with no texture.
std::string UiProxyGame::localePicturePath(const char* file) const
{
    const std::string code = localeCode();
    return code.empty() ? std::string() : "/ui/locale/" + code + "/" + file;
}

Core::RefPtr<Render::Texture> UiProxyGame::loadPicture(const std::string& path) const
{
    // A missing file would give the stand-in texture and its size: the picture stays unloaded.
    Render::Device* device = m_client != nullptr ? m_client->getDevice() : nullptr;
    Core::FsRoot* root = Core::FsRoot::instance();
    const Core::FsNode* file = root != nullptr && !path.empty() ? root->findNode(path.c_str()) : nullptr;
    if (device == nullptr || file == nullptr || file->isDirectory()) {
        return {};
    }
    // The texture's id is the hash of its path, so the same path always asks the device for the
    // same id.
    Core::RefPtr<Render::Texture> texture = device->create<Render::Texture>(Core::hashString(0, path.c_str()));
    if (texture) {
        // This only asks for the load; until it has finished, loadedSize reports nothing and the
        // size getters give their fallback values.
        texture->requestLoad();
    }
    return texture;
}

void UiProxyGame::loadMenuLogo()
{
    // A failed attempt leaves the pointer empty, so a later call tries again; once a texture is
    // held, it is kept.
    if (!m_logoTexture) {
        m_logoTexture = loadPicture(localePicturePath(kLogoFile));
    }
}

// True only for the call that obtains the texture. False means either that it was already there or
// that it could not be had.
bool UiProxyGame::loadMenuBackground()
{
    if (m_backgroundTexture) {
        return false;
    }
    m_backgroundTexture = loadPicture(localePicturePath(kBackgroundFile));
    return static_cast<bool>(m_backgroundTexture);
}

void UiProxyGame::createLoadingCapture()
{
    Render::Device* device = m_client != nullptr ? m_client->getDevice() : nullptr;
    if (device == nullptr) {
        return;
    }
    const Render::DisplayMode mode = device->isWindowed() ? device->getWindowedMode() : device->getFullscreenMode();
    Core::RefPtr<Render::RenderTarget> target = device->create<Render::RenderTarget>(0);
    // The members are assigned only after creation has succeeded, so a failure leaves an earlier
    // capture target in place.
    if (!target || mode.width == 0 || mode.height == 0 ||
        !target->create(kLoadingCaptureTarget, device, mode.width, mode.height, kCaptureFormatRow, true, 0)) {
        return;
    }
    m_loadingTarget = std::move(target);
    // Read through the member, because target was moved from on the line above.
    loadingCapture = Core::RefPtr<Render::Texture>(m_loadingTarget->texture());
}

// Copies the back buffer into the target made by createLoadingCapture, which has to have run
// first; without it, or without a Direct3D 9 device, the call does nothing.
void UiProxyGame::captureLastFrame()
{
    auto* device = m_client != nullptr ? dynamic_cast<Render::Device_Dx9*>(m_client->getDevice()) : nullptr;
    auto* target = dynamic_cast<Render::RenderTarget_Dx9*>(m_loadingTarget.get());
    IDirect3DDevice9* d3d = device != nullptr ? device->d3dDevice() : nullptr;
    if (d3d == nullptr || target == nullptr || target->surface() == nullptr) {
        return;
    }
    IDirect3DSurface9* back = nullptr;
    if (FAILED(d3d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) {
        return;
    }
    // The picture the loading screen shows until the next one is drawn.
    d3d->StretchRect(back, nullptr, target->surface(), nullptr, D3DTEXF_POINT);
    // GetBackBuffer added a reference to the surface. Keeping it would make a later device reset
    // fail.
    back->Release();
}

// Until the logo is loaded the layout gets the fixed kLogoWidth, whereas the background's getters
// give 0 in that case.
std::uint32_t UiProxyGame::logoWidth() const
{
    const auto size = loadedSize(m_logoTexture.get());
    return size ? size->first : static_cast<std::uint32_t>(kLogoWidth);
}
std::uint32_t UiProxyGame::logoHeight() const
{
    const auto size = loadedSize(m_logoTexture.get());
    return size ? size->second : static_cast<std::uint32_t>(kLogoHeight);
}
std::uint32_t UiProxyGame::backgroundWidth() const
{
    const auto size = loadedSize(m_backgroundTexture.get());
    return size ? size->first : 0;
}
std::uint32_t UiProxyGame::backgroundHeight() const
{
    const auto size = loadedSize(m_backgroundTexture.get());
    return size ? size->second : 0;
}

// "DE" becomes "de", while "en-US" gives an empty string because of its dash. Separators and dots
// can therefore never get into the picture path.
std::string UiProxyGame::localeCode() const
{
    const UserOptions* options = m_client != nullptr ? m_client->getUserOptions() : nullptr;
    if (options == nullptr) {
        return {};
    }
    // The code names a folder of a path: lower-case letters only, 2 to 4 of them.
    std::string code;
    for (const char c : options->current.values.game.language) {
        code.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    constexpr std::size_t kShortest = 2;
    constexpr std::size_t kLongest = 4;
    // all_of is also true for an empty string; the length test below is what turns that one down.
    const bool letters = std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    return letters && code.size() >= kShortest && code.size() <= kLongest ? code : std::string();
}

bool UiProxyGame::versionText(Core::WideString& text) const
{
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
    // sscanf returns how many numbers it read. One is enough: "2.1" leaves patch at 0. On failure
    // text is left untouched.
    if (std::sscanf(MERCHANT_VERSION_TEXT, "%u.%u.%u", &major, &minor, &patch) < 1) {
        return false;
    }
    text = Core::fromTextId("ID_VERSION");
    insertNumber(text, static_cast<std::int32_t>(major), 1);
    insertNumber(text, static_cast<std::int32_t>(minor), 2);
    insertNumber(text, static_cast<std::int32_t>(patch), 3);
    // The version text supplies at most three numbers, so the fourth place is always filled with
    // 0.
    insertNumber(text, 0, 4);
    return true;
}

} // namespace Client
