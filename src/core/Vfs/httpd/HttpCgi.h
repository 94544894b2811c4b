#pragma once
#include "core/ReferencedObject.h"
#include "core/Vfs/httpd/Httpd.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Core {

// The query parameters of a request, for pages generated while the server reads their body:
// the query split at "&" into pieces and each piece at "=" into name and value, in query
// order. Nothing is decoded (no percent escapes, no "+" for blanks).
class HttpCgi : public ReferencedObject {
public:
    explicit HttpCgi(Httpd::Request* request, std::string_view query);

    // A new object (count 1) for the request the calling thread is serving, or null.
    static HttpCgi* forCurrentRequest();

    // The value of the first pair with exactly that name, or null.
    const char* getParam(const char* name) const;

    Httpd::Request* request() const { return m_request; }
    const std::vector<std::pair<const char*, const char*>>& params() const { return m_params; }

private:
    Httpd::Request* m_request;
    std::string m_query;
    // Name and value point into the copy of the query.
    std::vector<std::pair<const char*, const char*>> m_params;
};

} // namespace Core
