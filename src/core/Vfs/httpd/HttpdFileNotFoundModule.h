#pragma once
#include "core/Vfs/httpd/HttpdModule.h"

#include <cstdint>

namespace Core {

// Answers GET and POST that nothing served: 404 for a path without a node, 405 for POST on
// a directory.
class HttpdFileNotFoundModule : public HttpdModule {
public:
    static constexpr std::int32_t kPriority = 200;

    void process(Httpd& server, Httpd::Request& request) override;
    const char* name() const override { return "FileNotFound"; }
};

} // namespace Core
