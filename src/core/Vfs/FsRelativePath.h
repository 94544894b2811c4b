#pragma once
#include <string_view>

namespace Core {

// Checks a path below a provider's folder that may come from outside (a route or save name
// the player typed) before it reaches the disk: it must stay inside the folder.
class FsRelativePath {
public:
    enum class Check { Ok, Empty, Absolute, ParentStep, NulByte };

    static Check check(std::string_view path);
    static const char* describe(Check result);
};

} // namespace Core
