#pragma once
#include "core/Vfs/httpd/HttpdModule.h"

#include <cstdint>

namespace Core {

// Sends an HTTP/1.1 body of unknown length in the chunked transfer coding. An HTTP/1.0
// client cannot read that coding: its body goes as it is and the connection closes behind it.
class HttpdChunkedEncodingModule : public HttpdModule {
public:
    static constexpr std::int32_t kPriority = 90;

    void process(Httpd& server, Httpd::Request& request) override;
    const char* name() const override { return "ChunkedEncoding"; }
};

} // namespace Core
