/*
 * Checks shared by the loaders of animation data: a stored count is held against the bytes left
 * before a caller allocates for it, and refusals carry the kit's error code.
 */
#include "platform/animation/ArchiveChecks.h"

#include "services/serialization/Archives/Binary/BinaryInArchive.h"

namespace anim {

std::uint32_t readCheckedCount(Serialization::BinaryInArchive& in, std::uint64_t elementBytes, const char* function,
                               const char* text)
{
    const auto count = in.loadScalar<std::uint32_t>();
    if (in.failed()) {
        return 0;
    }
    // Multiplied in 64 bits, so a large count of small elements does not wrap. Five elements of 4
    // bytes need 20 bytes; with 19 left they are refused.
    if (std::uint64_t{count} * elementBytes > in.remaining()) {
        in.refuse(Serialization::LoadError::CountTooLarge, kKitErrorCode, function, text);
        return 0;
    }
    return count;
}

void refuseMalformed(Serialization::BinaryInArchive& in, const char* function, const char* text)
{
    in.refuse(Serialization::LoadError::Malformed, kKitErrorCode, function, text);
}

} // namespace anim
