// Request heads come from any local client of the web server: received in pieces into a fixed
// buffer, rewritten in place and split into method, path, query, headers and body; the path is
// percent-decoded; the query is split again into parameters for generated pages; what follows
// the body starts the next request of the connection.
#include "core/RefPtr.h"
#include "core/Vfs/httpd/HttpCgi.h"
#include "core/Vfs/httpd/HttpdRequest.h"
#include "core/Vfs/httpd/HttpdUrl.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

// A parsed text lies inside the head and holds no line end.
void checkText(const Core::Httpd::Request& request, std::string_view text)
{
    const std::string_view head = request.headText();
    check(text.data() >= head.data() && text.data() + text.size() <= head.data() + Core::Httpd::Request::kHeadBufferSize);
    check(text.find('\n') == std::string_view::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    // The first byte chooses the size of the receives.
    const std::size_t piece = 1 + data[0] % 64 * (data[0] >= 128 ? 128 : 1);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    auto request = Core::makeRef<Core::Httpd::Request>();
    Core::Httpd::Request::HeadState state = Core::Httpd::Request::HeadState::Incomplete;
    for (std::size_t at = 0; at < bytes.size() && state == Core::Httpd::Request::HeadState::Incomplete;
         at += piece) {
        const std::span<char> space = request->freeHeadSpace();
        if (space.empty()) {
            // The server answers a full buffer without a head 431 and closes it.
            request->refuseOversizedHead();
            check(request->headRefused() && request->status() == 431);
            check(request->version() == 0 || request->version() == 1);
            check(request->method().empty() && request->path().empty() && request->headerText().empty());
            return 0;
        }
        const std::size_t count = std::min({piece, bytes.size() - at, space.size()});
        std::memcpy(space.data(), bytes.data() + at, count);
        state = request->addReceived(count);
        check(request->receivedCount() <= Core::Httpd::Request::kMaxHeadBytes);
    }
    // The heads of one connection, one after the other, as long as the bytes hold complete ones.
    for (int head = 0; head < 16 && state == Core::Httpd::Request::HeadState::Complete; ++head) {
        if (request->parseHead() != Core::Httpd::Request::ParseResult::Parsed) {
            return 0;
        }
        check(request->version() == 0 || request->version() == 1);
        checkText(*request, request->method());
        checkText(*request, request->path());
        checkText(*request, request->query());
        check(request->headerText().find("\n\n") == std::string_view::npos);
        check(request->body().data() + request->body().size() <=
              request->headText().data() + request->receivedCount());
        check(request->method().find(' ') == std::string_view::npos);
        if (request->pathCheck() == Core::HttpdUrl::PathCheck::Ok) {
            // A path that passed holds no "." or ".." step, and comes back whole through the
            // link a listing would make of its steps.
            const std::string path(request->path());
            std::string link;
            for (std::size_t start = 0; start <= path.size();) {
                const std::size_t end = std::min(path.find('/', start), path.size());
                const std::string step = path.substr(start, end - start);
                check(step != "." && step != "..");
                link += Core::HttpdUrl::encode(step);
                if (end < path.size()) {
                    link += '/';
                }
                start = end + 1;
            }
            std::vector<char> text(link.begin(), link.end());
            text.push_back('\0');
            check(Core::HttpdUrl::decodePath(text.data()) == Core::HttpdUrl::PathCheck::Ok);
            check(path == text.data());
        }

        auto cgi = Core::makeRef<Core::HttpCgi>(request.get(), request->query());
        for (const auto& [name, value] : cgi->params()) {
            check(std::strchr(name, '&') == nullptr && std::strchr(value, '&') == nullptr);
            check(std::strchr(name, '=') == nullptr);
            check(cgi->getParam(name) != nullptr);
        }
        const std::size_t before = request->receivedCount();
        state = request->resetForNextRequest(0);
        check(request->receivedCount() < before && request->path().empty());
    }
    return 0;
}
