#include "core/Vfs/httpd/HttpdFileNotFoundModule.h"

#include "core/Vfs/FsNode.h"
#include "core/Vfs/httpd/HttpdRequest.h"

namespace Core {

void HttpdFileNotFoundModule::process(Httpd&, Httpd::Request& request)
{
    const bool post = request.method() == "POST";
    if (request.status() != 0 || (request.method() != "GET" && !post)) {
        return;
    }
    const FsNode* node = findNode(request);
    if (node == nullptr) {
        request.setStatus(404);
    } else if (node->isDirectory() && post) {
        request.setStatus(405);
    }
}

} // namespace Core
