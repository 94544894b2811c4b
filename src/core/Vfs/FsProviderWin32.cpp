/*
 * Mounts a disk folder into the file tree and keeps the tree in step with it. Mounting walks the
 * folder, makes nodes for what it finds and then starts a watch; each poll removes nodes for files
 * that went away at once, but queues additions and refreshes and settles at most one of them. File
 * records and folder paths sit in two lists that do not shrink before the destructor, because a
 * node's provider data is its index there. Writing, moving and deleting change only the disk; the
 * tree follows through the watch.
 */
#include "core/Vfs/FsProviderWin32.h"

#include "core/Core.h"
#include "core/Report.h"
#include "core/Vfs/FsHandleWin32.h"
#include "core/Vfs/FsRelativePath.h"
#include "core/Vfs/FsReplacingWriter.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/FsWriterWin32.h"
#include "core/Vfs/Win32HddLock.h"
#include "platform/os/DirectoryWatch.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Poller.h"

#include <algorithm>
#include <set>

namespace Core {

namespace {

using FolderId = std::pair<std::uint64_t, std::uint64_t>;

// Only the ASCII letters A to Z change, so "Maps.TXT" becomes "maps.txt" while the bytes of a
// multi-byte character stay as they are. Node names are lowered this way; the disk paths in the
// records keep their case.
std::string lowered(std::string_view name)
{
    std::string text(name);
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Empty parts are dropped, so "a//b/" gives "a" and "b", and an empty path gives nothing. The
// parts are views into the caller's text and must not outlive it.
std::vector<std::string_view> splitPath(std::string_view path)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = path.find('/', start);
        const std::string_view part =
            path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!part.empty()) {
            parts.push_back(part);
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return parts;
}

// One part with a leading dot hides the whole path: "a/.tmp/b" is hidden. This matches the filter
// in mountedEntries, so the watch does not bring in what the scan left out. Calling front() is
// valid because splitPath yields no empty part.
bool isHidden(std::string_view relativePath)
{
    for (std::string_view part : splitPath(relativePath)) {
        if (part.front() == '.') {
            return true;
        }
    }
    return false;
}

// The entries of a folder that are mounted, in ascending byte order of their names.
std::vector<os::FolderEntry> mountedEntries(const std::string& folder)
{
    auto entries = os::listFolder(folder);
    if (!entries) {
        return {};
    }
    std::erase_if(*entries, [](const os::FolderEntry& e) { return e.name.front() == '.'; });
    // The order decides which of several links to one folder is entered and which of several equal
    // lowered names comes first, so the result does not depend on the order in which the system
    // lists a folder.
    std::sort(entries->begin(), entries->end(),
              [](const os::FolderEntry& a, const os::FolderEntry& b) { return a.name < b.name; });
    // The list is moved out of the optional; returning the dereferenced value plainly would copy
    // it.
    return std::move(*entries);
}

// Files on disk are outside input: a path whose hash another path of the tree holds already
// is reported and left out, never a fatal collision.
bool hashIsFree(const FsNode& directory, const std::string& name)
{
    const FsRoot* root = FsRoot::instance();
    const FsNode* holder = root != nullptr ? root->hashHolder(directory, name.c_str()) : nullptr;
    if (holder == nullptr) {
        return true;
    }
    const std::string path = directory.path() + "/" + name;
    CORE_REPORT(FsRoot::kErrorCode, "Core::FsProviderWin32::newNode", "hash collision %s == %s: %s left out",
                path.c_str(), holder->path().c_str(), path.c_str());
    return false;
}

// The mounted tree as one walk finds it, in name order, each folder before the folders in it.
// A folder is entered at most once where it lies and once through links (the first link that
// leads to it), and never again below itself: however many links lead to a folder, the walk
// stays within twice the folders of the tree.
struct TreeFolder {
    std::string disk;                    // the folder's disk path, ending in "/"
    std::vector<os::FolderEntry> entries; // the mounted entries, in ascending name order
    std::vector<std::size_t> children;    // per entry: the folder it was entered as, or kNotEntered
};
constexpr std::size_t kNotEntered = static_cast<std::size_t>(-1);

// State shared by the whole recursion. The path shrinks again as the walk climbs back up and stops
// loops; the two sets only grow and stop a folder from being listed over and over through
// different links.
struct TreeWalk {
    std::vector<TreeFolder> tree;
    std::vector<FolderId> path;   // the folders from the top down to the one being listed
    std::set<FolderId> entered[2]; // where they lie, and through a link
};

// Fills in the folder at the index, which the caller has already appended with its disk path, then
// appends and walks each folder that may be entered below it.
template <class LeadsInside>
void walkFolder(TreeWalk& walk, std::size_t index, bool throughLink, const LeadsInside& leadsInside)
{
    std::vector<os::FolderEntry> entries = mountedEntries(walk.tree[index].disk);
    // A link, to a file or to a folder, stays only if its target resolves to a place inside the
    // mounted folder.
    std::erase_if(entries, [&](const os::FolderEntry& entry) {
        return entry.isLink && !leadsInside(walk.tree[index].disk + entry.name);
    });
    walk.tree[index].entries = std::move(entries);
    walk.tree[index].children.assign(walk.tree[index].entries.size(), kNotEntered);
    for (std::size_t i = 0; i < walk.tree[index].entries.size(); ++i) {
        const os::FolderEntry& entry = walk.tree[index].entries[i];
        if (!entry.isFolder) {
            continue;
        }
        const FolderId id{entry.device, entry.inode};
        // Everything below a link counts as reached through it. With folder "a" and links "l" and
        // "m" to it, "a" is entered where it lies and "l" through a link; "m" then finds the id in
        // the second set and stays kNotEntered.
        const bool viaLink = throughLink || entry.isLink;
        // The path is tested first, so that a link refused because it loops back to a folder above
        // does not use up that folder's one entry through links; a later link from elsewhere can
        // still enter it.
        if (std::find(walk.path.begin(), walk.path.end(), id) != walk.path.end() ||
            !walk.entered[viaLink ? 1 : 0].insert(id).second) {
            continue;
        }
        const std::size_t child = walk.tree.size();
        walk.tree[index].children[i] = child;
        // Growing the tree may move its elements, so folders are reached by index throughout and
        // no reference to a TreeFolder is kept across the recursion.
        walk.tree.push_back({walk.tree[index].disk + entry.name + "/", {}, {}});
        walk.path.push_back(id);
        walkFolder(walk, child, viaLink, leadsInside);
        walk.path.pop_back();
    }
}

// The base must end in "/", as entry names are appended to it directly. It becomes folder 0 of the
// result and is marked as entered, so a link back to it from below is not followed.
template <class LeadsInside>
std::vector<TreeFolder> walkMountedTree(const std::string& base, FolderId self, const LeadsInside& leadsInside)
{
    TreeWalk walk;
    walk.tree.push_back({base, {}, {}});
    walk.path.push_back(self);
    walk.entered[0].insert(self);
    walkFolder(walk, 0, false, leadsInside);
    return std::move(walk.tree);
}

} // namespace

// Finds or makes the directory node for one folder. An existing directory of that name is used as
// it is, whoever provides it, and keeps its own disk path; a file of that name blocks the folder
// and gives null. The returned pointer is not counted: the tree holds the node.
FsNode* FsProviderWin32::directoryChild(FsNode* directory, const std::string& name, const std::string& diskFolder)
{
    if (FsNode* child = directory->findChild(name)) {
        return child->isDirectory() ? child : nullptr;
    }
    if (!hashIsFree(*directory, name)) {
        return nullptr;
    }
    FsNode::ProviderData data = 0;
    {
        std::lock_guard lock(m_recordsLock);
        // The tag keeps folder indexes apart from file indexes in the same provider data: the
        // third folder gets kFolderTag | 2, and masking the tag out gives 2 again.
        data = kFolderTag | m_folderPaths.size();
        m_folderPaths.push_back(diskFolder);
    }
    const auto child = FsNode::Link::adopt(new FsNode(this, data, true, name.c_str()));
    child->markOutsideInput();
    // If the insertion fails, the local link drops the only count and the node's destructor clears
    // the path stored above.
    if (!FsNode::insertInto(child.get(), kInsertMode, directory)) {
        return nullptr;
    }
    return child.get();
}

FsProviderWin32::FsProviderWin32(Core& core) : m_core(&core) {}

// Nodes together hold a reference on the provider, so none is left to ask for a record by now. The
// watch and the delegate connections go before the queues and records that their callbacks use.
FsProviderWin32::~FsProviderWin32()
{
    m_watch.reset();
    m_frameConnection.reset();
    m_waitConnection.reset();
    m_pending.clear();
    m_pendingPaths.clear();
    {
        std::lock_guard lock(m_recordsLock);
        m_records.clear();
        m_recordByPath.clear();
        m_folderPaths.clear();
    }
    m_lock.reset();
    m_core.reset();
}

// Keeps the low 32 bits of the distance to the epoch: ten seconds after it gives 10, one second
// before it wraps to 4294967295. Times must therefore be compared in this form, as resync does.
std::uint32_t FsProviderWin32::fileTime(std::int64_t unixSeconds)
{
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(unixSeconds - kFileTimeEpoch));
}

// A provider mounts once; a second call fails. A null folder means the current directory, and a
// null mount directory means the root of the tree, which must then exist. Everything that can fail
// is checked before any member is changed.
bool FsProviderWin32::mount(const char* folder, FsNode* mountDirectory)
{
    if (m_mounted || !m_records.empty()) {
        return false;
    }
    std::string path = folder != nullptr ? std::string(folder) : os::currentDirectory();
    if (!path.empty() && path.front() != '/') {
        path = os::currentDirectory() + "/" + path;
    }
    const auto self = os::pathEntry(path);
    FsRoot* root = FsRoot::instance();
    if (!self || !self->isFolder || (mountDirectory == nullptr && (root == nullptr || root->root() == nullptr))) {
        return false;
    }
    // Trailing slashes go, so "/data/mods//" becomes "/data/mods", but "/" alone keeps its slash.
    // That is why the base folder below gets a slash only where one is not there already.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    m_name = kNamePrefix;
    if (path.size() <= kNameTailLength) {
        m_name += path;
    } else {
        // A long path shows only its last kNameTailLength characters, behind three dots.
        m_name += "...";
        m_name += path.substr(path.size() - kNameTailLength);
    }

    m_lock = Win32HddLock::acquire();
    m_baseFolder = path.back() == '/' ? path : path + "/";
    // Links in the mounted path itself are resolved once here, since the checks for being inside
    // compare resolved paths. The closing slash keeps "/data/mods2" from passing as a path below
    // "/data/mods".
    m_realBaseFolder = os::realPath(m_baseFolder).value_or(m_baseFolder);
    if (m_realBaseFolder.back() != '/') {
        m_realBaseFolder += '/';
    }
    m_mountDirectory = mountDirectory != nullptr ? mountDirectory : root->root();
    m_mounted = true;
    {
        std::lock_guard lock(Win32HddLock::section());
        scan({self->device, self->inode});
    }
    startWatch();
    return true;
}

// Turns the finished walk into nodes. The list of directories runs parallel to the walk's folders,
// with the mount directory standing for folder 0.
void FsProviderWin32::scan(std::pair<std::uint64_t, std::uint64_t> baseFolder)
{
    const std::vector<TreeFolder> tree =
        walkMountedTree(m_baseFolder, baseFolder, [this](const std::string& path) { return leadsInside(path); });
    // Parents come before their folders in the walk; a folder whose node could not be made is
    // left out with everything below it.
    std::vector<FsNode*> directories(tree.size(), nullptr);
    directories[0] = m_mountDirectory;
    for (std::size_t f = 0; f < tree.size(); ++f) {
        FsNode* const directory = directories[f];
        if (directory == nullptr) {
            continue;
        }
        const TreeFolder& folder = tree[f];
        for (std::size_t i = 0; i < folder.entries.size(); ++i) {
            const os::FolderEntry& entry = folder.entries[i];
            const std::string name = lowered(entry.name);
            if (entry.isFolder) {
                if (folder.children[i] != kNotEntered) {
                    // Folders whose names differ only in case share one node. "Data" sorts before
                    // "data", so the first makes the node "data" with its own disk path, and the
                    // second finds that node and adds its files to it.
                    directories[folder.children[i]] = directoryChild(directory, name, folder.disk + entry.name);
                }
            } else if (hashIsFree(*directory, name)) {
                // The record and the node are made before insertion. If the tree does not take the
                // node, the link drops it at the end of the block and releaseNodeData empties the
                // record.
                const FsNode::Link node = makeFileNode(folder.disk + entry.name, entry.info.size, entry.info.writeTime, name);
                FsNode::insertInto(node.get(), kInsertMode, directory);
            }
        }
    }
}

// Appends a record and makes the node whose provider data is that record's index. The node is not
// in the tree yet; the caller inserts it.
FsNode::Link FsProviderWin32::makeFileNode(const std::string& fullPath, std::uint64_t size, std::int64_t writeTime,
                                           const std::string& name)
{
    std::uint32_t index = 0;
    {
        std::lock_guard lock(m_recordsLock);
        index = static_cast<std::uint32_t>(m_records.size());
        m_records.push_back({fileTime(writeTime), size, fullPath, nullptr});
        // The newest record takes over the path. An older node of the same path may still be alive
        // because someone holds it, and keeps its own record.
        m_recordByPath[fullPath] = index;
    }
    auto node = FsNode::Link::adopt(new FsNode(this, index, false, name.c_str()));
    node->markOutsideInput();
    std::lock_guard lock(m_recordsLock);
    // This pointer is not counted, so the record does not keep the node alive; releaseNodeData
    // sets it back to null when the node dies.
    m_records[index].node = node.get();
    return node;
}

// Gives -1 for an unknown path, which recordNode accepts and answers with null, so the two calls
// can be nested without a check. An index stays valid after the lock is released because records
// are not erased.
std::int64_t FsProviderWin32::findRecord(const std::string& fullPath) const
{
    std::lock_guard lock(m_recordsLock);
    const auto it = m_recordByPath.find(fullPath);
    return it != m_recordByPath.end() ? static_cast<std::int64_t>(it->second) : -1;
}

FsNode* FsProviderWin32::recordNode(std::int64_t index) const
{
    std::lock_guard lock(m_recordsLock);
    return index >= 0 ? m_records[static_cast<std::size_t>(index)].node : nullptr;
}

std::string FsProviderWin32::recordPath(FsNode::ProviderData index) const
{
    // A folder's record is no file's: nothing opens or deletes it.
    std::lock_guard lock(m_recordsLock);
    return index < m_records.size() ? m_records[index].path : std::string();
}

// Empties the slot but leaves it in place, since erasing it would shift the indexes that other
// nodes carry.
void FsProviderWin32::releaseNodeData(FsNode&, FsNode::ProviderData data)
{
    std::lock_guard lock(m_recordsLock);
    if ((data & kFolderTag) != 0) {
        if ((data & ~kFolderTag) < m_folderPaths.size()) {
            m_folderPaths[data & ~kFolderTag].clear();
        }
        return;
    }
    if (data >= m_records.size()) {
        return;
    }
    FileRecord& record = m_records[data];
    const auto it = m_recordByPath.find(record.path);
    // The path may belong to a newer record by now. If record 3 was replaced by record 7 for the
    // same path, the death of the old node must not remove the entry that leads to 7.
    if (it != m_recordByPath.end() && it->second == data) {
        m_recordByPath.erase(it);
    }
    record.path.clear();
    record.node = nullptr;
}

// recordPath returns its own copy and has released the records lock by the time the handle is
// made.
RefPtr<FsHandle> FsProviderWin32::open(const FsNode&, FsNode::ProviderData data)
{
    return RefPtr<FsHandle>::adopt(new FsHandleWin32(recordPath(data)));
}

// Answers from the record, not from the disk: after a file changes, its old size and time are
// given until refreshFile has run.
std::optional<std::uint64_t> FsProviderWin32::getAttribute(const FsNode&, FsNode::ProviderData data,
                                                           std::string_view attribute)
{
    std::lock_guard lock(m_recordsLock);
    if (data >= m_records.size()) {
        return std::nullopt;
    }
    if (attribute == kAttributeTime) {
        return m_records[data].time;
    }
    if (attribute == kAttributeSize) {
        return m_records[data].size;
    }
    return std::nullopt;
}

// Gives the disk path of a file or folder node of this provider, and an empty string for a node of
// another one. A folder merged into another provider's directory therefore has no path here.
std::string FsProviderWin32::diskPath(const FsNode& node) const
{
    if (node.provider() != this) {
        return {};
    }
    const FsNode::ProviderData data = node.providerData();
    if ((data & kFolderTag) != 0) {
        std::lock_guard lock(m_recordsLock);
        return (data & ~kFolderTag) < m_folderPaths.size() ? m_folderPaths[data & ~kFolderTag] : std::string();
    }
    return recordPath(data);
}

// Resolves links first, so the test is about where the target lies and not how the path is
// spelled. A path that cannot be resolved counts as outside.
bool FsProviderWin32::leadsInside(const std::string& fullPath) const
{
    const std::optional<std::string> real = os::realPath(fullPath);
    return real && !m_realBaseFolder.empty() && os::isInsideFolder(*real, m_realBaseFolder);
}

bool FsProviderWin32::liesInside(const FsNode& node) const
{
    const std::string path = diskPath(node);
    const std::optional<std::string> real = path.empty() ? std::nullopt : os::realPath(path);
    // The base ends in "/", so this accepts only what lies below the folder: with the base "/m/",
    // "/m/a" passes and "/m" itself does not.
    return real && !m_realBaseFolder.empty() && real->starts_with(m_realBaseFolder);
}

// Joins a checked relative path to the mounted folder. An empty result means refused, already
// reported, or not mounted; callers need only test for that. The case of the path is kept, unlike
// that of node names.
std::string FsProviderWin32::checkedPath(std::string_view relativePath, const char* operation) const
{
    const FsRelativePath::Check check = FsRelativePath::check(relativePath);
    if (check != FsRelativePath::Check::Ok || m_baseFolder.empty()) {
        CORE_REPORT(FsRoot::kErrorCode, "Core::FsProviderWin32::checkedPath", "%s refused: %s", operation,
                    FsRelativePath::describe(check));
        return {};
    }
    return m_baseFolder + std::string(relativePath);
}

RefPtr<FsWriterHandle> FsProviderWin32::createWriter(std::string_view relativePath)
{
    const std::string full = checkedPath(relativePath, "writer");
    if (full.empty()) {
        return {};
    }
    // The full path starts with the base folder and its slash, so a slash is always found:
    // "/m/a/b.txt" gives "/m/a".
    const std::string folder = full.substr(0, full.find_last_of('/'));
    if (!os::createFolders(folder)) {
        return {};
    }
    return RefPtr<FsWriterHandle>::adopt(new FsWriterWin32(full));
}

RefPtr<FsReplacingWriter> FsProviderWin32::createReplacingWriter(std::string_view relativePath)
{
    const std::string full = checkedPath(relativePath, "writer");
    if (full.empty()) {
        return {};
    }
    const std::string folder = full.substr(0, full.find_last_of('/'));
    if (!os::createFolders(folder)) {
        return {};
    }
    // A folder on the way that is a link out of the folder is not written through.
    const std::optional<std::string> realFolder = os::realPath(folder);
    // The slash is added so that a file directly in the mounted folder compares "/m/" with the
    // base "/m/". The folder must exist before it can be resolved, hence the check after
    // createFolders.
    if (!realFolder || m_realBaseFolder.empty() || !os::isInsideFolder(*realFolder + "/", m_realBaseFolder)) {
        return {};
    }
    auto writer = makeRef<FsReplacingWriter>(full);
    return writer->isOk() ? writer : RefPtr<FsReplacingWriter>();
}

// Deletes the file on disk only. The node stays in the tree until the watch reports the removal,
// so callers may still meet it for a while.
bool FsProviderWin32::deleteFile(FsNode& node)
{
    if (node.provider() != this) {
        return false;
    }
    const std::string path = recordPath(node.providerData());
    return !path.empty() && os::deleteFile(path);
}

// Refused means that the path did not pass the check and the disk was not touched; Failed means
// that the system could not delete the file.
FsProviderWin32::DiskResult FsProviderWin32::deleteFile(std::string_view relativePath)
{
    const std::string full = checkedPath(relativePath, "delete");
    if (full.empty()) {
        return DiskResult::Refused;
    }
    return os::deleteFile(full) ? DiskResult::Done : DiskResult::Failed;
}

FsProviderWin32::DiskResult FsProviderWin32::moveFile(std::string_view fromRelativePath,
                                                      std::string_view toRelativePath)
{
    // Both paths are checked before either is judged, so that two bad paths give two reports, and
    // nothing moves unless both pass.
    const std::string from = checkedPath(fromRelativePath, "move");
    const std::string to = checkedPath(toRelativePath, "move");
    if (from.empty() || to.empty()) {
        return DiskResult::Refused;
    }
    return os::moveFile(from, to) ? DiskResult::Done : DiskResult::Failed;
}

// Without CoreInternals or a working watch the tree simply stays as the scan made it. The
// connections are made only for a watch that started, as poll would have nothing to do otherwise.
void FsProviderWin32::startWatch()
{
    CoreInternals* internals = CoreInternals::instance();
    if (internals == nullptr) {
        return;
    }
    m_watch = os::DirectoryWatch::start(m_baseFolder);
    if (m_watch) {
        m_frameConnection = internals->updateDelegate().connect(this, &FsProviderWin32::poll);
        m_waitConnection = internals->waitDelegate().connect(this, &FsProviderWin32::addWaits);
    }
}

void FsProviderWin32::addWaits(os::Poller& poller)
{
    if (m_watch) {
        poller.watchRead(m_watch->waitHandle(), &m_watchReady);
        m_watchWaited = true;
        m_watchReady = true; // until the wait says otherwise
    }
    if (!m_pending.empty()) {
        // Changes wait for their files to be quiet; the watch says nothing when that is.
        poller.limitWaitMs(kPendingRecheckMs);
    }
}

void FsProviderWin32::poll(std::uint32_t)
{
    // Removing the provider's last node could otherwise end the provider inside its own step.
    const RefPtr<FsProviderWin32> self(this);
    if (FsRoot::instance() == nullptr) {
        return; // the tree is being taken down
    }
    // The watch is skipped only when a wait has covered it and reported nothing. If no wait took
    // place since the last poll, its state is unknown and it is asked directly.
    const bool watchQuiet = m_watchWaited && !m_watchReady;
    m_watchWaited = false;
    if (m_watch && !watchQuiet) {
        std::vector<os::DirectoryWatch::Change> changes;
        switch (m_watch->poll(changes)) {
        case os::DirectoryWatch::PollResult::Idle: break;
        case os::DirectoryWatch::PollResult::Changes:
            for (const auto& change : changes) {
                handleChange(static_cast<int>(change.action), change.path, change.folder);
            }
            break;
        case os::DirectoryWatch::PollResult::Overflowed:
            // Changes were lost: watch anew and compare the disk with what the tree holds.
            if (m_watch->rearm()) {
                resync();
            } else {
                m_watch.reset();
            }
            break;
        case os::DirectoryWatch::PollResult::Failed: m_watch.reset(); break;
        }
    }
    // This runs even when the watch is quiet or gone, because queued changes may have been waiting
    // for a file to be finished.
    workQueue();
}

void FsProviderWin32::handleChange(int action, const std::string& relativePath, bool folder)
{
    using Action = os::DirectoryWatch::Action;
    if (isHidden(relativePath)) {
        return;
    }
    const std::string full = m_baseFolder + relativePath;
    switch (static_cast<Action>(action)) {
    case Action::Added:
    case Action::RenamedNew: {
        // A file moved over a known one replaces it.
        if (FsNode* node = recordNode(findRecord(full)); node != nullptr && node->parent() != nullptr) {
            deleteNode(node);
        }
        // The event may also be for a folder; addFile finds no file information for it and drops
        // it from the queue.
        queueChange(ChangeKind::NewFile, full, relativePath);
        break;
    }
    case Action::Modified:
        // A file without a record needs no refresh: if it is still queued as new, addFile reads
        // its size and time only once it is no longer being written.
        if (findRecord(full) >= 0) {
            queueChange(ChangeKind::KnownFile, full, relativePath);
        }
        break;
    case Action::Removed:
    case Action::RenamedOld:
        if (folder) {
            // Every known file below a folder that went away goes with it.
            const std::string prefix = full + "/";
            // The nodes are collected first and removed after the lock is released, because a node
            // that dies calls releaseNodeData, which takes the same lock.
            std::vector<FsNode*> gone;
            {
                std::lock_guard lock(m_recordsLock);
                for (const FileRecord& record : m_records) {
                    if (record.node != nullptr && record.node->parent() != nullptr &&
                        record.path.compare(0, prefix.size(), prefix) == 0) {
                        gone.push_back(record.node);
                    }
                }
            }
            for (FsNode* node : gone) {
                deleteNode(node);
            }
        } else if (FsNode* node = recordNode(findRecord(full))) {
            deleteNode(node);
        }
        break;
    }
}

void FsProviderWin32::queueChange(ChangeKind kind, const std::string& fullPath, const std::string& relativePath)
{
    // A path is pending at most once, so a burst of events for one file leads to one piece of
    // work.
    if (m_pendingPaths.insert(fullPath).second) {
        m_pending.push_back({kind, fullPath, relativePath});
    }
}

// Settles the first change whose file is not busy and then returns, which spreads many changes
// over many steps. Busy ones are passed over, so one long write does not hold up the rest.
void FsProviderWin32::workQueue()
{
    for (std::size_t i = 0; i < m_pending.size(); ++i) {
        const Outcome outcome =
            m_pending[i].kind == ChangeKind::KnownFile ? refreshFile(m_pending[i]) : addFile(m_pending[i]);
        if (outcome == Outcome::Busy) {
            continue;
        }
        m_pendingPaths.erase(m_pending[i].fullPath);
        if (i + 1 != m_pending.size()) {
            // The last entry fills the gap, so the order is not kept: with A busy and B settled,
            // the queue A, B, C becomes A, C. The test above avoids moving an entry onto itself.
            m_pending[i] = std::move(m_pending.back());
        }
        m_pending.pop_back();
        return;
    }
}

// Without a watch nothing counts as busy, so changes still queued when it was lost are worked off
// and do not wait forever.
bool FsProviderWin32::isBusy(const std::string& relativePath) const
{
    return m_watch && m_watch->isBeingWritten(relativePath);
}

// Makes the node for a file the watch or resync found. The busy check comes before the file is
// opened, so that the recorded size is not that of a half-written file.
FsProviderWin32::Outcome FsProviderWin32::addFile(const PendingChange& change)
{
    if (isBusy(change.relativePath)) {
        return Outcome::Busy;
    }
    const os::File file = os::File::openRead(change.fullPath);
    const auto info = file.info();
    if (!info) {
        return Outcome::FailedForGood; // gone again, or a folder: its files come on their own
    }
    const std::vector<std::string_view> parts = splitPath(change.relativePath);
    if (parts.empty() || !leadsInside(change.fullPath)) {
        return Outcome::FailedForGood;
    }
    FsNode* directory = m_mountDirectory;
    std::string diskFolder = m_baseFolder;
    // Makes the directories on the way as needed, all but the last part being folders.
    // "Maps/Big/a.txt" gives the nodes "maps" and "big", recorded with the disk paths "Maps" and
    // "Maps/Big" below the base folder.
    for (std::size_t i = 0; i + 1 < parts.size() && directory != nullptr; ++i) {
        diskFolder += parts[i];
        directory = directoryChild(directory, lowered(parts[i]), diskFolder);
        diskFolder += '/';
    }
    if (directory == nullptr) {
        return Outcome::FailedForGood;
    }
    const std::string name = lowered(parts.back());
    if (!hashIsFree(*directory, name)) {
        return Outcome::FailedForGood;
    }
    CORE_REPORT(FsRoot::kErrorCode, "Core::FsProviderWin32::newNode", "new node %s/%s", directory->path().c_str(),
                name.c_str());
    const FsNode::Link node = makeFileNode(change.fullPath, info->size, info->writeTime, name);
    FsNode::insertInto(node.get(), kInsertMode, directory);
    return Outcome::Done;
}

FsProviderWin32::Outcome FsProviderWin32::refreshFile(const PendingChange& change)
{
    const std::int64_t index = findRecord(change.fullPath);
    // The file was removed while its change was waiting, and its node with it.
    if (index < 0) {
        return Outcome::Done;
    }
    if (isBusy(change.relativePath)) {
        return Outcome::Busy;
    }
    const os::File file = os::File::openRead(change.fullPath);
    const auto info = file.info();
    if (!info) {
        return Outcome::FailedForGood;
    }
    FsNode* node = nullptr;
    {
        std::lock_guard lock(m_recordsLock);
        FileRecord& record = m_records[static_cast<std::size_t>(index)];
        record.time = fileTime(info->writeTime);
        record.size = info->size;
        // The node is read under the lock but used after it. The record is updated before the
        // notification, so a listener that asks for the size gets the new one without meeting a
        // held lock.
        node = record.node;
    }
    if (node == nullptr) {
        return Outcome::Done;
    }
    CORE_REPORT(FsRoot::kErrorCode, "Core::FsProviderWin32::changeNode", "change node %s", node->path().c_str());
    if (FsRoot* root = FsRoot::instance()) {
        root->notifyChange(node);
    }
    return Outcome::Done;
}

// The caller must not hold the records lock, as the removal can end the node. The path is reported
// first for the same reason; a node already out of the tree is left alone.
void FsProviderWin32::deleteNode(FsNode* node)
{
    CORE_REPORT(FsRoot::kErrorCode, "Core::FsProviderWin32::deleteNode", "remove node %s", node->path().c_str());
    if (FsNode* parent = node->parent()) {
        FsNode::removeChild(parent, node);
    }
}

// Compares a fresh walk with the records. New and changed files go through the queue like watched
// changes; nodes whose files are missing are removed at once. If the mounted folder itself is
// gone, the list is empty and every node of a file still in the tree goes.
void FsProviderWin32::resync()
{
    struct Found {
        std::string full;
        std::string relative;
        os::FileInfo info;
    };
    std::vector<Found> files;
    const auto self = os::pathEntry(m_baseFolder);
    if (self) {
        const std::vector<TreeFolder> tree = walkMountedTree(
            m_baseFolder, {self->device, self->inode}, [this](const std::string& path) { return leadsInside(path); });
        for (const TreeFolder& folder : tree) {
            for (const os::FolderEntry& entry : folder.entries) {
                if (!entry.isFolder) {
                    const std::string full = folder.disk + entry.name;
                    // Cutting off the base gives the form the watch uses: with the base "/m/",
                    // "/m/a/b.txt" becomes "a/b.txt".
                    files.push_back({full, full.substr(m_baseFolder.size()), entry.info});
                }
            }
        }
    }

    std::unordered_set<std::string> present;
    for (const Found& file : files) {
        present.insert(file.full);
        const std::int64_t index = findRecord(file.full);
        const FsNode* node = recordNode(index);
        // A node without a parent has left the tree and lives on only because someone holds it, so
        // its file counts as new and gets a second record.
        if (node == nullptr || node->parent() == nullptr) {
            queueChange(ChangeKind::NewFile, file.full, file.relative);
            continue;
        }
        bool differs = false;
        {
            std::lock_guard lock(m_recordsLock);
            const FileRecord& record = m_records[static_cast<std::size_t>(index)];
            differs = record.time != fileTime(file.info.writeTime) ||
                      record.size != file.info.size;
        }
        if (differs) {
            queueChange(ChangeKind::KnownFile, file.full, file.relative);
        }
    }

    // Collected under the lock and removed after it, as for a folder that went away.
    std::vector<FsNode*> gone;
    {
        std::lock_guard lock(m_recordsLock);
        for (const FileRecord& record : m_records) {
            if (record.node != nullptr && record.node->parent() != nullptr && present.count(record.path) == 0) {
                gone.push_back(record.node);
            }
        }
    }
    for (FsNode* node : gone) {
        deleteNode(node);
    }
}

} // namespace Core
