#pragma once
#include "core/CoreInternals.h"
#include "core/RefPtr.h"
#include "core/Vfs/FsProvider.h"
#include "platform/os/FileSystem.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace os {
class DirectoryWatch;
class Poller;
struct FolderEntry;
} // namespace os

namespace Core {

class Core;
class FsReplacingWriter;
class Win32HddLock;

// Mounts a disk folder and its subfolders into the file tree and keeps the tree in step with
// the disk while the program runs. Tree names are the disk names with their ASCII letters
// lowered; the provider keeps each file's real path for opening. Names beginning with "."
// are not mounted. The watch is polled once per frame on the main thread and finishes at
// most one queued change per frame; a file that is still being written waits.
//
// Two disk names that differ only in letter case give one tree name: the folders share one
// directory node; of the files, the name last in byte order is visible at mount and the
// others wait behind it as shadowed copies, uncovered when it goes; a file that appears later
// goes in front.
class FsProviderWin32 : public FsProvider {
public:
    static constexpr int kInsertMode = FsNode::kInsertInFront;
    static constexpr const char* kNamePrefix = "FsProviderWin32 ";
    // Longer folder paths are named by their last characters after "...".
    static constexpr std::size_t kNameTailLength = 16;
    // 1999-12-31 23:00:00 UTC in seconds since 1970: the zero of file times.
    static constexpr std::int64_t kFileTimeEpoch = 946681200;

    enum class DiskResult { Done, Refused, Failed };

    explicit FsProviderWin32(Core& core);
    ~FsProviderWin32() override;

    // Scans the folder (the working folder without one) into the directory (the root
    // without one) and starts the watch. False when the folder cannot be read or when the
    // provider is mounted already.
    bool mount(const char* folder, FsNode* mountDirectory);

    void releaseNodeData(FsNode& node, FsNode::ProviderData data) override;
    RefPtr<FsHandle> open(const FsNode& node, FsNode::ProviderData data) override;
    std::optional<std::uint64_t> getAttribute(const FsNode& node, FsNode::ProviderData data,
                                              std::string_view attribute) override;
    // A writer for a path below the folder, creating the folders on the way; none for a path
    // that leaves the folder (absolute, "..", NUL) or when the folders cannot be made.
    RefPtr<FsWriterHandle> createWriter(std::string_view relativePath) override;
    // The same for a file that must be replaced whole or not at all (saves, options): none also
    // when its folder is reached through a link out of the folder or its temporary file cannot
    // be made.
    RefPtr<FsReplacingWriter> createReplacingWriter(std::string_view relativePath);
    // Deletes the node's disk file; its node leaves the tree later, through the watch.
    bool deleteFile(FsNode& node) override;
    const char* name() const override { return m_name.c_str(); }

    // The same for paths below the folder (save and route names), checked like the writer's.
    DiskResult deleteFile(std::string_view relativePath);
    DiskResult moveFile(std::string_view fromRelativePath, std::string_view toRelativePath);

    // The disk path of one of the provider's files, or of a directory it made for a disk
    // folder; empty for any other node.
    std::string diskPath(const FsNode& node) const;
    // True when the node is one of the provider's files and, every link resolved, really lies
    // inside the folder.
    bool liesInside(const FsNode& node) const;
    // True when the disk path, every link resolved, lies inside the folder: a link is
    // followed only then, so that no tree outside the folder is walked or mounted.
    bool leadsInside(const std::string& fullPath) const;
    // For many questions like liesInside in one pass: each folder is resolved once.
    os::InsideFolderCheck insideCheck() const { return os::InsideFolderCheck(m_realBaseFolder); }

    // Seconds since 1999-12-31 23:00:00 UTC, wrapping, from seconds since 1970.
    static std::uint32_t fileTime(std::int64_t unixSeconds);

    const std::string& baseFolder() const { return m_baseFolder; }
    FsNode* mountDirectory() const { return m_mountDirectory; }
    bool isWatching() const { return m_watch != nullptr; }
    std::size_t pendingChangeCount() const { return m_pending.size(); }

    // The per-frame step of the watch (connected to the per-frame delegate while watching).
    void poll(std::uint32_t frameArgument);
    // What the next frame waits for: the watch's handle, and the quiet time of changes held back.
    void addWaits(os::Poller& poller);
    static constexpr std::int32_t kPendingRecheckMs = 50;

private:
    struct FileRecord {
        std::uint32_t time = 0;
        std::uint64_t size = 0;
        std::string path; // the real disk path; empty once the node is gone
        FsNode* node = nullptr;
    };
    enum class ChangeKind { NewFile, KnownFile };
    struct PendingChange {
        ChangeKind kind;
        std::string fullPath;
        std::string relativePath;
    };
    enum class Outcome { Done, FailedForGood, Busy };

    // Puts the mounted tree under the mount directory; a folder (device, inode) is entered at
    // most once where it lies and once through links, so links cannot multiply the scan.
    void scan(std::pair<std::uint64_t, std::uint64_t> baseFolder);
    FsNode::Link makeFileNode(const std::string& fullPath, std::uint64_t size, std::int64_t writeTime,
                              const std::string& name);
    // A directory child of the name for the disk folder, made when missing; none when a file
    // holds the name or its path's hash is taken.
    FsNode* directoryChild(FsNode* directory, const std::string& name, const std::string& diskFolder);
    // The index of the newest live record of the path, or -1.
    std::int64_t findRecord(const std::string& fullPath) const;
    FsNode* recordNode(std::int64_t index) const;
    std::string recordPath(FsNode::ProviderData index) const;

    void startWatch();
    void handleChange(int action, const std::string& relativePath, bool folder);
    void queueChange(ChangeKind kind, const std::string& fullPath, const std::string& relativePath);
    void workQueue();
    Outcome addFile(const PendingChange& change);
    Outcome refreshFile(const PendingChange& change);
    void deleteNode(FsNode* node);
    // After lost changes: compares the disk with the records and queues what differs.
    void resync();
    bool isBusy(const std::string& relativePath) const;
    std::string checkedPath(std::string_view relativePath, const char* operation) const;

    RefPtr<Core> m_core;
    mutable std::mutex m_recordsLock; // nodes may die on any thread
    std::vector<FileRecord> m_records;
    // The disk folders of the directories the provider made; their provider data is the
    // index with kFolderTag set.
    static constexpr FsNode::ProviderData kFolderTag = FsNode::ProviderData(1)
                                                       << (sizeof(FsNode::ProviderData) * 8 - 1);
    std::vector<std::string> m_folderPaths;
    std::unordered_map<std::string, std::uint32_t> m_recordByPath;
    std::string m_baseFolder; // ends with "/"
    std::string m_realBaseFolder; // every link resolved; ends with "/"
    FsNode* m_mountDirectory = nullptr;
    bool m_mounted = false;
    RefPtr<Win32HddLock> m_lock;
    std::unique_ptr<os::DirectoryWatch> m_watch;
    std::vector<PendingChange> m_pending;
    std::unordered_set<std::string> m_pendingPaths;
    CoreInternals::UpdateDelegate::ConnectionRef m_frameConnection;
    CoreInternals::WaitDelegate::ConnectionRef m_waitConnection;
    // Set by a wait between frames: whether the watch had news at its end. Without such a
    // wait the frame asks the watch itself.
    bool m_watchWaited = false;
    bool m_watchReady = false;
    std::string m_name;
};

} // namespace Core
