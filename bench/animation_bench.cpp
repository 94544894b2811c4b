// Crowd animation: 200 objects drawn by one shared player of 8 slices (8 skeletons sampled and 8
// meshes skinned a frame) beside 200 objects with skeletons of their own, each sampled, written
// into its render mesh's nodes and skinned the same frame, in one run. "per_object" is the
// per-object frame's time over the shared one's.
#include "BenchReference.h"
#include "DeviceScene.h"

#include "components/Asset/Asset.h"
#include "components/Container.h"
#include "components/MmAnimation.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "components/SkeletonComponent.h"
#include "core/Hash.h"
#include "core/RefPtr.h"
#include "core/StringDatabase.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/FsMemoryProvider.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"
#include "core/Vfs/HavokFileManager.h"
#include "platform/animation/Binding.h"
#include "platform/animation/Clip.h"
#include "platform/animation/Container.h"
#include "platform/animation/KitFile.h"
#include "platform/animation/Quaternion.h"
#include "platform/animation/Skeleton.h"
#include "platform/kit/Rand15.h"
#include "platform/render/RecordingDevice.h"
#include "render/Device_Dx9.h"
#include "render/Mesh.h"
#include "render/Skinner.h"
#include "render/Unit.h"
#include "render/VertexBuffer.h"
#include "services/serialization/TypeLibrary.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace {

// The scene puts a small skeleton and clip into memory files, builds one skinned mesh, and sets up
// both ways of animating it: objects with their own skeleton and target buffer, and a shared
// player with unit copies as its instances. Its constructor then ticks the core until everything
// has loaded, or gives up after a fixed number of rounds, so ready() has to be asked before a
// frame is run. The benchmark times the per-object frame first, then the shared frame in its loop,
// and reports their ratio. Both use the same clip, mesh and skinner, so the ratio reflects the
// amount of sampling and skinning.
constexpr int kObjects = 200;
// A per-object frame skins 200 meshes against 8 here, so the ratio would be 25 if skinning were
// the only cost and equal for each mesh.
constexpr int kSlices = 8;
constexpr int kBones = 7;
constexpr int kVerticesPerBone = 24;
// At this step the one-second walk takes 30 frames.
constexpr float kStep = 1.0f / 30.0f;

// The base is built first and destroyed last, so the file tree, the queues and the string database
// are there for the whole life of the members below.
class CrowdScene : public DeviceScene {
public:
    CrowdScene() : DeviceScene("animation_bench")
    {
        // The type library has to stand before startDevice(), because the device registers with
        // it.
        Serialization::TypeLibrary::replaceInstance(Core::makeRef<Serialization::TypeLibrary>().get());
        anim::KitFile::registerTypes();
        Core::HavokFileManager::replaceInstance(Core::makeRef<Core::HavokFileManager>(nullptr).get());
        startDevice();
        skinner = device->create<Render::Skinner>();

        // These two come before the rest: they set the file ids that the graph and the shared
        // player name, and the mesh that makeRenderable() gives its units.
        writeFiles();
        makeGeometry();
        asset = Core::makeRef<Components::Asset>();
        Components::MotionGraph graph;
        // The start and the only node carry the same name, so there is no other motion to go to.
        graph.start = intern("walk");
        graph.skeletons = {m_skeletonId};
        Components::MotionNode walk;
        walk.name = intern("walk");
        walk.animations = {{m_clipId, 1.0f}};
        graph.nodes = {walk};
        asset->motionGraphs = {graph};

        container = Core::makeRef<Components::Container>();
        for (int i = 0; i < kObjects; ++i) {
            Components::Object* object = container->create(static_cast<std::uint32_t>(i + 1));
            const auto renderable = makeRenderable();
            object->addInterface(renderable.get());
            const auto skeleton = Core::makeRef<Components::SkeletonComponent>(*asset, m_random);
            object->addInterface(skeleton.get());
            // Takes no argument, so the object must already have both the render mesh and the
            // skeleton.
            skeleton->bindRenderable();
            renderables.push_back(renderable);
            skeletons.push_back(skeleton);
            // Each object needs a buffer of its own, 7 * 24 = 168 vertices, or the next object's
            // pose would overwrite it.
            targets.push_back(skinner->createTarget(device.get(), ("own_" + std::to_string(i)).c_str(),
                                                    kBones * kVerticesPerBone));
        }
        // The first object's render mesh and unit serve as the pattern, so the shared player skins
        // the same geometry as the per-object frame.
        shared = Core::makeRef<Components::MmAnimation>(device.get(), false, *renderables[0], *renderables[0]->unit(0),
                                                        m_clipId, m_skeletonId, skinner.get(), kSlices);
        for (int i = 0; i < kObjects; ++i) {
            units.push_back(device->create<Render::Unit>());
            // The shared player gets copies, so the units that the objects' render meshes use are
            // not handed to it.
            units.back()->copyFrom(*renderables[static_cast<std::size_t>(i)]->unit(0));
            shared->addInstance(*units.back(), 0, nullptr);
        }
        // Until the files and buffers have loaded, the slices are built and every skeleton plays.
        for (int tries = 0; tries < 100000 && !ready(); ++tries) {
            tick();
            // A step of 0 keeps the shared player from moving on while it loads. The container
            // takes the running time instead, so m_time advances here and ownFrame() carries on
            // from where the loading stopped.
            shared->update(0.0f);
            container->update(m_time += kStep);
        }
    }

    // Users go before what they use: the shared player before the units and render meshes it was
    // given, the objects before the asset, and the device after the things made from it. The type
    // library stays until the device is gone. The base's own device.reset() then finds nothing
    // left to release.
    ~CrowdScene()
    {
        shared.reset();
        units.clear();
        container->clear();
        container.reset();
        skeletons.clear();
        renderables.clear();
        targets.clear();
        asset.reset();
        m_geometry.reset();
        skinner.reset();
        device.reset();
        Core::HavokFileManager::replaceInstance(nullptr);
        Serialization::TypeLibrary::replaceInstance(nullptr);
    }

    // Only looks, and loads nothing itself, so tick() and the updates have to run between calls.
    // The targets are checked because ownFrame() skins into them without asking whether they are
    // loaded.
    bool ready() const
    {
        if (!shared->slicesBuilt() || !m_geometry->isReady()) {
            return false;
        }
        for (const Components::MmAnimation::Slice& slice : shared->slices()) {
            if (!slice.mesh || !slice.mesh->isReady()) {
                return false; // its skinned buffer is still loading
            }
        }
        for (const auto& skeleton : skeletons) {
            if (skeleton->control() == nullptr) {
                return false;
            }
        }
        for (const auto& target : targets) {
            if (!target->isLoaded()) {
                return false;
            }
        }
        return true;
    }

    // The shared frame: 8 slices sampled and skinned.
    void sharedFrame()
    {
        // Takes the length of the step, unlike container->update(), which takes the time reached.
        shared->update(kStep);
        shared->deliverNotices();
    }

    // The per-object frame: every skeleton sampled into its render mesh, every object skinned.
    void ownFrame()
    {
        // Has to come first: it moves the render meshes' nodes, whose matrices are read below.
        container->update(m_time += kStep);
        for (std::size_t i = 0; i < renderables.size(); ++i) {
            const Components::RenderMeshComponent& renderable = *renderables[i];
            const Components::SkinBinding& skin = renderable.skin(0);
            // m_bones has room for kBones matrices, so a skin must not have more bones than that;
            // makeRenderable() gives each exactly that many.
            for (std::size_t b = 0; b < skin.boneNodes.size(); ++b) {
                // boneNodes[b] names the node that bone b follows. The inverse bind matrices are
                // identities here, so the product equals the node's matrix, yet the multiplication
                // is done and timed as for any other mesh.
                m_bones[b] = kit::multiply4(skin.inverseBindMatrices[b],
                                            renderable.nodeMatrix(static_cast<std::uint32_t>(skin.boneNodes[b])));
            }
            // Shows the matrices to the skinner as one run of floats, 7 * 16 = 112 for these
            // skins. This relies on a matrix being 16 floats with no gap before the next.
            const std::span<const float> floats(m_bones.front().data(), skin.boneNodes.size() * 16);
            skinner->skin(m_geometry->stream(0), targets[i].get(), floats);
        }
    }

    Core::RefPtr<Render::Skinner> skinner;
    Core::RefPtr<Components::Asset> asset;
    Core::RefPtr<Components::Container> container;
    // This list, the skeletons, the targets and the units are filled in object order, so index i
    // means the same object in each.
    std::vector<Core::RefPtr<Components::RenderMeshComponent>> renderables;
    std::vector<Core::RefPtr<Components::SkeletonComponent>> skeletons;
    std::vector<Core::RefPtr<Render::VertexBuffer>> targets;
    std::vector<Core::RefPtr<Render::Unit>> units;
    Core::RefPtr<Components::MmAnimation> shared;

private:
    // The graph and the node lists keep bare pointers, so the text must outlast the temporary
    // string it was made from; the string database holds it.
    static const char* intern(const char* text) { return Core::StringDatabase::instance()->intern(text); }

    // Returns the hash by which the graph and the shared player name the file, read once the node
    // has its place in the tree.
    std::uint32_t addFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        auto buffer = Core::makeRef<Core::ArrayBuffer<char>>(std::vector<char>(bytes.begin(), bytes.end()));
        const Core::FsNode::Link node =
            Core::FsMemoryProvider::createNode(buffer.get(), tree().memoryProvider(), name.c_str());
        tree().suspendNotifications();
        Core::FsNode::insertInto(node.get(), Core::FsNode::kInsertBehind, tree().root());
        tree().resumeNotifications();
        return node->pathHash();
    }

    // Bone 0 stands at (0, 0.9, 0) and each other bone at (0.1, 0.2, 0). The turn is about the x
    // axis, converted to radians: 20 degrees are about 0.349.
    static anim::QsTransform bonePose(int bone, float degrees)
    {
        anim::QsTransform pose;
        pose.translation = {bone == 0 ? 0.0f : 0.1f, bone == 0 ? 0.9f : 0.2f, 0.0f, 0.0f};
        pose.rotation = anim::Quaternion::fromAxisAngle({1, 0, 0, 0}, degrees * std::numbers::pi_v<float> / 180.0f);
        return pose;
    }

    // A chain of seven bones and a second-long walk swinging each of them, nine keys.
    void writeFiles()
    {
        auto skeleton = Core::makeRef<anim::Skeleton>();
        for (int b = 0; b < kBones; ++b) {
            // Bone b has b - 1 as its parent, so bone 0 gets -1, and a parent is added before its
            // child.
            skeleton->addBone("bone" + std::to_string(b), b - 1, bonePose(b, 0));
        }
        auto skeletonFile = Core::makeRef<anim::Container>();
        skeletonFile->addSkeleton(skeleton);
        const Core::ReferencedObject* skeletonObjects[] = {skeletonFile.get()};
        m_skeletonId = addFile("crowd.skel", anim::KitFile::write(skeletonObjects));

        constexpr int kKeys = 9;
        std::vector<anim::QsTransform> keys;
        std::vector<std::int32_t> trackToBone;
        for (int k = 0; k < kKeys; ++k) {
            for (int b = 0; b < kBones; ++b) {
                // Poses lie key by key, so bone b of key k is at k * 7 + b, 63 in all. The sine
                // makes one full turn over the keys: 0 degrees at key 0, 20 at key 2, -20 at key 6
                // and back to 0 at key 8, so the walk repeats without a jump.
                keys.push_back(bonePose(b, 20.0f * std::sin(2.0f * std::numbers::pi_v<float> * k / (kKeys - 1))));
            }
        }
        for (int b = 0; b < kBones; ++b) {
            // Track b drives bone b, matching the order in which the poses were pushed.
            trackToBone.push_back(b);
        }
        auto clip = Core::makeRef<anim::Clip>(1.0f, kBones, 0, kKeys, keys, std::vector<float>{});
        auto clipFile = Core::makeRef<anim::Container>();
        clipFile->addClip(clip);
        clipFile->addBinding(Core::makeRef<anim::Binding>(clip, trackToBone, std::vector<std::int32_t>{}));
        const Core::ReferencedObject* clipObjects[] = {clipFile.get()};
        m_clipId = addFile("crowd_walk.anim", anim::KitFile::write(clipObjects));
    }

    // 24 vertices on each bone, in the skinner's 64-byte form.
    void makeGeometry()
    {
        const std::uint32_t count = kBones * kVerticesPerBone;
        const auto buffer = device->createVertexBuffer("crowd", {0x0003, 0x0003, 0x0003, 0x0003}, count, 2);
        // The buffer loads while the core ticks, and it has to be loaded before it is locked and
        // filled below.
        for (int tries = 0; tries < 100000 && !buffer->isLoaded(); ++tries) {
            tick();
        }
        // 168 * 64 = 10,752 bytes, zeroed because the loop writes only the position at 0, the
        // normal at 12, the weights at 44 and one bone index at 60.
        std::vector<char> bytes(std::size_t{count} * 64, 0);
        for (std::uint32_t v = 0; v < count; ++v) {
            char* at = bytes.data() + std::size_t{v} * 64;
            const float position[3] = {static_cast<float>(v % 3) * 0.1f, static_cast<float>(v % 5) * 0.1f, 0.05f};
            const float normal[3] = {0, 1, 0};
            // The full weight is on the first bone; the second counts for nothing, so its index
            // can stay 0.
            const float weights[2] = {1, 0};
            std::memcpy(at, position, 12);
            std::memcpy(at + 12, normal, 12);
            std::memcpy(at + 44, weights, 8);
            // Vertices 0 to 23 follow bone 0, 24 to 47 bone 1, and the last, 167, bone 6.
            at[60] = static_cast<char>(v / kVerticesPerBone);
        }
        if (void* locked = buffer->lock(0, 0, 0)) {
            std::memcpy(locked, bytes.data(), bytes.size());
            buffer->unlock();
        }
        m_geometry = device->create<Render::Mesh>();
        // The counts are set before the stream and the part that fill those places.
        m_geometry->setStreamCount(1);
        m_geometry->setStream(0, buffer.get());
        m_geometry->setPartCount(1);
        m_geometry->setPart(0, 0, count, 0, 0);
    }

    // A node per bone and a skinned unit whose bones follow them.
    Core::RefPtr<Components::RenderMeshComponent> makeRenderable()
    {
        auto renderable = Core::makeRef<Components::RenderMeshComponent>();
        std::vector<kit::Matrix4> nodes(kBones, kit::identity4());
        std::vector<const char*> names;
        for (int b = 0; b < kBones; ++b) {
            // Must be the names writeFiles() gives the skeleton's bones. The same list serves for
            // the nodes and for the skin, which ties bone b to node b.
            names.push_back(intern(("bone" + std::to_string(b)).c_str()));
        }
        renderable->setNodes(nodes, names);
        auto unit = device->create<Render::Unit>();
        unit->setMesh(m_geometry.get());
        // The entry returned here tells addSkin() which unit the skin belongs to.
        const std::uint32_t entry = renderable->addUnit(0, 0, unit.get(), "g_World");
        const std::vector<kit::Matrix4> inverseBind(kBones, kit::identity4());
        renderable->addSkin(entry, inverseBind, names, "g_Skeleton");
        return renderable;
    }

    Core::RefPtr<Render::Mesh> m_geometry;
    std::uint32_t m_skeletonId = 0;
    std::uint32_t m_clipId = 0;
    kit::Rand15 m_random;
    float m_time = 0.0f;
    // Holds one object's matrices at a time and is written over for the next, so the skinner must
    // be done with them when skin() returns.
    std::array<kit::Matrix4, kBones> m_bones{};
};

void BM_CrowdFrame(benchmark::State& state)
{
    CrowdScene scene;
    // The constructor doesn't report a wait that ran out, so it is asked for here, before anything
    // is timed.
    if (!scene.ready()) {
        state.SkipWithError("the crowd did not load");
        return;
    }
    // Runs on the same scene before the loop, with one untimed call first.
    const double own = BenchReference::referenceSeconds([&] { scene.ownFrame(); });
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        scene.sharedFrame();
        spent += std::chrono::steady_clock::now() - start;
    }
    // 500 microseconds per object-by-object frame against 40 for a shared one shows 12.5; above 1
    // the shared player is the quicker.
    state.counters["per_object"] = own / BenchReference::secondsPerIteration(state, spent);
}
BENCHMARK(BM_CrowdFrame)->Unit(benchmark::kMicrosecond);

} // namespace
