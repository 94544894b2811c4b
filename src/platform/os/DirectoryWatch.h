#pragma once
#include <cstdint>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace os {

// Watches a folder and every folder below it for files that appear, change, go away or are
// renamed, without ever waiting. Paths are relative to the watched folder, with "/" between
// their parts and the names as they are on disk. Folders whose names begin with "." are not
// watched. A folder that appears is watched at once and every file already in it is reported
// as added; a folder that goes away is reported once, as a folder.
class DirectoryWatch {
public:
    enum class Action : int { Added = 1, Removed = 2, Modified = 3, RenamedOld = 4, RenamedNew = 5 };
    struct Change {
        Action action;
        std::string path;
        bool folder = false;
    };
    enum class PollResult {
        Idle,       // nothing happened
        Changes,    // changes were appended
        Overflowed, // the system dropped changes: re-arm and compare with the disk
        Failed,     // the watch is gone
    };

    // No watch when the folder cannot be watched.
    static std::unique_ptr<DirectoryWatch> start(const std::string& folder);
    ~DirectoryWatch();
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;

    // The system handle that turns readable when something happened (see os::Poller).
    int waitHandle() const { return m_fd; }
    // Appends what happened since the last poll.
    PollResult poll(std::vector<Change>& changes);
    // Starts the watch anew over the whole folder tree (after an overflow); false when that
    // failed and no watch is left.
    bool rearm();
    // True while a file has been written, its writer has not closed it yet and the last write
    // is less than kQuietMilliseconds old. A change without a close (a truncate by path, a
    // writer that keeps the file open) counts as finished once the file has been quiet.
    bool isBeingWritten(std::string_view path) const;
    static constexpr std::uint32_t kQuietMilliseconds = 1000;

    // The clock of the quiet time in milliseconds (the process clock); tests replace it.
    using Clock = std::uint32_t (*)();
    // Returns the clock it replaces; null puts the process clock back.
    static Clock replaceClock(Clock clock);

private:
    explicit DirectoryWatch(std::string folder);
    bool open();
    void closeWatch();
    // Watches the folder and those below; with `report`, appends each file found as added.
    void watchTree(const std::string& relative, std::vector<Change>* report);
    void forgetTree(const std::string& relative, bool removeWatches);
    void handle(int wd, std::uint32_t mask, std::string_view name, std::vector<Change>& changes);

    std::string m_folder; // ends with "/"
    std::string m_realFolder; // every link resolved; folders below links that leave it are not watched
    int m_fd = -1;
    std::unordered_map<int, std::string> m_folders; // watch descriptor -> relative folder ("" = top)
    std::map<std::string, std::uint32_t, std::less<>> m_writing; // path -> time of its last write (ms)
};

} // namespace os
