#pragma once
// Small rigs and clips for the kit's tests, built in code.
#include "platform/animation/Binding.h"
#include "platform/animation/Clip.h"
#include "platform/animation/QsTransform.h"
#include "platform/animation/Skeleton.h"

#include <gtest/gtest.h>

#include <numbers>
#include <vector>

namespace KitRig {

inline constexpr float kPi = std::numbers::pi_v<float>;
inline const anim::Vector4 kYAxis{0, 1, 0, 0};

inline anim::QsTransform turnAboutY(float degrees, anim::Vector4 translation = {})
{
    anim::QsTransform t;
    t.translation = translation;
    t.rotation = anim::Quaternion::fromAxisAngle(kYAxis, degrees * kPi / 180.0f);
    return t;
}

// A root and bone 1 one unit above it, with one float slot.
inline Core::RefPtr<anim::Skeleton> twoBones()
{
    auto skeleton = Core::makeRef<anim::Skeleton>();
    skeleton->addBone("root", -1, {});
    skeleton->addBone("bone1", 0, turnAboutY(0, {0, 1, 0, 0}));
    skeleton->addFloatSlot("blink");
    return skeleton;
}

// Over the seconds, bone 1 turns from 0 to the angle about y (two keys), its float track from 0
// to 1.
inline Core::RefPtr<anim::Binding> turningBone1(float seconds, float degrees)
{
    const std::vector<anim::QsTransform> keys{turnAboutY(0, {0, 1, 0, 0}), turnAboutY(degrees, {0, 1, 0, 0})};
    auto clip = Core::makeRef<anim::Clip>(seconds, 1, 1, 2, keys, std::vector<float>{0.0f, 1.0f});
    return Core::makeRef<anim::Binding>(clip, std::vector<std::int32_t>{1}, std::vector<std::int32_t>{0});
}

// Bone 1 held at the angle and translation, its float track at the value: one key.
inline Core::RefPtr<anim::Binding> holdingBone1(float degrees, anim::Vector4 translation, float value)
{
    auto clip = Core::makeRef<anim::Clip>(1.0f, 1, 1, 1, std::vector<anim::QsTransform>{turnAboutY(degrees, translation)},
                                          std::vector<float>{value});
    return Core::makeRef<anim::Binding>(clip, std::vector<std::int32_t>{1}, std::vector<std::int32_t>{0});
}

// The turn about y (degrees) that takes the x axis where the rotation takes it.
inline float degreesAboutY(const anim::Quaternion& rotation)
{
    const anim::Vector4 x = rotation.rotate({1, 0, 0, 0});
    EXPECT_NEAR(x.y, 0.0f, 1e-5f) << "a turn about y keeps x in the ground plane";
    return std::atan2(-x.z, x.x) * 180.0f / kPi;
}

} // namespace KitRig
