/*
 * Turns inotify events into a list of changes for a whole folder tree. Since inotify watches
 * single folders, watchTree adds one watch for each folder and m_folders maps its descriptor back
 * to a relative path. poll reads the raw events and passes them to handle, which appends changes
 * and keeps the map in step as folders come and go. m_writing remembers files with an unfinished
 * write for isBeingWritten. After an overflow the owner calls rearm, which builds all of this
 * anew.
 */
#include "platform/os/DirectoryWatch.h"

#include "platform/os/Clock.h"
#include "platform/os/FileSystem.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/inotify.h>
#include <unistd.h>

namespace os {

namespace {

// IN_ONLYDIR makes adding a watch fail for a path that is no longer a folder.
constexpr std::uint32_t kWatchMask =
    IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;
// Reads take at most this much at a time; one event with the longest name fits many times.
constexpr std::size_t kReadBufferSize = 4096;

// Shared by all watches; atomic, so it can be replaced while another thread polls.
std::atomic<DirectoryWatch::Clock> g_clock{&processClockMs};

// The top folder is the empty string, so its entries get no leading slash.
std::string join(const std::string& folder, std::string_view name)
{
    return folder.empty() ? std::string(name) : folder + "/" + std::string(name);
}

// The slash test keeps siblings apart: "ab/c" begins with "a" but is not under it, while "a/c" is.
bool isUnder(const std::string& path, const std::string& folder)
{
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

} // namespace

DirectoryWatch::DirectoryWatch(std::string folder) : m_folder(std::move(folder))
{
    if (m_folder.empty() || m_folder.back() != '/') {
        m_folder += '/';
    }
}

DirectoryWatch::~DirectoryWatch() { closeWatch(); }

std::unique_ptr<DirectoryWatch> DirectoryWatch::start(const std::string& folder)
{
    std::unique_ptr<DirectoryWatch> watch(new DirectoryWatch(folder));
    if (!watch->open()) {
        return nullptr;
    }
    return watch;
}

bool DirectoryWatch::open()
{
    // Must be known before watchTree runs, which measures links against it.
    m_realFolder = realPath(m_folder).value_or(std::string());
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        return false;
    }
    // Without a report, files already there at the start are not told as changes.
    watchTree("", nullptr);
    // A folder that cannot be watched is skipped, the top one included; an empty map therefore
    // means that even the top failed.
    if (m_folders.empty()) {
        closeWatch();
        return false;
    }
    return true;
}

void DirectoryWatch::closeWatch()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // Watch descriptors mean nothing once the inotify descriptor is closed, so the maps go with
    // it.
    m_folders.clear();
    m_writing.clear();
}

bool DirectoryWatch::rearm()
{
    closeWatch();
    return open();
}

void DirectoryWatch::watchTree(const std::string& relative, std::vector<Change>* report)
{
    // A new folder that is a link out of the watched one is not walked.
    if (!relative.empty() && !isInsideFolder(realPath(m_folder + relative).value_or(std::string()), m_realFolder)) {
        return;
    }
    std::vector<std::string> stack{relative};
    while (!stack.empty()) {
        const std::string folder = std::move(stack.back());
        stack.pop_back();
        const std::string full = m_folder + folder;
        // The watch comes before the listing: a file made in between may be reported twice, but
        // with the reverse order it could be missed.
        const int wd = ::inotify_add_watch(m_fd, full.c_str(), kWatchMask);
        // A folder reached again through a link has its watch already: each folder once, so
        // that links in a circle end.
        if (wd < 0 || !m_folders.emplace(wd, folder).second) {
            continue;
        }
        // The kinds come with the names (a link is followed): no file is looked at one by one.
        std::error_code error;
        for (std::filesystem::directory_iterator it(full, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            std::error_code kindError;
            if (it->is_directory(kindError)) {
                // A link is followed only when it leads to a folder inside the watched one.
                const bool leadsOut =
                    it->is_symlink(kindError) &&
                    !isInsideFolder(realPath(it->path().string()).value_or(std::string()), m_realFolder);
                if (name[0] != '.' && !leadsOut) {
                    stack.push_back(join(folder, name));
                }
            } else if (report != nullptr && it->is_regular_file(kindError)) {
                report->push_back({Action::Added, join(folder, name), false});
            }
        }
    }
}

// Drops the folder and all below it from both maps; the top folder's own entry stays. Deleted
// folders lose their watches by themselves, so the system is asked to remove them just for folders
// that moved away.
void DirectoryWatch::forgetTree(const std::string& relative, bool removeWatches)
{
    for (auto it = m_folders.begin(); it != m_folders.end();) {
        if (!it->second.empty() && isUnder(it->second, relative)) {
            // A watch follows the folder, not its name: if kept, later events would be reported
            // under the old path.
            if (removeWatches) {
                ::inotify_rm_watch(m_fd, it->first);
            }
            it = m_folders.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_writing.begin(); it != m_writing.end();) {
        it = isUnder(it->first, relative) ? m_writing.erase(it) : std::next(it);
    }
}

DirectoryWatch::PollResult DirectoryWatch::poll(std::vector<Change>& changes)
{
    if (m_fd < 0) {
        return PollResult::Failed;
    }
    // The caller's list may already hold changes, so growth is measured rather than emptiness.
    const std::size_t before = changes.size();
    alignas(inotify_event) char buffer[kReadBufferSize];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // The queue is drained; this is the normal end, as the descriptor never blocks.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                break;
            }
            closeWatch();
            return PollResult::Failed;
        }
        if (n == 0) {
            break;
        }
        for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            inotify_event event;
            std::memcpy(&event, buffer + offset, sizeof event);
            const char* namePtr = buffer + offset + sizeof(inotify_event);
            // The name follows the header and is padded with zeros: "a.txt" in a 16-byte field
            // makes a step of 16 + 16 = 32 bytes, and strnlen below finds the real end.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            // Belongs to no watch, so handle would drop it unseen. The events left in the buffer
            // are given up, as the caller has to compare with the disk anyway.
            if ((event.mask & IN_Q_OVERFLOW) != 0) {
                return PollResult::Overflowed;
            }
            const std::string_view name(namePtr, event.len != 0 ? ::strnlen(namePtr, event.len) : 0);
            handle(event.wd, event.mask, name, changes);
        }
    }
    return changes.size() != before ? PollResult::Changes : PollResult::Idle;
}

void DirectoryWatch::handle(int wd, std::uint32_t mask, std::string_view name, std::vector<Change>& changes)
{
    // Events still queued for a folder already forgotten end here.
    const auto folder = m_folders.find(wd);
    if (folder == m_folders.end()) {
        return;
    }
    // The system has dropped this watch, so its descriptor must not stay in the map.
    if ((mask & IN_IGNORED) != 0) {
        m_folders.erase(folder);
        return;
    }
    if (name.empty()) {
        return; // an event of the watched folder itself
    }
    const std::string path = join(folder->second, name);
    if ((mask & IN_ISDIR) != 0) {
        if ((mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
            if (name[0] != '.') {
                // No change is told for the new folder itself, just for the files found in it.
                watchTree(path, &changes);
            }
        } else if ((mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
            forgetTree(path, (mask & IN_MOVED_FROM) != 0);
            changes.push_back({(mask & IN_MOVED_FROM) != 0 ? Action::RenamedOld : Action::Removed, path, true});
        }
        return;
    }
    if ((mask & IN_CREATE) != 0) {
        changes.push_back({Action::Added, path, false});
    }
    // A move within the tree gives RenamedOld and RenamedNew as two changes; a file from outside
    // brings just the new name.
    if ((mask & IN_MOVED_TO) != 0) {
        changes.push_back({Action::RenamedNew, path, false});
    }
    if ((mask & IN_MODIFY) != 0) {
        // Each further write starts the quiet time again.
        m_writing.insert_or_assign(path, g_clock.load()());
    }
    if ((mask & IN_CLOSE_WRITE) != 0) {
        m_writing.erase(path);
    }
    // Comes after the entry is erased, so a caller told of the closing write no longer finds the
    // file marked as being written.
    if ((mask & (IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE)) != 0) {
        changes.push_back({Action::Modified, path, false});
    }
    if ((mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
        m_writing.erase(path);
        changes.push_back({(mask & IN_MOVED_FROM) != 0 ? Action::RenamedOld : Action::Removed, path, false});
    }
}

bool DirectoryWatch::isBeingWritten(std::string_view path) const
{
    const auto it = m_writing.find(path);
    // Unsigned subtraction stays right when the clock wraps: a write at 4294967290 asked about at
    // 10 is 16 ms old. At 999 ms the file still counts as being written, at 1000 no more.
    return it != m_writing.end() && g_clock.load()() - it->second < kQuietMilliseconds;
}

DirectoryWatch::Clock DirectoryWatch::replaceClock(Clock clock)
{
    return g_clock.exchange(clock != nullptr ? clock : &processClockMs);
}

} // namespace os
