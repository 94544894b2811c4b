#pragma once
#include "core/Vfs/httpd/HttpdModule.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Core {

class FsProvider;

// Answers GET on a directory with an HTML listing: its directories, then its files with size,
// time, provider and the providers of the older versions each file shadows. Links carry the
// names percent-encoded, the texts show them escaped. A directory with a disk folder behind
// it that lies outside the working folder (every link resolved) is refused (403).
class HttpdDirectoryModule : public HttpdModule {
public:
    static constexpr std::int32_t kPriority = 1000;

    void process(Httpd& server, Httpd::Request& request) override;
    const char* name() const override { return "Directory"; }

    // What a listing says of a provider: its kind, the name up to the first blank (a disk
    // folder's name goes on with the folder's path, which a page never shows), or "none".
    static std::string providerLabel(const FsProvider* provider);
};

} // namespace Core
