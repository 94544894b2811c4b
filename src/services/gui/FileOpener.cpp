/*
 * Preloads the movie files of the tree and turns them into definitions, then serves both
 * definitions and plain files to the movie runtime. Control runs in steps: setRoot clears the
 * entries, preload is called until it answers true, then finish until it does. Each entry starts
 * with a node, perhaps a resource, and path id 0; makeDefinition gives it its id, and the last
 * finish step drops node and resource. While making a definition the runtime can come back through
 * OpenFile, which hands out the preloaded bytes. Lookups rely on the entries being sorted by path
 * id.
 */
#include "services/gui/FileOpener.h"

#include "core/Hash.h"
#include "core/Report.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/GenericManager.h"
#include "services/gui/File.h"
#include "services/gui/KitThreadScope.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

namespace NGFxGUI {

namespace {

constexpr const char* kSource = ".\\GFxFileOpener";

// The endings are compared as they stand, so "a.SWF" does not count; a null name is treated as
// empty.
bool isMovieFile(const char* name)
{
    const std::string_view text = name != nullptr ? name : "";
    return text.ends_with(".swf") || text.ends_with(".gfx");
}

} // namespace

// The base class is built before the members, so it takes pointer and size while "bytes" still
// holds the buffer; moving it into m_bytes afterwards keeps that memory alive.
FileOpener::ResourceFile::ResourceFile(const char* path, Core::RefPtr<Core::GenericResource> resource,
                                       Core::RefPtr<Core::Buffer> bytes)
    : movie::MemoryFile(path != nullptr ? path : "", bytes ? reinterpret_cast<const std::uint8_t*>(bytes->data()) : nullptr,
                        bytes ? static_cast<std::int32_t>(bytes->size()) : 0),
      m_resource(std::move(resource)), m_bytes(std::move(bytes))
{
}

FileOpener::FileOpener() = default;

FileOpener::~FileOpener()
{
    // The loader is cleared only if this opener is still the installed one; another opener set
    // since then stays.
    if (m_loader != nullptr && m_loader->GetFileOpener() == this) {
        m_loader->SetFileOpener(nullptr);
    }
}

void FileOpener::setRoot(Core::FsNode* root)
{
    m_entries.clear();
    m_root = root;
    m_collected = false;
}

// Walks the subtree depth first and adds one entry per movie file, with path id 0 to mark it as
// not yet made.
void FileOpener::collect(Core::FsNode* directory)
{
    Core::GenericManager* manager = Core::GenericManager::instance();
    for (Core::FsNode* child = directory->firstChild(); child != nullptr; child = child->nextSibling()) {
        if (child->isDirectory()) {
            collect(child);
            continue;
        }
        // A file's own children are its shadowed copies, never preloaded.
        if (!isMovieFile(child->name())) {
            continue;
        }
        PreloadEntry entry;
        entry.node = child;
        // Without the resource manager (a tree of its own) the definition reads the file
        // through the tree.
        const Core::RefPtr<Core::ResourceBase> resource =
            manager != nullptr ? manager->getResource(child->pathHash()) : Core::RefPtr<Core::ResourceBase>();
        if (resource) {
            entry.resource = static_cast<Core::GenericResource*>(resource.get());
            entry.resource->requestLoad();
        }
        m_entries.push_back(std::move(entry));
    }
}

bool FileOpener::preload(movie::Loader* loader)
{
    // The first call only installs and collects, and answers false even when no movie was found;
    // waiting is judged from the second call on.
    if (!m_collected) {
        m_collected = true;
        if (m_loader != nullptr && m_loader != loader && m_loader->GetFileOpener() == this) {
            m_loader->SetFileOpener(nullptr);
        }
        m_loader = loader;
        if (m_loader != nullptr) {
            m_loader->SetFileOpener(this);
        }
        Core::FsNode* root = m_root.get();
        if (root == nullptr) {
            const Core::FsRoot* tree = Core::FsRoot::instance();
            root = tree != nullptr ? tree->root() : nullptr;
        }
        if (root != nullptr) {
            collect(root);
        }
        return false;
    }
    // A file that failed to load is settled too: it is opened through the tree when its
    // definition is made, so that one unreadable movie does not hold up the start for ever.
    return std::all_of(m_entries.begin(), m_entries.end(), [](const PreloadEntry& entry) {
        // An entry without a resource has nothing to wait for and counts as settled.
        return !entry.resource || entry.resource->isLoaded() || entry.resource->hasFailed();
    });
}

void FileOpener::sortEntries()
{
    // Entries not yet made have id 0 and so stand before the made ones.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const PreloadEntry& a, const PreloadEntry& b) { return a.pathId < b.pathId; });
}

void FileOpener::makeDefinition(PreloadEntry& entry)
{
    // Set before anything can fail: a refused movie also loses its 0, so finish does not try it
    // again and its report is raised once.
    entry.pathId = entry.node->pathHash();
    if (m_loader == nullptr) {
        return;
    }
    const std::string path = entry.node->path();
    movie::MovieInfo info;
    if (m_loader->GetMovieInfo(path.c_str(), info)) {
        entry.info = info;
        entry.definition = m_loader->CreateMovie(path.c_str());
    }
    if (!entry.definition && !m_loader->lastError().empty()) {
        Core::raiseReport(kReportChannel, kSource, __LINE__, "NGFxGUI::FileOpener::finish",
                          "The movie \"%s\" is refused: %s", path.c_str(), m_loader->lastError().c_str());
    }
}

// Returns right after one entry because sorting moves the entries under the loop. Three waiting
// movies take three calls that answer false; the fourth releases nodes and resources and answers
// true.
bool FileOpener::finish()
{
    for (PreloadEntry& entry : m_entries) {
        if (entry.node && entry.pathId == 0) {
            makeDefinition(entry);
            // Kept in order at every step, so that a search finds the made ones meanwhile.
            sortEntries();
            return false;
        }
    }
    for (PreloadEntry& entry : m_entries) {
        entry.resource.reset();
        entry.node.reset();
    }
    sortEntries();
    return true;
}

FileOpener::PreloadEntry* FileOpener::findEntry(std::uint32_t pathId)
{
    // The binary search needs the order sortEntries leaves, so every change of a path id must be
    // followed by a sort.
    const auto found = std::lower_bound(m_entries.begin(), m_entries.end(), pathId,
                                        [](const PreloadEntry& entry, std::uint32_t id) { return entry.pathId < id; });
    return found != m_entries.end() && found->pathId == pathId ? &*found : nullptr;
}

std::shared_ptr<const movie::MovieDefinition> FileOpener::findMovieDef(std::uint32_t pathId, movie::MovieInfo* info)
{
    // Id 0 marks unmade entries and is never looked up.
    PreloadEntry* entry = pathId != 0 ? findEntry(pathId) : nullptr;
    if (entry == nullptr && pathId != 0) {
        // A movie asked for before finish has reached it is made at once. Sorting then moves it,
        // hence the second search instead of using "waiting".
        const auto waiting = std::find_if(m_entries.begin(), m_entries.end(), [pathId](const PreloadEntry& other) {
            return other.node && other.pathId == 0 && other.node->pathHash() == pathId;
        });
        if (waiting != m_entries.end()) {
            makeDefinition(*waiting);
            sortEntries();
            entry = findEntry(pathId);
        }
    }
    if (entry == nullptr) {
        return nullptr;
    }
    if (info != nullptr) {
        *info = entry->info;
    }
    return entry->definition;
}

std::unique_ptr<movie::File> FileOpener::OpenFile(const char* path, int, int)
{
    const KitThreadScope scope;
    const std::size_t length = path != nullptr ? std::strlen(path) : 0;
    if (length > kMaxPath) {
        // The runtime's paths come from the game's movies; one this long names no file.
        Core::raiseReport(kReportChannel, kSource, __LINE__, "NGFxGUI::FileOpener::OpenFile",
                          "The path \"%.48s...\" is longer than %zu characters; no file is opened", path, kMaxPath);
        return nullptr;
    }
    std::string lower(path != nullptr ? path : "");
    // Path ids are hashes of lower-case paths, so the request is lowered before hashing; the file
    // returned keeps the path as it was asked for.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    const std::uint32_t pathId = Core::hashString(0, lower.c_str());
    for (const PreloadEntry& entry : m_entries) {
        // Only entries still holding node and resource can serve from memory; after the last
        // finish step the same path is opened through the tree.
        if (entry.node && entry.resource && entry.node->pathHash() == pathId) {
            if (Core::RefPtr<Core::Buffer> bytes = entry.resource->buffer()) {
                return std::make_unique<ResourceFile>(path, entry.resource, std::move(bytes));
            }
        }
    }
    const Core::FsRoot* tree = Core::FsRoot::instance();
    const Core::FsNode* node = tree != nullptr ? tree->findNodeByHash(pathId) : nullptr;
    if (node == nullptr) {
        return nullptr;
    }
    // A node that is a directory still gives a File, but one without a handle, which IsValid
    // reports.
    return std::make_unique<File>(path, *node);
}

std::int64_t FileOpener::GetFileModifyTime(const char*) { return 0; }

std::unique_ptr<movie::File> FileOpener::OpenFileEx(const char* path, movie::Log*, int flags, int mode)
{
    return OpenFile(path, flags, mode);
}

} // namespace NGFxGUI
