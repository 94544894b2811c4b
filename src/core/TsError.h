#pragma once
#include "platform/kit/Error.h"

namespace Core {

// The kit's error handler: turns the kit's errors, warnings, asserts and reports into reports
// of the system's sink. Errors end the process.
class TsError : public kit::Error {
public:
    int message(int kind, std::uint32_t id, const char* description, const char* file, int line) override;
};

} // namespace Core
