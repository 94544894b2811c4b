#include "core/Vfs/httpd/HttpCgi.h"

#include "core/Vfs/httpd/HttpdRequest.h"

#include <cstring>

namespace Core {

HttpCgi::HttpCgi(Httpd::Request* request, std::string_view query) : m_request(request), m_query(query)
{
    static constexpr char kEmpty[] = "";
    char* const text = m_query.data();
    const std::size_t size = m_query.size();
    std::size_t start = 0;
    // Every piece starts behind a separator (the first at the start): a trailing "&" gives
    // no piece after it and an empty query none at all.
    while (start < size) {
        std::size_t end = start;
        while (end < size && text[end] != '&') {
            ++end;
        }
        text[end] = '\0';
        char* const piece = text + start;
        char* const firstEquals = std::strchr(piece, '=');
        const char* value = kEmpty;
        if (firstEquals != nullptr) {
            *firstEquals = '\0';
            char* const valueText = firstEquals + 1;
            // The value counts only when the piece has exactly two parts.
            if (std::strchr(valueText, '=') == nullptr) {
                value = valueText;
            }
        }
        m_params.emplace_back(piece, value);
        start = end + 1;
    }
}

HttpCgi* HttpCgi::forCurrentRequest()
{
    Httpd::Request* request = Httpd::currentRequest();
    if (request == nullptr) {
        return nullptr;
    }
    return new HttpCgi(request, request->query());
}

const char* HttpCgi::getParam(const char* name) const
{
    for (const auto& [paramName, value] : m_params) {
        if (std::strcmp(paramName, name) == 0) {
            return value;
        }
    }
    return nullptr;
}

} // namespace Core
