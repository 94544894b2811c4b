#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <cstdint>
#include <string_view>

namespace Core {

// A description or policy text that the archive builder waits for while it loads.
class FukText : public ReferencedObject {
public:
    enum class State { Loading, Loaded, Failed };

    virtual State state() const = 0;
    // The bytes, once loaded.
    virtual std::string_view text() const = 0;
};

// Where the archive builder gets its texts: a request by path hash starts the load.
class FukTextSource {
public:
    virtual ~FukTextSource() = default;
    // None when the tree has no file of the hash.
    virtual RefPtr<FukText> request(std::uint32_t pathHash) = 0;
};

} // namespace Core
