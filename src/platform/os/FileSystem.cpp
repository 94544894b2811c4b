/*
 * Turns Linux file calls into plain results: listings and single entries, folder creation,
 * resolved paths and the user's data folder. Failures come back as false, an empty string or no
 * value, and nothing here throws an error code at the caller. Listing and single lookup share one
 * conversion from the system's record, so both judge and fill entries alike. The containment check
 * builds on path resolution plus a text comparison, and remembers its answer for each folder to
 * spare repeated lookups.
 */
#include "platform/os/FileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

// Keeps only folders and regular files; sockets, pipes and devices give no value. A folder gets
// size 0, since the size the system reports for it says nothing about its contents.
std::optional<FolderEntry> entryFromStat(std::string name, const struct stat& st)
{
    const bool folder = S_ISDIR(st.st_mode);
    if (!folder && !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    FolderEntry entry;
    entry.name = std::move(name);
    entry.isFolder = folder;
    entry.info =
        FileInfo{folder ? 0 : static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec)};
    entry.device = static_cast<std::uint64_t>(st.st_dev);
    entry.inode = static_cast<std::uint64_t>(st.st_ino);
    return entry;
}

} // namespace

std::optional<std::vector<FolderEntry>> listFolder(const std::string& path)
{
    // The stream is closed on every way out. The descriptor taken from it below belongs to the
    // stream and must not be closed separately.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), &::closedir);
    if (!dir) {
        return std::nullopt;
    }
    const int dirFd = ::dirfd(dir.get());
    std::vector<FolderEntry> entries;
    while (const dirent* d = ::readdir(dir.get())) {
        const std::string name = d->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat st {};
        // Looking up the name relative to the open folder avoids building a full path and keeps
        // working if the folder is renamed during the listing. Flag 0 follows links, so the record
        // describes the target.
        if (::fstatat(dirFd, d->d_name, &st, 0) != 0) {
            continue; // a dangling link or an entry that went away meanwhile
        }
        if (auto entry = entryFromStat(name, st)) {
            // The record above already describes the target, so only the type in the listing can
            // tell that the entry is a link. Some file systems leave that type unknown; then a
            // second lookup that does not follow links decides.
            if (d->d_type == DT_LNK) {
                entry->isLink = true;
            } else if (d->d_type == DT_UNKNOWN) {
                struct stat own {};
                entry->isLink = ::fstatat(dirFd, d->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
            }
            entries.push_back(std::move(*entry));
        }
    }
    return entries;
}

std::optional<FolderEntry> pathEntry(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    const std::size_t slash = path.find_last_of('/');
    // The name is what follows the last slash: "/a/b.txt" gives "b.txt", and a path without a
    // slash is its own name.
    return entryFromStat(slash == std::string::npos ? path : path.substr(slash + 1), st);
}

// Removes the name itself, so for a link the link goes and its target stays. The system refuses
// folders here.
bool deleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

// A rename works only within one file system; a move to another one returns false and leaves the
// source in place.
bool moveFile(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

// Walks the path from the left and tries to create each prefix: "/a/b/c" tries "/a", then "/a/b",
// then "/a/b/c". The search starts one past the last slash, so a leading slash is not taken as a
// prefix of its own.
bool createFolders(const std::string& path)
{
    if (path.empty()) {
        return false;
    }
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        const std::string part = path.substr(0, pos);
        // A prefix that exists already is no failure, which also covers another process creating
        // it at the same moment. The mode is narrowed by the process's umask.
        if (part.empty() || ::mkdir(part.c_str(), 0777) == 0 || errno == EEXIST) {
            continue;
        }
        return false;
    }
    // "Exists already" is also the answer for a regular file of that name, so the end result has
    // to be checked to be a folder.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string currentDirectory()
{
    // With a null buffer the C library allocates one as long as the path needs, which must be
    // released with free.
    std::unique_ptr<char, void (*)(void*)> cwd(::getcwd(nullptr, 0), &std::free);
    return cwd ? std::string(cwd.get()) : std::string();
}

std::optional<std::string> realPath(const std::string& path)
{
    // The system resolves the whole path in one lookup and tells where the handle lies,
    // instead of one look at every folder along the path.
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof(target));
    ::close(fd);
    // The call adds no terminating zero, so the length bounds the text. A result that fills the
    // buffer may be cut short, and one that does not begin with a slash is no path; both go on to
    // the slower resolution below.
    if (length > 0 && static_cast<std::size_t>(length) < sizeof(target) && target[0] == '/') {
        return std::string(target, static_cast<std::size_t>(length));
    }
    std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) {
        return std::nullopt;
    }
    return std::string(resolved.get());
}

// Compares text only, so both paths must be resolved beforehand. An empty folder contains nothing.
bool isInsideFolder(const std::string& realPath, const std::string& realFolder)
{
    if (realFolder.empty() || realPath.compare(0, realFolder.size(), realFolder) != 0) {
        return false;
    }
    // A shared beginning is not enough: "/a/bc" starts with "/a/b", but the next character is "c"
    // and not a slash, so it lies outside. A folder that ends in a slash, such as "/", already
    // carries the separator.
    return realPath.size() == realFolder.size() || realFolder.back() == '/' || realPath[realFolder.size()] == '/';
}

// Answers from the remembered folder where it can, and resolves the whole path only for links, "."
// and "..", or names it cannot look up.
bool InsideFolderCheck::liesInside(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    // Without a folder part or without a name after the slash there is nothing to split, so the
    // path is resolved as a whole.
    if (slash == std::string::npos || slash + 1 == path.size()) {
        const std::optional<std::string> real = realPath(path);
        return real && isInsideFolder(*real, m_realFolder);
    }
    // For an entry directly under the root the folder is "/", not an empty text.
    const std::string folder = path.substr(0, slash == 0 ? 1 : slash);
    auto known = m_folders.find(folder);
    // The key is the folder as written, so two spellings of one folder are resolved separately. A
    // folder that cannot be resolved is remembered as outside.
    if (known == m_folders.end()) {
        const std::optional<std::string> real = realPath(folder);
        // The folder itself holds what lies inside it, so it counts with a slash at its end.
        known = m_folders.emplace(folder, real && isInsideFolder(*real + "/", m_realFolder)).first;
    }
    if (!known->second) {
        return false;
    }
    // Inside a folder that lies inside, a name that is no link lies inside too; "." and ".."
    // are no names of their own.
    const std::string_view name = std::string_view(path).substr(slash + 1);
    struct stat st {};
    if (name != "." && name != ".." && ::lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        return true;
    }
    // A link may lead anywhere, so its target decides. A path that cannot be resolved counts as
    // outside.
    const std::optional<std::string> real = realPath(path);
    return real && isInsideFolder(*real, m_realFolder);
}

std::string userDataFolder()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative value is ignored, as it would change its meaning with the working folder.
    if (xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    std::string home;
    if (const char* env = std::getenv("HOME"); env != nullptr && env[0] == '/') {
        home = env;
    } else {
        struct passwd pw {};
        struct passwd* found = nullptr;
        char buffer[4096];
        // A missing user entry is reported as success with a null result, so both are tested. The
        // strings found point into the local buffer, which is why the folder is copied out here.
        if (::getpwuid_r(::getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr && found->pw_dir[0] == '/') {
            home = found->pw_dir;
        }
    }
    if (home.empty()) {
        return {};
    }
    // Adds the separator only where it is missing, so a home of "/" gives "/.local/share" without
    // a double slash.
    if (home.back() != '/') {
        home += '/';
    }
    return home + ".local/share";
}

} // namespace os
