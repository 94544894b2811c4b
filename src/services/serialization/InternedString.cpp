#include "services/serialization/InternedString.h"

#include "core/Report.h"
#include "core/StringDatabase.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/ErrorCodes.h"

#include <climits>
#include <string>

namespace Serialization {

const char* readInternedString(BinaryInArchive& archive)
{
    Core::StringDatabase& strings = *Core::StringDatabase::instance();
    const auto count = archive.loadScalar<std::uint32_t>();
    if (archive.failed()) {
        return strings.intern("");
    }
    if (archive.mode() == ReadMode::Checked && count == UINT32_MAX) {
        archive.refuse(LoadError::StringLengthWraps, kSerializationErrorCode, "Serialization::readInternedString",
                       "text length out of range");
        return strings.intern("");
    }
    // Checked before the buffer is made: a damaged count must not ask for gigabytes, nor wrap
    // the room for the terminator. Game data reports what reading it would have met.
    const std::uint64_t left = archive.remaining();
    if (count > left || count > INT_MAX) {
        if (archive.mode() == ReadMode::Fatal) {
            CORE_ERROR(kSerializationErrorCode, "Serialization::BinaryInArchive::loadBinary",
                       "loadBinary failed. unexpected filesize(is: %lld expected%lld)", static_cast<long long>(left),
                       static_cast<long long>(count));
        }
        archive.refuse(LoadError::CountTooLarge, kSerializationErrorCode, "Serialization::readInternedString",
                       "text longer than the data left");
        return strings.intern("");
    }
    std::string text(count, '\0');
    archive.loadBinary(text.data(), static_cast<int>(count));
    return strings.intern(text.c_str());
}

} // namespace Serialization
