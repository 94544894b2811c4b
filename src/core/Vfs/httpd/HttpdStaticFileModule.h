#pragma once
#include "core/Vfs/httpd/HttpdModule.h"

#include <cstdint>

namespace Core {

// Answers GET and POST on a file with the file's content: its length when the provider
// knows the size, "text/xml" for paths containing ".xml" and "text/html" for all others.
class HttpdStaticFileModule : public HttpdModule {
public:
    static constexpr std::int32_t kPriority = 1000;

    void process(Httpd& server, Httpd::Request& request) override;
    const char* name() const override { return "StaticFile"; }
};

} // namespace Core
