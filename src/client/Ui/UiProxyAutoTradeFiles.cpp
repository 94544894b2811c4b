// The trade-route proxy's saved routes: the files of "/user/autoroute", one per route. A file
// holds the route record as the route reader takes it, then the magic FE AF DE BA, the name the
// player saved it under in UTF-16 units and a 0 unit. Files found there are outside input: the
// record is read through the checked route reader and the name is bounded.
#include "client/Ui/UiProxyAutoTrade.h"

#include "client/Action/Send/ActionAutoTrade.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/GuiSignalDispatcher.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "client/Ui/UiProxyTownList.h"
#include "core/Hash.h"
#include "core/Report.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FileBytesResource.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsProviderWin32.h"
#include "core/Vfs/FsReplacingWriter.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/GenericManager.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/RouteTownList.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/AutoTradeRoute.h"
#include "database/Trade/AutoTradeStop.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/MemoryStreamReader.h"
#include "platform/os/Utf.h"
#include "services/integration/Platform_Win32.h"
#include "services/integration/Saves/Saves.h"
#include "services/integration/User.h"

#include <algorithm>
#include <cstring>

namespace Client {

namespace {

// Reads, lists, writes and deletes the player's saved trade routes. loadRoute asks for one file of
// the folder at a time, and loadRouteFile turns its bytes into an entry of m_routes and advances
// m_loadIndex, until loadRoute marks the list complete. The list is kept sorted by display name.
// m_selectedRoute carries the player's choice from the question (askOverwriteRoute,
// askDeleteRoute, selectRouteToLoad) over the dialog to the answer (confirmOverwrite, deleteRoute,
// loadSelectedRoute). Saving writes the file before it changes the list. A route's stops are
// matched against the client's towns only when the route is about to be loaded, in isLoadable.
constexpr std::size_t kEndingLength = 4;

// Lowers ASCII letters alone and does not depend on the locale; the bytes of UTF-8 sequences pass
// through unchanged.
std::string lowered(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

bool hasRouteEnding(std::string_view name)
{
    // The size test comes first because the subtraction would wrap for a name shorter than the
    // ending. "Nord.ATR" gives ".atr" and matches; the constant itself must be lower case and
    // kEndingLength long.
    return name.size() >= kEndingLength &&
           lowered(name.substr(name.size() - kEndingLength)) == UiProxyAutoTrade::kFileEnding;
}

// The files of the route folder in the order of its entry list.
std::vector<const Core::FsNode*> folderFiles(std::uint32_t folderHash)
{
    std::vector<const Core::FsNode*> files;
    const Core::FsRoot* root = Core::FsRoot::instance();
    const Core::FsNode* folder = root != nullptr ? root->findNodeByHash(folderHash) : nullptr;
    // A missing tree, a missing folder and a plain file of that name all give an empty list, which
    // callers treat as no saved routes.
    if (folder == nullptr || !folder->isDirectory()) {
        return files;
    }
    for (const Core::FsNode* entry = folder->firstChild(); entry != nullptr; entry = entry->nextSibling()) {
        if (!entry->isDirectory()) {
            files.push_back(entry);
        }
    }
    return files;
}

// Lowest byte first, whatever the machine's own order: FE AF DE BA gives 0xBADEAFFE. Each byte is
// widened before its shift, so that the top byte does not run into the sign of an int. The caller
// must have four bytes there.
std::uint32_t readUint32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The counterpart of readUint32: appends the lowest byte first.
void putUint32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// Lowest byte first, the order in which loadRouteFile puts the units of the display name together.
void putUnit(std::vector<std::uint8_t>& bytes, char16_t unit)
{
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
}

// ListedTowns keeps references to what it is given, so the empty lists used when there is no owner
// must outlive every call.
const Database::RecordArray<Database::Town> kNoTowns;
const Database::RecordArray<Database::Office> kNoOffices;

// The towns of the client's town list as a route file's stops name them.
class ListedTowns final : public Database::RouteTowns {
public:
    // Holds references only; the town list and the offices must outlive this object.
    ListedTowns(const UiProxyTownList& list, const Database::RecordArray<Database::Office>& offices)
        : m_list(list), m_offices(offices)
    {
    }
    Database::Town* townWithIndex(std::uint8_t index) const override
    {
        // Walks the list and compares each town's own index, since a town's place in the list need
        // not equal its index. Empty slots are passed over, and an index no town has gives null.
        for (const auto& town : m_list.towns()) {
            if (town && indexOf(*town) == index) {
                return town.get();
            }
        }
        return nullptr;
    }
    bool hasOfficeIn(const Database::Town& town) const override
    {
        // Compares the town by identity, so the town must come from the same records as the
        // offices, as those of townWithIndex are meant to.
        return std::any_of(m_offices.begin(), m_offices.end(),
                           [&town](const auto& office) { return office && office->town.get() == &town; });
    }

private:
    const UiProxyTownList& m_list;
    const Database::RecordArray<Database::Office>& m_offices;
};

// The route record in the route files' form.
std::vector<std::uint8_t> routeRecord(const Database::AutoTradeLogic& route, const Database::Trader* owner)
{
    // Without an owner, or an owner without a world, the record is written against empty lists.
    const Database::RouteTownList towns(owner != nullptr && owner->world ? owner->world->towns() : kNoTowns,
                                        owner != nullptr ? owner->offices : kNoOffices);
    std::vector<std::uint8_t> bytes;
    kit::ArrayStreamWriter stream(bytes);
    route.writeFile(stream, towns);
    return bytes;
}

// Gives null both when there is no platform and when the user folder is not mounted, so callers
// need one test before they touch the disk.
Integration::Platform_Win32* mountedPlatform(ClientData* client)
{
    Integration::Platform_Win32* platform = client != nullptr ? client->getPlatform() : nullptr;
    return platform != nullptr && platform->isUserFolderMounted() ? platform : nullptr;
}

} // namespace

void UiProxyAutoTrade::dropPendingFile() { m_pendingFile.reset(); }

// The file must come from the generic manager, because the cast is not checked. The span points
// into the resource's buffer and owns nothing: use it only while the resource holds that buffer. A
// resource without bytes gives an empty span.
std::span<const std::uint8_t> UiProxyAutoTrade::fileBytesOf(const Core::ResourceBase& file)
{
    // Resources of the generic manager hold the file's bytes.
    const Core::RefPtr<Core::Buffer> buffer = static_cast<const Core::FileBytesResource&>(file).buffer();
    if (!buffer || buffer->size() == 0) {
        return {};
    }
    return {reinterpret_cast<const std::uint8_t*>(buffer->data()), buffer->size()};
}

// Turns a place in the folder's entry list into the name on disk. For an index outside the list it
// returns false and leaves the name as it was.
bool UiProxyAutoTrade::routeFileName(std::int32_t index, std::string& name) const
{
    const std::vector<const Core::FsNode*> files = folderFiles(m_folderHash);
    if (index < 0 || static_cast<std::size_t>(index) >= files.size()) {
        return false;
    }
    const Core::FsNode& node = *files[static_cast<std::size_t>(index)];
    // The tree knows the names in lower case; the disk keeps the letters as the file has them.
    if (const auto* disk = dynamic_cast<const Core::FsProviderWin32*>(node.provider())) {
        const std::string path = disk->diskPath(node);
        if (!path.empty()) {
            // With no slash in the path, find_last_of gives npos, and npos + 1 is 0, so the whole
            // path is taken as the name.
            name = path.substr(path.find_last_of('/') + 1);
            return true;
        }
    }
    // Reached when the node has another provider or no disk path; the tree's lower-case name then
    // has to do.
    name = node.name();
    return true;
}

// Requests the file at m_loadIndex. The index is advanced by loadRouteFile and not here, so
// calling this twice without it asks for the same file again.
void UiProxyAutoTrade::loadRoute()
{
    const std::vector<const Core::FsNode*> files = folderFiles(m_folderHash);
    Core::GenericManager* manager = Core::GenericManager::instance();
    // Running past the last file is the normal end of the pass; an empty folder ends it at the
    // first call.
    if (m_loadIndex < 0 || static_cast<std::size_t>(m_loadIndex) >= files.size() || manager == nullptr) {
        m_loadIndex = kListComplete;
        return;
    }
    // The resource is looked up by the hash of the full path, built with the tree's name of the
    // file and not the disk's.
    const std::string path = std::string(kFolderPath) + "/" + files[static_cast<std::size_t>(m_loadIndex)]->name();
    m_pendingFile = manager->getResource(Core::hashString(0, path.c_str()));
    if (!m_pendingFile) {
        m_loadIndex = kListComplete;
        return;
    }
    m_pendingFile->requestLoad();
}

std::u16string UiProxyAutoTrade::fileNameToWide(std::string_view name)
{
    if (std::optional<std::u16string> wide = os::utf8ToUtf16(name)) {
        return *wide;
    }
    // A name that is no UTF-8 keeps its ASCII letters; every other byte shows as a stand-in.
    std::u16string wide;
    for (const char c : name) {
        // The cast to unsigned char matters where char is signed: byte E4 would be -28 there, pass
        // as below 0x80 and become a wrong unit.
        wide.push_back(static_cast<unsigned char>(c) < 0x80 ? static_cast<char16_t>(c) : u'\uFFFD');
    }
    return wide;
}

// Makes a list entry of one file's bytes. Accepted or refused, each call advances m_loadIndex
// exactly once, so a bad file is skipped and cannot hold up the pass.
void UiProxyAutoTrade::loadRouteFile(const std::uint8_t* bytes, std::size_t length)
{
    // The length is tested before the version is read, as readUint32 does not check its bounds.
    // Files of a version newer than this client knows are left out of the list; older ones are
    // taken.
    if (bytes == nullptr || length < kRouteHeaderSize ||
        static_cast<std::int32_t>(readUint32(bytes)) > static_cast<std::int32_t>(kNewestFileVersion)) {
        ++m_loadIndex;
        return;
    }
    ProxyRoute entry;
    // Keeps a copy of the whole file, since the route itself is built from these bytes only when
    // the player loads it. The name behind the record stays in them.
    entry.fileBytes.assign(bytes, bytes + length);
    std::string name;
    // Must come before the index moves on, or the entry would get the next file's name.
    if (routeFileName(m_loadIndex, name)) {
        entry.diskName = name;
        entry.fileName = hasRouteEnding(name) ? name.substr(0, name.size() - kEndingLength) : name;
    }
    ++m_loadIndex;
    const std::uint32_t version = readUint32(bytes);
    // The count is only what the header claims; isLoadable later compares it with the stops that
    // can really be read.
    entry.stopCount = static_cast<std::int32_t>(readUint32(bytes + 4));
    entry.timeValue = readUint32(bytes + 12);
    // Only the newest version is searched for a stored name; entries of older files are named
    // after the file.
    if (version == kNewestFileVersion) {
        // Passes over the record (every stop is read and dropped) to reach the name behind it.
        kit::MemoryStreamReader stream(bytes, length);
        auto scratch = Core::makeRef<Database::AutoTradeRoute>();
        // The record has no stored length here, so reading it is the way to find its end.
        // remaining() is asked after the read and tells whether four bytes for the magic are left.
        if (scratch->readFile(stream, nullptr) == Database::RouteReadResult::Ok && stream.remaining() >= 4) {
            std::uint8_t magic[4] = {};
            stream.read(magic, sizeof(magic));
            if (readUint32(magic) == kDisplayNameMagic) {
                std::uint8_t unit[2] = {};
                // Three things end the name: kMaxDisplayName units, a 0 unit, or the end of the
                // data. A single byte left over is a short read and is dropped.
                while (entry.displayName.size() < kMaxDisplayName && stream.read(unit, sizeof(unit)) == sizeof(unit)) {
                    const auto value = static_cast<char16_t>(unit[0] | unit[1] << 8);
                    if (value == u'\0') {
                        break;
                    }
                    entry.displayName.push_back(value);
                }
            }
        }
    }
    // Covers older versions, an unreadable record, a missing magic and an empty stored name alike.
    if (entry.displayName.empty()) {
        entry.displayName = fileNameToWide(entry.fileName);
    }
    m_routes.push_back(std::move(entry));
    // Sorting may move entries, so a row number taken before this call may stand for another route
    // afterwards.
    sortRoutes();
}

// Must follow each insertion or change of a display name. Entries with equal names keep their
// order, and "Z" (0x5A) comes before "a" (0x61).
void UiProxyAutoTrade::sortRoutes()
{
    // Code-unit order: char16_t compares as an unsigned 16-bit number.
    std::stable_sort(m_routes.begin(), m_routes.end(),
                     [](const ProxyRoute& a, const ProxyRoute& b) { return a.displayName < b.displayName; });
}

// Gives a file name, without the ending, whose number is one above the highest met so far.
std::string UiProxyAutoTrade::newRouteName()
{
    const std::size_t prefix = std::strlen(kGeneratedPrefix);
    // The tree's lower-case names: a name taken in any letter case counts.
    for (const Core::FsNode* file : folderFiles(m_folderHash)) {
        const std::string_view name = file->name();
        if (name.size() < 4 || name.substr(0, prefix) != kGeneratedPrefix) {
            continue;
        }
        std::uint64_t number = 0;
        // Stops at the first character that is no digit, so the prefix followed by "12.atr" counts
        // as 12, and a name without digits after the prefix counts as 0.
        for (std::size_t i = prefix; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
            number = number * 10 + static_cast<std::uint64_t>(name[i] - '0');
        }
        // The member takes part in the maximum, so a number handed out earlier counts even if its
        // file is not in the tree. With 7 held and files 3 and 12 found, the next name gets 13.
        m_highestRouteNumber = std::max(m_highestRouteNumber, number);
    }
    ++m_highestRouteNumber;
    return kGeneratedPrefix + std::to_string(static_cast<std::uint32_t>(m_highestRouteNumber));
}

// Returns true only if the whole file was written and committed. The name comes from m_typedName,
// which must be set before.
bool UiProxyAutoTrade::writeRouteFile(const std::string& diskName, const std::vector<std::uint8_t>& record) const
{
    Integration::Platform_Win32* platform = mountedPlatform(m_client);
    Integration::User* user = platform != nullptr ? platform->getUser() : nullptr;
    Integration::Saves* saves = user != nullptr ? user->getSaves() : nullptr;
    const Core::RefPtr<Core::FsReplacingWriter> writer =
        saves != nullptr ? saves->openForWrite(std::string(kFolderName) + "/" + diskName) : nullptr;
    // Any missing link of the chain above (platform, user, saves) ends here as a null writer.
    if (!writer) {
        return false;
    }
    // A copy, because the caller keeps the record without the name as the entry's bytes.
    std::vector<std::uint8_t> bytes = record;
    // The order must match loadRouteFile: for "Ab" the record is followed by FE AF DE BA 41 00 62
    // 00 00 00.
    putUint32(bytes, kDisplayNameMagic);
    for (const char16_t unit : m_typedName) {
        if (unit == u'\0') {
            break;
        }
        putUnit(bytes, unit);
    }
    putUnit(bytes, u'\0');
    // The commit is reached only after every byte was written, so a failed write does not replace
    // the old file.
    return writer->writeAll(bytes.data(), bytes.size()) && writer->commit() == Core::FsReplacingWriter::Outcome::Done;
}

// Saves the target's current route under m_typedName. A valid m_selectedRoute means that entry is
// replaced; otherwise a new one is added. Callers must therefore set or clear the selection first.
// A route without stops is not saved.
void UiProxyAutoTrade::saveRoute(const std::string& fileName)
{
    const Target carrier = target();
    const Database::AutoTradeLogic* route = carrier.route();
    if (route == nullptr || route->stopCount() == 0) {
        return;
    }
    const bool replaces = m_selectedRoute < m_routes.size();
    ProxyRoute entry;
    entry.fileName = fileName;
    // Over an entry of that name the file it was read from is written; a new one ends in ".atr".
    entry.diskName = replaces && m_routes[m_selectedRoute].fileName == fileName ? m_routes[m_selectedRoute].diskName
                                                                                : fileName + kFileEnding;
    // find gives npos when there is no 0 unit, and substr then keeps the whole name.
    entry.displayName = m_typedName.substr(0, m_typedName.find(u'\0'));
    // Taken from the same route as the record, so that the count agrees when isLoadable reads the
    // bytes back.
    entry.stopCount = static_cast<std::int32_t>(route->stopCount());
    entry.timeValue = route->options();
    entry.fileBytes = routeRecord(*route, carrier.convoy != nullptr ? carrier.convoy->owner() : carrier.trek->owner());
    if (!writeRouteFile(entry.diskName, entry.fileBytes)) {
        // The old file, if any, is as it was; so is the list.
        postUserMessage(kRouteNotSavedMessage, 0, 0, 0, kRouteNotSavedText);
        return;
    }
    if (replaces) {
        m_routes[m_selectedRoute] = std::move(entry);
    } else {
        m_routes.push_back(std::move(entry));
    }
    sortRoutes();
    postListChanged();
}

// Saves at once under a fresh file name if no entry has the typed name; otherwise it asks first.
// The name is kept in m_typedName because the answer arrives later, through confirmOverwrite.
void UiProxyAutoTrade::askOverwriteRoute(std::int32_t index, std::u16string_view typedName)
{
    m_typedName.assign(typedName.begin(), typedName.end());
    m_typedName = m_typedName.substr(0, m_typedName.find(u'\0'));
    const Database::AutoTradeLogic* route = selectedRoute();
    if (route == nullptr || route->stopCount() == 0) {
        return;
    }
    // The row the player picked goes first, since several entries may share a display name and the
    // search below would take the first of them.
    if (index >= 0 && static_cast<std::size_t>(index) < m_routes.size() &&
        m_routes[static_cast<std::size_t>(index)].displayName == m_typedName) {
        setChosenRoute(index);
        openDialog(kOverwriteDialog);
        return;
    }
    for (std::size_t i = 0; i < m_routes.size(); ++i) {
        if (m_routes[i].displayName == m_typedName) {
            setChosenRoute(static_cast<std::int32_t>(i));
            openDialog(kOverwriteDialog);
            return;
        }
    }
    // Clears a selection left from before, which saveRoute would otherwise take as the entry to
    // replace.
    m_selectedRoute = kNoSavedRoute;
    saveRoute(newRouteName());
}

void UiProxyAutoTrade::confirmOverwrite()
{
    if (m_selectedRoute < m_routes.size()) {
        // The name passed is a reference into the list entry itself, so saveRoute must be done
        // with it before it moves the new entry into that place.
        saveRoute(m_routes[m_selectedRoute].fileName);
    }
    m_selectedRoute = kNoSavedRoute;
}

void UiProxyAutoTrade::askDeleteRoute(std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_routes.size()) {
        return;
    }
    // The choice is stored before the dialog opens, as deleteRoute reads it when the answer comes.
    setChosenRoute(index);
    openDialog(kDeleteDialog);
}

// The outcome is not passed on: with the folder not mounted, nothing is deleted on disk although
// the entry has left the list.
void UiProxyAutoTrade::deleteRouteFile(const std::string& diskName) const
{
    if (Integration::Platform_Win32* platform = mountedPlatform(m_client)) {
        if (Core::FsProviderWin32* folder = platform->userFolder()) {
            // By the name the file has on disk; the tree's node leaves through the folder's watch.
            folder->deleteFile(std::string(kFolderName) + "/" + diskName);
        }
    }
}

// Leaves m_selectedRoute as it is; the dialog's answer in UiProxyBuilding::accept resets the
// choice right after.
void UiProxyAutoTrade::deleteRoute()
{
    if (m_selectedRoute >= m_routes.size()) {
        return;
    }
    // The entry is taken out first because its disk name is still needed. The last entry then
    // fills the gap and the sort restores the order.
    const ProxyRoute held = std::move(m_routes[m_selectedRoute]);
    m_routes[m_selectedRoute] = std::move(m_routes.back());
    m_routes.pop_back();
    sortRoutes();
    // With an empty name the path would consist of the folder alone.
    if (!held.diskName.empty()) {
        deleteRouteFile(held.diskName);
    }
    postListChanged();
}

// Does nothing for a row outside the list, an entry without bytes, or when there is no target to
// give the route to.
void UiProxyAutoTrade::selectRouteToLoad(std::int32_t index)
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    if (states == nullptr || index < 0 || static_cast<std::size_t>(index) >= m_routes.size() ||
        m_routes[static_cast<std::size_t>(index)].fileBytes.empty() || !target()) {
        return;
    }
    setChosenRoute(index);
    const Observation& observation = states->observation();
    // The player is asked only if the observed convoy or trek already has a route, which loading
    // would replace.
    const bool hasRoute = (observation.convoy() != nullptr && observation.convoy()->autoTradeLogic() != nullptr) ||
                          (observation.trek() != nullptr && observation.trek()->autoTradeLogic() != nullptr);
    if (hasRoute) {
        openDialog(kLoadDialog);
    } else {
        loadSelectedRoute();
    }
}

// The whole file is checked by isLoadable before anything is sent. The selection is dropped
// whether the route was loaded or refused.
void UiProxyAutoTrade::loadSelectedRoute()
{
    if (m_selectedRoute < m_routes.size() && isLoadable(m_routes[m_selectedRoute])) {
        pushRoute(target(), m_routes[m_selectedRoute].fileBytes);
    }
    m_selectedRoute = kNoSavedRoute;
}

// Reads the saved bytes into a scratch route and throws it away; neither the target nor the entry
// is changed. Each refusal is reported with its reason.
bool UiProxyAutoTrade::isLoadable(const ProxyRoute& saved) const
{
    const auto refuse = [&saved](const char* why) {
        CORE_REPORT(kRouteFileReportCode, "Client::UiProxyAutoTrade::isLoadable", "route file %s not loaded: %s",
                    saved.diskName.c_str(), why);
        return false;
    };
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    if (proxies == nullptr) {
        return refuse("no town list");
    }
    const Database::Trader* owner = player();
    const ListedTowns towns(proxies->townList(), owner != nullptr ? owner->offices : kNoOffices);
    kit::MemoryStreamReader stream(saved.fileBytes.data(), saved.fileBytes.size());
    auto scratch = Core::makeRef<Database::AutoTradeRoute>();
    const Database::RouteReadResult result = scratch->readFile(stream, &towns);
    // A result that costs only a stop is let through here, because the count below catches it: 5
    // stops in the header and 4 in the scratch route are refused.
    if (result != Database::RouteReadResult::Ok && !Database::dropsStopOnly(result)) {
        return refuse(Database::describe(result));
    }
    // The sign is tested first, since a negative count would turn into a huge one in the cast.
    if (saved.stopCount < 0 || scratch->stopCount() != static_cast<std::size_t>(saved.stopCount)) {
        return refuse("a stop's town is not in the town list");
    }
    if (scratch->stopCount() > kMaxLoadedStops) {
        return refuse("more stops than a route may have");
    }
    for (std::size_t index = 0; index < scratch->stopCount(); ++index) {
        const Database::AutoTradeStop* stop = scratch->stop(index);
        for (std::uint32_t good = 0; stop != nullptr && good < Database::kGoodCount; ++good) {
            if (stop->activity(good) > kHighestGoodMode) {
                return refuse("a good's mode is out of range");
            }
        }
    }
    return true;
}

std::u16string UiProxyAutoTrade::savedRouteName(std::int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_routes.size()) {
        return {};
    }
    return m_routes[static_cast<std::size_t>(index)].displayName;
}

void UiProxyAutoTrade::openLoadSave(std::uint8_t mode)
{
    if (!target()) {
        return;
    }
    requestWindow(kLoadSaveWindow, true);
    m_loadSaveMode = mode;
}

void UiProxyAutoTrade::closeLoadSave() { requestWindow(kLoadSaveWindow, false); }

// The answer comes back through UiProxyBuilding::accept or refuse, which call this proxy again.
void UiProxyAutoTrade::openDialog(std::int32_t kind) const
{
    if (UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr) {
        proxies->building().openDialog(proxies->dialogList(), kind);
    }
}

// Sent after the list has been sorted, so a listener that reads it back sees the final order.
void UiProxyAutoTrade::postListChanged() const
{
    if (GuiSignalDispatcher* signals = m_client != nullptr ? m_client->getGuiSignals() : nullptr) {
        signals->send(GuiSignalId::SavedRoutes, 0, -1, 0);
    }
}

} // namespace Client
