/*
 * Ties a clip's tracks to bones and float slots and checks the tie in two stages. The constructor
 * and load compare the list lengths with the clip's track counts, while fitsSkeleton tests the
 * indices against the skeleton that is to be played. load reads the clip before the lists, because
 * their expected lengths come from it.
 */
#include "platform/animation/Binding.h"

#include "core/Report.h"
#include "platform/animation/ArchiveChecks.h"
#include "platform/animation/Skeleton.h"
#include "services/serialization/TypeInfo.h"

namespace anim {

namespace {

constexpr const char* kLoadFunction = "anim::Binding::load";

// With a count of 3, the indices -1 to 2 pass and 3 fails; an empty list passes.
bool indicesBelow(const std::vector<std::int32_t>& indices, int count)
{
    for (const std::int32_t index : indices) {
        if (index < -1 || index >= count) {
            return false;
        }
    }
    return true;
}

} // namespace

Binding::Binding(Core::RefPtr<Clip> clip, std::vector<std::int32_t> trackToBone, std::vector<std::int32_t> floatTrackToSlot)
    : m_clip(std::move(clip)), m_trackToBone(std::move(trackToBone)), m_floatTrackToSlot(std::move(floatTrackToSlot))
{
    // The null test has to come first, since the size tests read the clip.
    if (!m_clip || m_trackToBone.size() != static_cast<std::size_t>(m_clip->transformTrackCount()) ||
        m_floatTrackToSlot.size() != static_cast<std::size_t>(m_clip->floatTrackCount())) {
        CORE_ERROR(kKitErrorCode, "anim::Binding::Binding", "%s", "the binding does not match its clip's tracks");
    }
}

bool Binding::fitsSkeleton(const Skeleton& skeleton) const
{
    return indicesBelow(m_trackToBone, skeleton.boneCount()) &&
           indicesBelow(m_floatTrackToSlot, skeleton.floatSlotCount());
}

void Binding::load(Serialization::BinaryInArchive& in)
{
    m_clip = nullptr;
    // Swapping with an empty vector gives up the old storage too, which clear would keep.
    std::vector<std::int32_t>().swap(m_trackToBone);
    std::vector<std::int32_t>().swap(m_floatTrackToSlot);

    in.loadScalar<std::uint8_t>();
    Serialization::TypeLibrary::instance()->loadConstruct(in, m_clip);
    if (in.failed()) {
        return;
    }
    if (!m_clip) {
        refuseMalformed(in, kLoadFunction, "binding without its clip");
        return;
    }
    const auto readIndices = [&](std::vector<std::int32_t>& indices, int expected, const char* mismatch) {
        in.loadScalar<std::uint8_t>();
        const std::uint32_t count = readCheckedCount(in, 4, kLoadFunction, "track count larger than the data left");
        if (in.failed()) {
            return;
        }
        if (count != static_cast<std::uint32_t>(expected)) {
            refuseMalformed(in, kLoadFunction, mismatch);
            return;
        }
        indices.resize(count);
        for (std::int32_t& index : indices) {
            index = in.loadScalar<std::int32_t>();
            // Only a value that was really read is judged. The upper bound stays open here, as no
            // skeleton is known during the load.
            if (!in.failed() && index < -1) {
                refuseMalformed(in, kLoadFunction, "track bound below -1");
                return;
            }
        }
    };
    readIndices(m_trackToBone, m_clip->transformTrackCount(), "bone list does not match the clip's tracks");
    if (!in.failed()) {
        readIndices(m_floatTrackToSlot, m_clip->floatTrackCount(), "slot list does not match the clip's float tracks");
    }
    if (in.failed()) {
        // Clip and lists are dropped together, so a half-read list does not stay beside a clip
        // whose track count it does not match.
        m_clip = nullptr;
        m_trackToBone.clear();
        m_floatTrackToSlot.clear();
    }
}

} // namespace anim
