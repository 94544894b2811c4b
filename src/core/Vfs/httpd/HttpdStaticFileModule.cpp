#include "core/Vfs/httpd/HttpdStaticFileModule.h"

#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsProvider.h"
#include "core/Vfs/httpd/HttpdRequest.h"

#include <limits>

namespace Core {

void HttpdStaticFileModule::process(Httpd&, Httpd::Request& request)
{
    if (request.status() != 0 || (request.method() != "GET" && request.method() != "POST")) {
        return;
    }
    const FsNode* node = findNode(request);
    if (node == nullptr || node->isDirectory()) {
        return;
    }
    request.setBodyHandle(node->open());
    const auto size = node->getAttribute(FsProvider::kAttributeSize);
    // A size a header cannot state stays unknown (the body is then sent without a length).
    if (size && *size <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        request.setContentLength(static_cast<std::int32_t>(*size));
    }
    request.setStatus(200);
    request.appendHeader(request.path().find(".xml") != std::string_view::npos ? "Content-Type: text/xml\r\n"
                                                                               : "Content-Type: text/html\r\n");
}

} // namespace Core
