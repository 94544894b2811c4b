// The game proxy's load-and-save side: the list of the user's saves and what the screen shows
// of each, the names of new saves, the questions before loading, overwriting and deleting, and
// the platform requests that list, read, write and delete the files.
#include "client/Ui/UiProxyGame.h"

#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/GuiSignalDispatcher.h"
#include "client/Ui/UiProxyNet.h"
#include "client/ServerAccess.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/TextHelpers.h"
#include "client/Ui/UiProxySet.h"
#include "client/UserOptions.h"
#include "core/Hash.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "database/Towns/Town.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "l10n/L10n.h"
#include "services/integration/Platform_Win32.h"
#include "services/integration/Saves/ListGamesRequest_Win32.h"
#include "services/integration/Saves/LoadGameRequest_Win32.h"
#include "services/integration/Saves/SaveGameRequest_Win32.h"
#include "services/integration/User.h"

#include <algorithm>
#include <cstdio>

namespace Client {

namespace {

// Only the bytes of A to Z change, so the result does not depend on the locale and the bytes of
// multi-byte characters pass through untouched.
std::string lowerAscii(std::string_view text)
{
    std::string lower;
    lower.reserve(text.size());
    for (const char c : text) {
        lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return lower;
}

// The tree's key of a file in the save folder.
std::uint32_t saveFileKey(std::string_view fileName)
{
    // Only the file name is lowered; the folder constant goes in as it is written.
    // deleteNamedSaves compares this key with the pathHash of listed files, so with another
    // spelling it would no longer recognise the file just written.
    const std::string path = std::string(UiProxyGame::kSaveFolder) + "/" + lowerAscii(fileName);
    return Core::hashString(0, path.c_str());
}

} // namespace

// Gives null when the client, the platform or the user is missing, so each caller tests the result
// before it starts a request.
Integration::Saves* UiProxyGame::saves() const
{
    Integration::Platform_Win32* platform = m_client != nullptr ? m_client->getPlatform() : nullptr;
    Integration::User* user = platform != nullptr ? platform->getUser() : nullptr;
    return user != nullptr ? user->getSaves() : nullptr;
}

void UiProxyGame::requestSaveList()
{
    Integration::Saves* service = saves();
    if (service == nullptr) {
        return;
    }
    // A newer request takes the member over. An older one still pending then matches no branch of
    // processPendingRequests and is dropped there without touching the list.
    m_listRequest = service->listGames();
    if (m_listRequest) {
        m_pendingRequests.emplace_back(m_listRequest.get());
    }
}

void UiProxyGame::update() { processPendingRequests(); }

// Gives each pending request a turn per call and passes a finished one to the code that waits for
// it, found by comparing it with the list, load and write members.
void UiProxyGame::processPendingRequests()
{
    for (std::size_t i = 0; i < m_pendingRequests.size();) {
        // The copied reference keeps the request alive while its slot is overwritten and popped.
        // The branches below may also append to the vector or erase from it, so no reference into
        // it may be held across them.
        Core::RefPtr<Integration::Request> request = m_pendingRequests[i];
        if (request && (request->doWork() || request->getResult() == Integration::Request::kResultRunning)) {
            ++i;
            continue;
        }
        // Handled (or empty): the last element takes its place.
        m_pendingRequests[i] = std::move(m_pendingRequests.back());
        // The index stays where it is, because the element moved into this slot has not had its
        // turn yet.
        m_pendingRequests.pop_back();
        if (!request) {
            continue;
        }
        if (request.get() == m_listRequest.get()) {
            // The old list stays in use until this moment, so the screen keeps its entries while a
            // new listing runs.
            m_saveList = std::move(m_listRequest);
            m_listRequest.reset();
            signal(static_cast<std::uint32_t>(GuiSignalId::SaveList));
        } else if (request.get() == m_loadRequest.get()) {
            finishLoad();
        } else if (request.get() == m_writeRequest.get()) {
            // The older saves of the name go only once the new one is whole.
            if (m_writeRequest->getResult() == Integration::Request::kResultDone && !m_writeAutosave) {
                // This must run before the new listing is requested, since it works on the list
                // from before the write. An autosave skips it and leaves saves of the same name
                // alone.
                deleteNamedSaves(m_written);
            }
            m_writeRequest.reset();
            requestSaveList();
            m_relistTimer = kRelistDelayMs;
        }
    }
}

// The entry comes from m_saveList, so the pointer must not be kept across processPendingRequests,
// which may put a new list in its place.
const Integration::Saves::SaveGameInfo* UiProxyGame::findEntry(std::uint32_t key) const
{
    if (!m_saveList) {
        return nullptr;
    }
    for (std::int32_t i = 0; i < m_saveList->getCount(); ++i) {
        const Integration::Saves::SaveGameInfo* info = m_saveList->getItem(i);
        if (info != nullptr && info->pathHash == key) {
            return info;
        }
    }
    return nullptr;
}

bool UiProxyGame::isValidEntry(std::uint32_t key) const { return findEntry(key) != nullptr; }

bool UiProxyGame::fillSaveEntry(std::int32_t index, UiSaveEntry& entry) const
{
    // Cleared first, so a false return leaves a blank entry and nothing of the row shown before.
    entry = UiSaveEntry{};
    const Integration::Saves::SaveGameInfo* info = m_saveList ? m_saveList->getItem(index) : nullptr;
    if (info == nullptr) {
        return false;
    }
    entry.name = info->displayName;
    entry.headerValue = info->status;
    splitDescription(info->details.view(), entry);
    // The time comes from the file's node and not from the list. A file that has left the tree
    // still fills the entry, only without a time.
    const Core::FsRoot* root = Core::FsRoot::instance();
    const Core::FsNode* node = root != nullptr ? root->findNodeByHash(info->pathHash) : nullptr;
    if (node != nullptr) {
        entry.time = static_cast<std::int32_t>(node->getAttribute("time").value_or(0));
    }
    // This is the key that askLoadGame and askDeleteGame expect back.
    entry.key = info->pathHash;
    return true;
}

void UiProxyGame::askLoadGame(std::uint32_t key)
{
    // At most one of the load and delete choices is set at a time, so a dialog's answer cannot act
    // on an earlier question.
    m_entryToLoad = key;
    m_entryToDelete.reset();
    m_saveDisplayName = Core::WideString();
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    // Without a running world there is no game to lose, so loading starts at once. Otherwise the
    // choice waits in m_entryToLoad until the dialog is answered.
    if (simulation == nullptr || simulation->world() == nullptr) {
        loadChosenGame();
    } else if (UiProxySet* proxies = m_client->getUiProxies()) {
        proxies->building().openDialog(proxies->dialogList(), kGameLoadDialog);
    }
}

// The windows close before the entry is checked, so they are gone even when the load is then given
// up.
void UiProxyGame::loadChosenGame()
{
    if (m_loadSaveOpen) {
        showLoadSave(false, false);
    }
    if (m_optionsOpen) {
        showOptions(false, 0);
    }
    showIngameMenu(false);
    // The entry is looked up again by key, since the list may have been replaced while the
    // question was open. One that has vanished cancels the load.
    const Integration::Saves::SaveGameInfo* info = m_entryToLoad ? findEntry(*m_entryToLoad) : nullptr;
    const Core::FsRoot* root = Core::FsRoot::instance();
    const Core::FsNode* node = info != nullptr && root != nullptr ? root->findNodeByHash(info->pathHash) : nullptr;
    Integration::Saves* service = saves();
    if (node == nullptr || service == nullptr) {
        m_entryToLoad.reset();
        return;
    }
    m_loadRequest = service->loadGame(node->name());
    if (!m_loadRequest) {
        m_entryToLoad.reset();
        return;
    }
    m_pendingRequests.emplace_back(m_loadRequest.get());
    // From here on m_client needs no test: saves() returned a service, which it can do only with a
    // client.
    StateMgr* states = m_client->getStateMgr();
    Simulation* simulation = m_client->getSimulation();
    if (states != nullptr) {
        // A running world is left through the main menu before the town is requested. The order of
        // the two requests matters, as the town has to be the last one.
        if (simulation != nullptr && simulation->world() != nullptr) {
            states->requestState(StateMgr::kMainMenu);
        }
        states->requestState(StateMgr::kTown);
    }
    showLoadingScreen(true, true, false, false);
    // A game loaded to be hosted saves under a network name of its own.
    UiProxySet* proxies = m_client->getUiProxies();
    if (proxies != nullptr && proxies->net().gameMode() != 0) {
        makeNetworkSaveName();
    }
}

// Ends the load for whichever caller comes first, the pending loop or the game state. A second
// call finds m_loadRequest empty and returns.
void UiProxyGame::finishLoad()
{
    if (!m_loadRequest) {
        return;
    }
    const std::int32_t result = m_loadRequest->getResult();
    // The pending loop hands over no request that is still running, so this return concerns other
    // callers. It clears nothing, and the load can be finished by a later call.
    if (result == Integration::Request::kResultRunning &&
        m_loadRequest->state() != Integration::Request::kStateFinished) {
        return;
    }
    const Core::RefPtr<Core::Buffer> bytes =
        result == Integration::Request::kResultDone ? m_loadRequest->getBuffer() : Core::RefPtr<Core::Buffer>();
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    // An empty file or a missing send queue is treated like a failed read: back to the main menu
    // and the loading screen down.
    if (bytes && bytes->size() > 0 && queue != nullptr) {
        queue->push(new ActionLoadGame(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), static_cast<std::size_t>(bytes->size()))));
        sendPauseOnTrade();
    } else {
        if (StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr) {
            // loadChosenGame has already requested the town, so a failure has to ask for the menu
            // again.
            states->requestState(StateMgr::kMainMenu);
        }
        showLoadingScreen(false, false, true, true);
    }
    // The request may still be listed when the game state came first.
    std::erase_if(m_pendingRequests, [this](const auto& request) { return request.get() == m_loadRequest.get(); });
    // Has to follow the erase above, whose predicate compares with this member.
    m_loadRequest.reset();
    m_entryToLoad.reset();
}

void UiProxyGame::saveGame(const Core::WideString& displayName)
{
    m_entryToLoad.reset();
    m_entryToDelete.reset();
    m_saveDisplayName = displayName;
    // makeSaveName raises the counter on every pass, so the loop ends at the first free name. With
    // the counter at 4 and files 5 and 6 of this date present, the save gets number 7.
    do {
        makeSaveName();
    } while (savePathExists());
    // The file name is always new; only the displayed name can clash. The names wait in the
    // members until the dialog's answer, and the older save is deleted only after the new one is
    // written.
    if (nameExists()) {
        if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
            proxies->building().openDialog(proxies->dialogList(), kGameOverwriteDialog);
        }
    } else {
        sendSaveGame();
    }
}

void UiProxyGame::sendSaveGame()
{
    SendActionQueue* queue = m_client != nullptr ? m_client->getSendQueue() : nullptr;
    // Without a queue no names are stored either, so that m_requestedSaves holds one entry per
    // request sent.
    if (queue == nullptr) {
        return;
    }
    queue->push(new ActionGameSave(playerSlot(), false));
    // The answer is written under the names of this request, whatever the screen shows then.
    m_requestedSaves.push_back({m_saveFileName, m_saveDisplayName});
}

// Hands out the names oldest first, which pairs them with answers arriving in the order of the
// requests. With none waiting, the caller's names stay unchanged.
bool UiProxyGame::takeSaveRequest(PlayerSave& names)
{
    if (m_requestedSaves.empty()) {
        return false;
    }
    names = std::move(m_requestedSaves.front());
    m_requestedSaves.pop_front();
    return true;
}

// Names of unanswered requests must not survive the session, or the first save of the next one
// would be written under them.
void UiProxyGame::endSession() { m_requestedSaves.clear(); }

void UiProxyGame::askDeleteGame(std::uint32_t key)
{
    m_entryToLoad.reset();
    m_entryToDelete = key;
    m_saveDisplayName = Core::WideString();
    // A key that is not in the current list opens no dialog and leaves nothing chosen.
    if (!isValidEntry(key)) {
        m_entryToDelete.reset();
        return;
    }
    if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
        proxies->building().openDialog(proxies->dialogList(), kGameDeleteDialog);
    }
}

void UiProxyGame::deleteChosenGame()
{
    Integration::Saves* service = saves();
    const Core::FsRoot* root = Core::FsRoot::instance();
    if (m_entryToDelete && isValidEntry(*m_entryToDelete) && service != nullptr && root != nullptr) {
        if (Core::FsNode* node = root->findNodeByHash(*m_entryToDelete)) {
            service->deleteGame(*node);
        }
        // Requested even when the file was already gone from the tree, so that its stale entry
        // leaves the list.
        requestSaveList();
    }
    // Cleared on every path, so a repeated confirmation deletes nothing.
    m_entryToDelete.reset();
}

Core::WideString UiProxyGame::chosenEntryName() const
{
    // For a load question this is the entry's name. saveGame clears m_entryToLoad, so the
    // overwrite question gets the name the player gave.
    const Integration::Saves::SaveGameInfo* info = m_entryToLoad ? findEntry(*m_entryToLoad) : nullptr;
    return info != nullptr ? info->displayName : m_saveDisplayName;
}

bool UiProxyGame::nameExists() const
{
    // Until a first list has arrived no name counts as taken.
    if (!m_saveList) {
        return false;
    }
    for (std::int32_t i = 0; i < m_saveList->getCount(); ++i) {
        const Integration::Saves::SaveGameInfo* info = m_saveList->getItem(i);
        if (info != nullptr && info->displayName == m_saveDisplayName) {
            return true;
        }
    }
    return false;
}

void UiProxyGame::showLoadSave(bool open, bool saveMode)
{
    if (!open && !m_loadSaveOpen) {
        return;
    }
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    // The flags below follow the window only after this check, so a refused request leaves them
    // unchanged.
    if (states == nullptr || !states->canOpenWindow(kLoadSaveWindow, open)) {
        return;
    }
    states->pushWindowRequest(kLoadSaveWindow, open);
    if (open) {
        m_loadSaveOpen = true;
        m_loadSaveMode = saveMode;
        // The list is requested right here, so a delay left over from a finished write is dropped.
        m_relistTimer = 0.0f;
        requestSaveList();
    } else {
        m_loadSaveOpen = false;
        m_loadSaveMode = false;
    }
}

void UiProxyGame::makeSaveName()
{
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    const Database::World* world = simulation != nullptr ? simulation->world() : nullptr;
    Database::GameDate date;
    date.fromStep(world != nullptr ? world->worldTime() : 0);
    // Raised on every call, also when the resulting name is not used. Without a world the date is
    // that of step 0.
    ++m_saveCounter;
    char name[128];
    std::snprintf(name, sizeof name, kSaveNamePattern, static_cast<unsigned>(m_saveCounter),
                  static_cast<unsigned>(date.day()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.year()));
    m_saveFileName = name;
}

bool UiProxyGame::savePathExists() const
{
    const Core::FsRoot* root = Core::FsRoot::instance();
    // Reporting no file here also lets the loop in saveGame end when there is no file tree.
    if (root == nullptr) {
        return false;
    }
    const std::string path = std::string(kSaveFolder) + "/" + lowerAscii(m_saveFileName);
    const Core::FsNode* node = root->findNode(path.c_str());
    return node != nullptr && !node->isDirectory();
}

// Only raises the caller's value, and looks at direct children of the save folder alone. Names
// that are not network saves give no number and are passed over.
void UiProxyGame::findSaveNumbers(std::uint32_t& highest) const
{
    const Core::FsRoot* root = Core::FsRoot::instance();
    const Core::FsNode* folder = root != nullptr ? root->findNode(kSaveFolder) : nullptr;
    if (folder == nullptr || !folder->isDirectory()) {
        return;
    }
    for (const Core::FsNode* node = folder->firstChild(); node != nullptr; node = node->nextSibling()) {
        const char* name = node->name();
        if (const auto number = name != nullptr ? networkSaveNumber(name) : std::nullopt) {
            highest = std::max(highest, *number);
        }
    }
}

void UiProxyGame::makeNetworkSaveName()
{
    std::uint32_t highest = 0;
    findSaveNumbers(highest);
    // Gaps are not reused: files 3 and 7 give 8, and an empty folder gives 1.
    m_netSaveCounter = highest + 1;
    char name[64];
    std::snprintf(name, sizeof name, kNetSaveNamePattern, static_cast<unsigned>(m_netSaveCounter));
    m_netSaveFileName = name;
}

// Whatever cannot be found, be it player, home town or world, goes into the title as an empty
// text.
void UiProxyGame::networkGameTitle(Core::WideString& title)
{
    title = Core::fromTextId("ID_FMT_NETGAME");
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    const Database::Trader* player = states != nullptr ? states->observation().localPlayer() : nullptr;
    Core::WideString name;
    Core::WideString town;
    if (player != nullptr) {
        if (const Database::PlayerData* data = player->playerData.get()) {
            std::u16string full(data->firstName().view());
            // The space is added only between two names that are both present.
            if (!full.empty() && !data->secondName().isEmpty()) {
                full += u' ';
            }
            full += data->secondName().view();
            name = Core::WideString(full);
        }
        if (const Database::Town* home = player->homeTown.get()) {
            char key[32];
            std::snprintf(key, sizeof key, "ID_GUI_TOWN_%02d", static_cast<int>(home->index));
            town = Core::fromTextId(key);
        }
    }
    Core::WideString counter;
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    if (simulation != nullptr && simulation->world() != nullptr) {
        // The number is put into a text that consists of the placeholder alone, which turns it
        // into an argument for the title.
        counter = Core::WideString(std::u16string(u"%1"));
        insertNumberFirst(counter, static_cast<std::int32_t>(m_netSaveCounter));
    }
    textReplaceArgs3(title, name, town, counter);
}

void UiProxyGame::onSaveWritten(Core::RefPtr<Integration::SaveGameRequest_Win32> request, bool autosave,
                                const PlayerSave& written)
{
    m_writeRequest = std::move(request);
    m_writeAutosave = autosave;
    // The names are kept apart from m_saveFileName and m_saveDisplayName, which a further save may
    // change before this write ends.
    m_written = written;
    if (m_writeRequest) {
        m_pendingRequests.emplace_back(m_writeRequest.get());
    }
    m_entryToDelete.reset();
}

void UiProxyGame::deleteNamedSaves(const PlayerSave& written)
{
    Integration::Saves* service = saves();
    const Core::FsRoot* root = Core::FsRoot::instance();
    if (!m_saveList || service == nullptr || root == nullptr) {
        return;
    }
    // The file just written keeps its place even when an older one had its name.
    const std::uint32_t writtenKey = saveFileKey(written.fileName);
    // Runs over the list from before the write. Deleting files does not alter that list, so the
    // indices stay valid.
    for (std::int32_t i = 0; i < m_saveList->getCount(); ++i) {
        const Integration::Saves::SaveGameInfo* info = m_saveList->getItem(i);
        if (info == nullptr || info->pathHash == writtenKey || !(info->displayName == written.displayName)) {
            continue;
        }
        if (Core::FsNode* node = root->findNodeByHash(info->pathHash)) {
            service->deleteGame(*node);
        }
    }
}

} // namespace Client
