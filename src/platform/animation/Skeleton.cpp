/*
 * Builds a skeleton bone by bone or loads it from an archive, and looks bones up by name. Both
 * ways in enforce that a parent comes before its bone, with -1 for a root; Pose depends on this to
 * update bones in a single pass. A failed load leaves no bones and no float slots.
 */
#include "platform/animation/Skeleton.h"

#include "core/Report.h"
#include "platform/animation/ArchiveChecks.h"
#include "services/serialization/TypeInfo.h"

namespace anim {

namespace {

constexpr const char* kLoadFunction = "anim::Skeleton::load";

} // namespace

int Skeleton::addBone(std::string name, int parent, const QsTransform& reference)
{
    const int index = boneCount();
    if (parent < -1 || parent >= index) {
        CORE_ERROR(kKitErrorCode, "anim::Skeleton::addBone", "the parent of bone %d must come before it", index);
        return -1;
    }
    m_bones.push_back({std::move(name), parent, reference});
    return index;
}

int Skeleton::findBone(const std::string& name) const
{
    // Names are not required to be unique; the lowest index wins.
    for (int i = 0; i < boneCount(); ++i) {
        if (m_bones[static_cast<std::size_t>(i)].name == name) {
            return i;
        }
    }
    return -1;
}

void Skeleton::load(Serialization::BinaryInArchive& in)
{
    // Whatever the skeleton held before is dropped first, so loading replaces and never appends.
    std::vector<Bone>().swap(m_bones);
    std::vector<FloatSlot>().swap(m_floatSlots);
    Serialization::FieldReader reader(in);

    in.loadScalar<std::uint8_t>();
    const std::uint32_t bones =
        readCheckedCount(in, Bone::kMinimumBytes, kLoadFunction, "bone count larger than the data left");
    m_bones.resize(bones);
    for (std::uint32_t i = 0; i < bones && !in.failed(); ++i) {
        Bone& bone = m_bones[i];
        reader.field(bone);
        // Bone 3 may name -1, 0, 1 or 2 as its parent.
        if (!in.failed() && (bone.parent < -1 || bone.parent >= static_cast<std::int32_t>(i))) {
            refuseMalformed(in, kLoadFunction, "bone parent does not come before its bone");
        }
    }
    if (in.failed()) {
        m_bones.clear();
        return;
    }

    in.loadScalar<std::uint8_t>();
    const std::uint32_t slots =
        readCheckedCount(in, FloatSlot::kMinimumBytes, kLoadFunction, "float slot count larger than the data left");
    m_floatSlots.resize(slots);
    for (std::uint32_t i = 0; i < slots && !in.failed(); ++i) {
        reader.field(m_floatSlots[i]);
    }
    if (in.failed()) {
        // The bones loaded well, but a skeleton without its float slots is not kept.
        m_bones.clear();
        m_floatSlots.clear();
    }
}

} // namespace anim
