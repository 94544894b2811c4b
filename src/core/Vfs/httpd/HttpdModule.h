#pragma once
#include "core/ReferencedObject.h"
#include "core/Vfs/httpd/Httpd.h"

namespace Core {

class FsNode;

// One step of answering a request. The server passes every parsed request through its
// modules in priority order; a module acts only when the request's state calls for it and
// may set the status, the reason, header lines, the content length and the body handle.
class HttpdModule : public ReferencedObject {
public:
    virtual void process(Httpd& server, Httpd::Request& request) = 0;
    virtual const char* name() const = 0;

protected:
    // The node whose path hash is that of the request's path; none for the user's own
    // folder "/user" and everything in it, which the server never shows.
    static FsNode* findNode(const Httpd::Request& request);
    static bool isHidden(const FsNode& node);
};

} // namespace Core
