#pragma once
#include "core/Vfs/httpd/HttpdModule.h"

#include <cstdint>
#include <string>

namespace Core {

class FsHandle;

// Answers GET and POST on a file with the file's content: its length when the provider
// knows the size, "text/xml" for paths containing ".xml" and "text/html" for all others.
// A disk file whose real location (through links) is outside the served folder is refused.
class HttpdStaticFileModule : public HttpdModule {
public:
    static constexpr std::int32_t kPriority = 1000;

    void process(Httpd& server, Httpd::Request& request) override;
    const char* name() const override { return "StaticFile"; }

    // Whether the disk file the handle reads (itself or through the handles it wraps) lies
    // inside the folder; a handle that reads no disk file is inside.
    static bool readsInside(const FsHandle& handle, const std::string& realFolder);
};

} // namespace Core
