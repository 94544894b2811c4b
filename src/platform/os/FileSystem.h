#pragma once
#include "platform/os/File.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace os {

// One entry of a folder listing. Symbolic links count as what they point to.
struct FolderEntry {
    std::string name;
    bool isFolder = false;
    FileInfo info;
    // Identity of the file or folder on its device: equal pairs are the same folder.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // The entry itself is a symbolic link (the rest describes its target).
    bool isLink = false;
};

// The regular files and folders of a folder, in the order the system lists them ("." and
// ".." and every other kind of entry left out); no value when the folder cannot be listed.
std::optional<std::vector<FolderEntry>> listFolder(const std::string& path);
// The entry at the path, following links; no value when there is none.
std::optional<FolderEntry> pathEntry(const std::string& path);

bool deleteFile(const std::string& path);
// Renames a file, replacing a file of the target name.
bool moveFile(const std::string& from, const std::string& to);
// Creates the folder and every missing folder above it; true when it exists afterwards.
bool createFolders(const std::string& path);
// The process's working folder (no trailing slash unless it is "/").
std::string currentDirectory();
// The absolute path with every link resolved; no value when the path does not exist.
std::optional<std::string> realPath(const std::string& path);
// The real path lies in the folder's real path or below it.
bool isInsideFolder(const std::string& realPath, const std::string& realFolder);

// Tells whether paths really lie inside one folder, resolving every folder that holds them
// once: a path lies inside when its folder does and it is itself no link, or when it is a link
// that leads inside. For one pass over a tree; a folder changed since it was asked about is
// answered as it was.
class InsideFolderCheck {
public:
    explicit InsideFolderCheck(std::string realFolder) : m_realFolder(std::move(realFolder)) {}
    bool liesInside(const std::string& path);

private:
    std::string m_realFolder;
    std::unordered_map<std::string, bool> m_folders; // folder path to its answer
};
// The user's data folder: $XDG_DATA_HOME when it is an absolute path, otherwise
// ~/.local/share; empty when neither can be found.
std::string userDataFolder();

} // namespace os
