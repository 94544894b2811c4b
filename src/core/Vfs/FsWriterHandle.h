/*
 * Declares the stream interface that file writers implement: writing, flushing, positioning and a
 * state to ask for.
 */
#pragma once
#include "core/ReferencedObject.h"

#include <cstdint>

namespace Core {

// A counted write stream onto a file.
class FsWriterHandle : public ReferencedObject {
public:
    enum Whence : int { SeekStart = 0, SeekCurrent = 1, SeekEnd = 2 };
    // Success is 0, so a Result tested as a condition is true on failure.
    enum Result : int { Success = 0, Failure = 1 };

    virtual bool isOk() const = 0;
    // Bytes written.
    virtual std::int32_t write(const void* buffer, std::int32_t count) = 0;
    virtual void flush() = 0;
    virtual bool seekTellSupported() const = 0;
    // A 32-bit offset ends at 2147483647; larger files need seek64 and tell64.
    virtual Result seek(std::int32_t offset, int whence) = 0;
    virtual std::int32_t tell() const = 0;
    virtual Result seek64(std::int64_t offset, int whence) = 0;
    virtual std::int64_t tell64() const = 0;
};

} // namespace Core
