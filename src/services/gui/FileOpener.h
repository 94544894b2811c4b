#pragma once
// The movie runtime's file opener over the file tree. At start-up it loads every movie file
// (".swf", ".gfx") below its root through the generic resource manager and makes their movie
// definitions, one per step, from the loaded bytes; then the bytes go and the definitions stay,
// ordered by path id (the hash of the lower-case absolute path). Any other file the runtime
// asks for is opened through the file tree. A movie file the runtime refuses keeps an entry
// without definition and is reported once on the GUI's channel.
//
// The runtime may open files on threads of its own; such a thread gets a thread context of the
// system for each call. The entries change only during the player's set-up.

#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/GenericResource.h"
#include "platform/movie/Loader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace NGFxGUI {

class FileOpener : public Core::ReferencedObject, public movie::FileOpener {
public:
    static constexpr std::uint32_t kReportChannel = 555;
    // Paths of more characters are refused.
    static constexpr std::size_t kMaxPath = 259;

    // A preloaded movie file in memory; it keeps its bytes while it lives.
    class ResourceFile : public movie::MemoryFile {
    public:
        ResourceFile(const char* path, Core::RefPtr<Core::GenericResource> resource, Core::RefPtr<Core::Buffer> bytes);

    private:
        Core::RefPtr<Core::GenericResource> m_resource;
        Core::RefPtr<Core::Buffer> m_bytes;
    };

    struct PreloadEntry {
        std::uint32_t pathId = 0; // 0 until the definition has been made
        movie::MovieInfo info;
        std::shared_ptr<const movie::MovieDefinition> definition;
        Core::RefPtr<Core::GenericResource> resource; // while preloading
        Core::FsNode::Link node;                      // while preloading
    };

    FileOpener();
    // Leaves the loader it was installed in.
    ~FileOpener() override;

    // Drops every entry and keeps the node below which movies are preloaded (none: the whole
    // tree); the next preload step starts over.
    void setRoot(Core::FsNode* root);
    // The first call installs the opener in the loader and starts loading every movie file;
    // later calls answer true once every one has loaded (or failed to).
    bool preload(movie::Loader* loader);
    // Makes one definition per call; true once every one is made and the loaded bytes are gone.
    bool finish();
    // The definition of the movie file of the path id (none when there is none or it was
    // refused), its information copied out when asked.
    std::shared_ptr<const movie::MovieDefinition> findMovieDef(std::uint32_t pathId, movie::MovieInfo* info = nullptr);

    std::unique_ptr<movie::File> OpenFile(const char* path, int flags, int mode) override;
    std::int64_t GetFileModifyTime(const char* path) override;
    std::unique_ptr<movie::File> OpenFileEx(const char* path, movie::Log* log, int flags, int mode) override;

    const std::vector<PreloadEntry>& entries() const { return m_entries; }

private:
    void collect(Core::FsNode* directory);
    void makeDefinition(PreloadEntry& entry);
    void sortEntries();
    PreloadEntry* findEntry(std::uint32_t pathId);

    movie::Loader* m_loader = nullptr;
    bool m_collected = false; // the first preload step has run since the root was set
    Core::FsNode::Link m_root;
    std::vector<PreloadEntry> m_entries;
};

} // namespace NGFxGUI
