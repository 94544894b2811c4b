#pragma once
#include "core/Vfs/httpd/HttpdModule.h"

#include <cstdint>

namespace Core {

// Answers every method other than GET and POST with 501.
class HttpdProtocolHelperModule : public HttpdModule {
public:
    static constexpr std::int32_t kPriority = 100;

    void process(Httpd& server, Httpd::Request& request) override;
    const char* name() const override { return "ProtocolHelper"; }
};

} // namespace Core
