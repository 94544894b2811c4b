#pragma once
// Skeleton and clip files in memory, a rigged render mesh and an asset with a motion graph for
// the skeleton components and the shared players, on the recording device.
#include "components/Asset/Asset.h"
#include "components/Container.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "core/Hash.h"
#include "core/RefPtr.h"
#include "core/StringDatabase.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/HavokFileManager.h"
#include "platform/animation/Binding.h"
#include "platform/animation/Clip.h"
#include "platform/animation/Container.h"
#include "platform/animation/KitFile.h"
#include "platform/animation/Quaternion.h"
#include "platform/animation/Skeleton.h"
#include "platform/kit/Rand15.h"
#include "render/Mesh.h"
#include "render/ResourceFixture.h"
#include "render/Skinner.h"
#include "render/Unit.h"
#include "render/VertexBuffer.h"
#include "render/VertexBuffer_Dx9.h"
#include "services/serialization/TypeLibrary.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace AnimationTest {

inline constexpr float kPi = std::numbers::pi_v<float>;

// Gives the numbers it is told, then 0.
class ScriptedRand : public kit::Rand15 {
public:
    int next() override
    {
        if (numbers.empty()) {
            return 0;
        }
        const int value = numbers.front();
        numbers.pop_front();
        return value;
    }
    std::deque<int> numbers;
};

inline anim::QsTransform turnAboutY(float degrees, anim::Vector4 translation = {})
{
    anim::QsTransform t;
    t.translation = translation;
    t.rotation = anim::Quaternion::fromAxisAngle({0, 1, 0, 0}, degrees * kPi / 180.0f);
    return t;
}

// Bone 1's turn about y (degrees) at the time of a clip turning it from 0 to the angle over the
// seconds, as the kit interpolates it.
inline float clipDegrees(float seconds, float degrees, float time)
{
    const std::vector<anim::QsTransform> keys{turnAboutY(0), turnAboutY(degrees)};
    const anim::Clip clip(seconds, 1, 0, 2, keys, {});
    anim::QsTransform sampled;
    clip.sample(time, std::span<anim::QsTransform>(&sampled, 1), {});
    const anim::Vector4 x = sampled.rotation.rotate({1, 0, 0, 0});
    return std::atan2(-x.z, x.x) * 180.0f / kPi;
}

// The turn about y (degrees) of a row-vector matrix: where it takes the x axis.
inline float degreesAboutY(const kit::Matrix4& m) { return std::atan2(-m[2], m[0]) * 180.0f / kPi; }

class AnimationFixture : public RenderTest::ResourceFixture {
protected:
    static constexpr const char* kTurn = "/anims/turn.anim"; // 2 s, bone1 0° → 90° about y
    static constexpr const char* kLong = "/anims/long.anim"; // 40 s, bone1 0° → 40°
    static constexpr const char* kOther = "/anims/other.anim"; // 4 s, bone1 held at 30°

    void SetUp() override
    {
        ResourceFixture::SetUp();
        library.emplace(Core::makeRef<Serialization::TypeLibrary>().get());
        anim::KitFile::registerTypes();
        havok.emplace(Core::makeRef<Core::HavokFileManager>(nullptr).get());
        generic.emplace(Core::makeRef<Core::GenericManager>().get());
        skinner = device->create<Render::Skinner>();
        container = Core::makeRef<Components::Container>();
    }
    void TearDown() override
    {
        container->clear();
        container.reset();
        asset.reset();
        m_geometry.reset();
        skinner.reset();
        generic.reset();
        havok.reset();
        library.reset();
        ResourceFixture::TearDown();
    }

    static const char* intern(const char* text) { return Core::StringDatabase::instance()->intern(text); }

    // A file in the tree's root holding the container; its path hash.
    std::uint32_t addKitFile(const std::string& name, const anim::Container& file)
    {
        const Core::ReferencedObject* objects[] = {&file};
        const std::vector<std::uint8_t> bytes = anim::KitFile::write(objects);
        return addFile(name, std::vector<char>(bytes.begin(), bytes.end()));
    }

    // The rig "root", "bone1" one unit above it, and "ghost", which no node of the mesh names.
    std::uint32_t addSkeletonFile()
    {
        auto skeleton = Core::makeRef<anim::Skeleton>();
        skeleton->addBone("root", -1, {});
        skeleton->addBone("bone1", 0, turnAboutY(0, {0, 1, 0, 0}));
        skeleton->addBone("ghost", 0, turnAboutY(0, {0, 0, 5, 0}));
        auto file = Core::makeRef<anim::Container>();
        file->addSkeleton(skeleton);
        return addKitFile("rig.skel", *file);
    }

    // A clip of bone 1 from the first angle to the second over the seconds.
    std::uint32_t addClipFile(const char* path, float seconds, float from, float to)
    {
        const std::vector<anim::QsTransform> keys{turnAboutY(from, {0, 1, 0, 0}), turnAboutY(to, {0, 1, 0, 0})};
        auto clip = Core::makeRef<anim::Clip>(seconds, 1, 0, 2, keys, std::vector<float>{});
        auto binding = Core::makeRef<anim::Binding>(clip, std::vector<std::int32_t>{1}, std::vector<std::int32_t>{});
        auto file = Core::makeRef<anim::Container>();
        file->addClip(clip);
        file->addBinding(binding);
        // The files sit in the root under their base names; the motion graph names them by the
        // path hash of the root's file.
        const std::string name = std::string(path).substr(std::string(path).rfind('/') + 1);
        return addKitFile(name, *file);
    }

    // The files of the rig and of the three clips.
    void addFiles()
    {
        skeletonId = addSkeletonFile();
        turnId = addClipFile(kTurn, 2.0f, 0.0f, 90.0f);
        longId = addClipFile(kLong, 40.0f, 0.0f, 40.0f);
        otherId = addClipFile(kOther, 4.0f, 30.0f, 30.0f);
    }

    // A motion graph: "idle" plays the turn, "walk" the long clip, "pick" one of turn and other,
    // "still" nothing; "idle" first.
    Components::Asset& makeAsset()
    {
        asset = Core::makeRef<Components::Asset>();
        Components::MotionGraph graph;
        graph.start = intern("idle");
        graph.skeletons = {skeletonId};
        const auto node = [&](const char* name, std::vector<std::uint32_t> animations) {
            Components::MotionNode made;
            made.name = intern(name);
            for (std::uint32_t animation : animations) {
                made.animations.push_back({animation, 1.0f});
            }
            return made;
        };
        graph.nodes = {node("idle", {turnId}), node("walk", {longId}), node("pick", {turnId, otherId}),
                       node("still", {})};
        asset->motionGraphs = {graph};
        return *asset;
    }

    // A loaded readable buffer of 64-byte skinned vertices: each at (x, 0, 0) bound wholly to
    // the bone of its index.
    Core::RefPtr<Render::VertexBuffer> skinnedSource(const std::vector<std::pair<float, float>>& vertices)
    {
        auto buffer = device->createVertexBuffer("source", {0x0003, 0x0003, 0x0003, 0x0003},
                                                 static_cast<std::uint32_t>(vertices.size()), 2);
        EXPECT_TRUE(loadEnded(*buffer));
        std::vector<char> bytes(vertices.size() * 64, 0);
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            char* at = bytes.data() + i * 64;
            const float position[3] = {vertices[i].first, 0, 0};
            const float normal[3] = {0, 1, 0};
            const float weights[2] = {1, 0};
            const std::uint8_t indices[4] = {static_cast<std::uint8_t>(vertices[i].second), 0, 0, 0};
            std::memcpy(at, position, 12);
            std::memcpy(at + 12, normal, 12);
            std::memcpy(at + 44, weights, 8);
            std::memcpy(at + 60, indices, 4);
        }
        std::memcpy(buffer->lock(0, 0, 0), bytes.data(), bytes.size());
        buffer->unlock();
        return buffer;
    }

    // A render mesh of the nodes "root", "bone1" and "extra" (at z 9) with one unit drawing a
    // skinned geometry whose bones are "root", "bone1" and "nobody"; on a new object.
    Core::RefPtr<Components::RenderMeshComponent> makeRenderable(Components::Object*& object, std::uint32_t id)
    {
        object = container->create(id);
        auto renderable = Core::makeRef<Components::RenderMeshComponent>();
        const std::vector<kit::Matrix4> nodes = {kit::identity4(), kit::identity4(),
                                                 {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 9, 1}};
        const std::vector<const char*> names = {intern("root"), intern("bone1"), intern("extra")};
        renderable->setNodes(nodes, names);
        auto unit = device->create<Render::Unit>();
        unit->setMesh(geometry().get());
        const std::uint32_t entry = renderable->addUnit(0b10, 0, unit.get(), "g_World");
        const std::vector<kit::Matrix4> inverseBind(3, kit::identity4());
        const std::vector<const char*> bones = {intern("root"), intern("bone1"), intern("nobody")};
        renderable->addSkin(entry, inverseBind, bones, "g_Skeleton");
        object->addInterface(renderable.get());
        return renderable;
    }

    // One skinned geometry for every renderable, ready: a vertex at x 1 on bone 1 and one at
    // x 2 on the bone no skeleton has.
    const Core::RefPtr<Render::Mesh>& geometry()
    {
        if (!m_geometry) {
            m_geometry = device->create<Render::Mesh>();
            m_geometry->setStreamCount(1);
            m_geometry->setStream(0, skinnedSource({{1.0f, 1.0f}, {2.0f, 2.0f}}).get());
            m_geometry->setPartCount(1);
            m_geometry->setPart(0, 0, 2, 0, 0);
            EXPECT_TRUE(tickUntil([&] { return m_geometry->isReady(); }));
        }
        return m_geometry;
    }

    // The skinned positions of a slice's buffer (the skinner's half floats).
    std::vector<std::array<float, 3>> skinnedPositions(Render::VertexBuffer& target, std::size_t count)
    {
        auto* d3d = static_cast<Render::VertexBuffer_Dx9&>(target).d3dBuffer();
        void* bytes = nullptr;
        EXPECT_EQ(d3d->Lock(0, 0, &bytes, D3DLOCK_READONLY), S_OK);
        std::vector<std::array<float, 3>> out(count);
        for (std::size_t i = 0; i < count && bytes != nullptr; ++i) {
            for (std::size_t k = 0; k < 3; ++k) {
                std::uint16_t half;
                std::memcpy(&half, static_cast<const char*>(bytes) + i * 16 + k * 2, 2);
                out[i][k] = fromHalf(half);
            }
        }
        d3d->Unlock();
        return out;
    }

    static float fromHalf(std::uint16_t half)
    {
        const int exponent = (half >> 10) & 0x1F;
        const int mantissa = half & 0x3FF;
        const float value = exponent == 0 ? std::ldexp(static_cast<float>(mantissa), -24)
                                          : std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
        return (half & 0x8000) != 0 ? -value : value;
    }

    // Runs frames until the rig and every clip are loaded.
    bool filesLoaded()
    {
        // Held, so that the loads last; asked for here too, should nothing else need a file.
        std::vector<Core::RefPtr<Core::ResourceBase>> files;
        for (std::uint32_t id : {skeletonId, turnId, longId, otherId}) {
            files.push_back(Core::HavokFileManager::instance()->getResource(id));
            if (files.back()) {
                files.back()->requestLoad();
            }
        }
        return tickUntil([&] {
            for (std::uint32_t id : {skeletonId, turnId, longId, otherId}) {
                const auto resource = Core::HavokFileManager::instance()->getResource(id);
                if (!resource || !resource->isLoaded()) {
                    return false;
                }
            }
            return true;
        });
    }

    std::optional<TestSupport::ReplacedInstance<Serialization::TypeLibrary>> library;
    std::optional<TestSupport::ReplacedInstance<Core::HavokFileManager>> havok;
    std::optional<TestSupport::ReplacedInstance<Core::GenericManager>> generic;
    Core::RefPtr<Render::Skinner> skinner;
    Core::RefPtr<Components::Container> container;
    Core::RefPtr<Components::Asset> asset;
    std::uint32_t skeletonId = 0;
    std::uint32_t turnId = 0;
    std::uint32_t longId = 0;
    std::uint32_t otherId = 0;

private:
    Core::RefPtr<Render::Mesh> m_geometry;
};

} // namespace AnimationTest
