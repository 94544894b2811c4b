#include "core/Vfs/httpd/HttpdChunkedEncodingModule.h"

#include "core/Vfs/httpd/ChunkedEncodingHandle.h"
#include "core/Vfs/httpd/HttpdRequest.h"

namespace Core {

void HttpdChunkedEncodingModule::process(Httpd&, Httpd::Request& request)
{
    if (request.contentLength() != -1 || request.bodyHandle() == nullptr || request.version() == 0) {
        return;
    }
    if (request.appendHeader("Transfer-Encoding: chunked\r\n")) {
        request.setBodyHandle(RefPtr<FsHandle>::adopt(new ChunkedEncodingHandle(request.bodyHandle())));
    }
}

} // namespace Core
