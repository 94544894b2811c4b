#include "core/Vfs/httpd/HttpdProtocolHelperModule.h"

#include "core/Vfs/httpd/HttpdRequest.h"

namespace Core {

void HttpdProtocolHelperModule::process(Httpd&, Httpd::Request& request)
{
    if (request.status() == 0 && request.method() != "GET" && request.method() != "POST") {
        request.setStatus(501);
    }
}

} // namespace Core
