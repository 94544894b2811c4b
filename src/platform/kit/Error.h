#pragma once
#include <cstdint>
#include <memory>

namespace kit {

// The kit's error handler: every error, warning, assert and report of the kit goes through it.
class Error {
public:
    enum Kind : int { Report = 0, Warning = 1, Assert = 2, ErrorKind = 3 };

    virtual ~Error() = default;
    // Returns 1 when the caller should break (an error), 0 otherwise.
    virtual int message(int kind, std::uint32_t id, const char* description, const char* file, int line) = 0;

    static Error* instance();
    // Installs the handler, destroying the previous one.
    static void replaceInstance(std::unique_ptr<Error> handler);
};

// Raises a kit message through the installed handler; without one, errors are printed and
// end the process, everything else is dropped.
int raise(int kind, std::uint32_t id, const char* description, const char* file, int line);

} // namespace kit
