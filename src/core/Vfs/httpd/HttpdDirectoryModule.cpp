#include "core/Vfs/httpd/HttpdDirectoryModule.h"

#include "core/MarkupEscape.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/FsMemoryHandle.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsProvider.h"
#include "core/Vfs/FsProviderWin32.h"
#include "core/Vfs/httpd/HttpdRequest.h"
#include "core/Vfs/httpd/HttpdUrl.h"
#include "platform/os/FileSystem.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <set>
#include <vector>

namespace Core {

namespace {

std::string sizeText(const FsNode& node)
{
    const auto size = node.getAttribute(FsProvider::kAttributeSize);
    return size ? std::to_string(*size) : "-1";
}

std::string timeText(const FsNode& node)
{
    const auto time = node.getAttribute(FsProvider::kAttributeTime);
    return std::to_string(time ? static_cast<std::int32_t>(static_cast<std::uint32_t>(*time)) : -1);
}

// Whether every disk folder behind the directory lies inside the served folder, every link
// resolved: the directory's own folder, and the folders that hold its disk entries (a
// directory of the tree may gather several folders, or have none of its own).
bool listsInside(const FsNode& directory, const std::string& realFolder)
{
    std::set<std::string> folders;
    const auto addFolderOf = [&folders](const FsNode& node, bool holdingFolder) {
        const auto* disk = dynamic_cast<const FsProviderWin32*>(node.provider());
        std::string path = disk != nullptr ? disk->diskPath(node) : std::string();
        if (holdingFolder && !path.empty()) {
            path.erase(path.find_last_of('/'));
        }
        if (!path.empty()) {
            folders.insert(std::move(path));
        }
    };
    addFolderOf(directory, false);
    for (const FsNode* child = directory.firstChild(); child != nullptr; child = child->nextSibling()) {
        addFolderOf(*child, true);
    }
    return std::all_of(folders.begin(), folders.end(), [&realFolder](const std::string& folder) {
        const auto real = os::realPath(folder);
        return real && os::isInsideFolder(*real, realFolder);
    });
}

void sortByName(std::vector<const FsNode*>& nodes)
{
    std::sort(nodes.begin(), nodes.end(),
              [](const FsNode* a, const FsNode* b) { return std::strcmp(a->name(), b->name()) < 0; });
}

} // namespace

std::string HttpdDirectoryModule::providerLabel(const FsProvider* provider)
{
    if (provider == nullptr) {
        return "none";
    }
    const std::string_view name = provider->name();
    return escapeMarkup(name.substr(0, name.find(' ')));
}

void HttpdDirectoryModule::process(Httpd& server, Httpd::Request& request)
{
    if (request.status() != 0 || request.method() != "GET") {
        return;
    }
    const FsNode* directory = findNode(request);
    if (directory == nullptr || !directory->isDirectory()) {
        return;
    }
    // As with files: nothing of a folder outside the working folder is shown.
    if (!listsInside(*directory, server.servedFolder())) {
        request.setStatus(403);
        return;
    }
    std::vector<const FsNode*> directories;
    std::vector<const FsNode*> files;
    for (const FsNode* child = directory->firstChild(); child != nullptr; child = child->nextSibling()) {
        if (!isHidden(*child)) {
            (child->isDirectory() ? directories : files).push_back(child);
        }
    }
    sortByName(directories);
    sortByName(files);

    std::string html;
    const auto add = [&html](std::initializer_list<std::string_view> parts) {
        for (const std::string_view part : parts) {
            html.append(part);
        }
    };
    add({"<html><body><h2>Directory ", escapeMarkup(request.path()),
         "</h2><table><tr><td>name<td width=100>size<td width=100>time<td width=300>provider<td>other versions</tr>"});
    for (const FsNode* node : directories) {
        add({"<tr><td><a href='", HttpdUrl::encode(node->name()), "/'>", escapeMarkup(node->name()), "/</a></tr>"});
    }
    for (const FsNode* node : files) {
        add({"<tr><td><a href='", HttpdUrl::encode(node->name()), "'>", escapeMarkup(node->name()),
             "</a><td align=right>", sizeText(*node), "b<td align=right>", timeText(*node), "<td>",
             providerLabel(node->provider()), "<td>"});
        // The older versions hang behind the visible file, newest first.
        for (const FsNode* older = node->firstChild(); older != nullptr; older = older->nextSibling()) {
            add({"(", providerLabel(older->provider()), ") "});
        }
        add({"</tr>"});
    }
    html += "</table></body></html>";

    const auto length = static_cast<std::int64_t>(html.size());
    auto body = makeRef<ArrayBuffer<char>>(std::vector<char>(html.begin(), html.end()));
    request.setBodyHandle(RefPtr<FsHandle>::adopt(new FsMemoryHandle(body.get())));
    request.setContentLength(length);
    request.appendHeader("Content-Type: text/html\r\n");
    request.setStatus(200);
}

} // namespace Core
