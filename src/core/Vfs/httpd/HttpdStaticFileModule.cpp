/*
 * Serves a file node as the body of a request that nothing has answered yet. The node is opened
 * first, and the resulting handle is then tested against the served folder before it is attached
 * to the request. A request with a status already set, another method, or a path that leads to no
 * file is left unchanged.
 */
#include "core/Vfs/httpd/HttpdStaticFileModule.h"

#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsHandleWin32.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsProvider.h"
#include "core/Vfs/httpd/HttpdRequest.h"
#include "platform/os/FileSystem.h"

#include <limits>

namespace Core {

void HttpdStaticFileModule::process(Httpd& server, Httpd::Request& request)
{
    if (request.status() != 0 || (request.method() != "GET" && request.method() != "POST")) {
        return;
    }
    const FsNode* node = findNode(request);
    if (node == nullptr || node->isDirectory()) {
        return;
    }
    RefPtr<FsHandle> body = node->open();
    if (body && !readsInside(*body, server.servedFolder())) {
        request.setStatus(403);
        return;
    }
    request.setBodyHandle(std::move(body));
    const auto size = node->getAttribute(FsProvider::kAttributeSize);
    // The content length is a signed 64-bit value, so a larger size is left unset instead of
    // turning negative.
    if (size && *size <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        request.setContentLength(static_cast<std::int64_t>(*size));
    }
    request.setStatus(200);
    request.appendHeader(request.path().find(".xml") != std::string_view::npos ? "Content-Type: text/xml\r\n"
                                                                               : "Content-Type: text/html\r\n");
}

bool HttpdStaticFileModule::readsInside(const FsHandle& handle, const std::string& realFolder)
{
    // Walks from the outermost wrapper inwards; the first disk handle met decides the answer.
    for (const FsHandle* h = &handle; h != nullptr; h = h->inner()) {
        if (const auto* disk = dynamic_cast<const FsHandleWin32*>(h)) {
            // Judged by the file opened, not by its path, so that a link changed since the
            // check cannot lead elsewhere.
            const auto path = disk->realPath();
            return !disk->isOpen() || (path && os::isInsideFolder(*path, realFolder));
        }
    }
    return true;
}

} // namespace Core
