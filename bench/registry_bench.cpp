// A town's registry frame, update and render submission, with 2,000 objects in the cells of the
// grid at "Details" 4, beside the same objects in the flat list of another registry (the
// reference, measured in the same run). "flat_over_grid" above 1 means the grid is faster.
#include "BenchReference.h"
#include "client/ClientConfigDoubles.h"

#include "client/UserOptions.h"
#include "client/View/Helper/RenderHelper.h"
#include "client/View/Object/LogicInterface.h"
#include "client/View/Object/Objects.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "components/VisibleComponents.h"
#include "core/Messaging/MessageCentral.h"
#include "core/StringDatabase.h"
#include "platform/kit/Matrix4.h"
#include "render/Batch.h"
#include "render/Camera.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/Unit.h"
#include "render/Visibility/State.h"
#include "render/Visibility/Grid.h"
#include "render/Visibility/List.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

constexpr int kObjects = 2000;

class PlainBatch final : public Render::Batch {
public:
    // Reports success without building anything, so no instancing work enters the measured frames.
    bool buildInstancing(std::uint32_t, Render::Device*) override { return true; }
};

class PlainUnit final : public Render::Unit {
public:
    explicit PlainUnit(Core::RefPtr<Render::StateSet> stateSet) : Unit(std::move(stateSet)) {}
};

class BenchDevice final : public ClientTest::DeviceDouble {
public:
    BenchDevice()
    {
        registerCreator(Render::Batch::kTypeName,
                        [](Render::Device*, std::uint32_t) -> Core::ReferencedObject* { return new PlainBatch(); });
        // A unit needs a state set at construction, so this creator asks the device it is handed
        // for one; that device must therefore be able to create Render::StateSet as well.
        registerCreator(Render::Unit::kTypeName, [](Render::Device* device, std::uint32_t) -> Core::ReferencedObject* {
            return new PlainUnit(device->create<Render::StateSet>());
        });
    }
};

class TownLogic final : public Client::LogicInterface {
public:
    explicit TownLogic(anim::Vector4 spot) : LogicInterface("TownLogic"), m_spot(spot) {}
    std::int32_t logicType() const override { return kBuilding; }
    // Writes the stored spot into the owner's transform. It dereferences owner(), so the logic has
    // to be attached to an object before this is called.
    void place() override
    {
        anim::Transform transform;
        transform.setTranslation(m_spot);
        owner()->setTransform(transform);
    }
    void onMessage(const Core::Message&) override {}
    // Leaves the list untouched, so the logic asks for no messages.
    void getSubscriptions(std::vector<std::uint32_t>&) override {}

private:
    anim::Vector4 m_spot;
};

// Two registries of the same town: one filing its objects in the grid, one in the flat list.
class Town {
public:
    Town()
    {
        // The local reference ends with this statement; from then on the database lives only
        // through what replaceInstance keeps.
        Core::StringDatabase::replaceInstance(Core::makeRef<Core::StringDatabase>().get());
        Core::MessageCentral::replaceInstance(Core::makeRef<Core::MessageCentral>().get());
        m_device = Core::makeRef<BenchDevice>();
        m_client.device = m_device.get();
        // Set before either init below, which reaches the options through m_client.
        m_options.current.values.townView.details = 4;
        m_client.userOptions = &m_options;
        m_helper = Core::makeRef<Client::RenderHelper>(m_device.get(), 1);
        m_grid = Core::makeRef<Client::Objects>();
        m_grid->init(&m_client, true);
        m_flat = Core::makeRef<Client::Objects>();
        m_flat->init(&m_client, false);
        // A camera above the town's south-west corner looking across it.
        m_camera.position = {-100.0f, 150.0f, 100.0f, 1.0f};
        m_camera.target = {384.0f, 0.0f, -384.0f, 1.0f};
        m_camera.up = {0.0f, 1.0f, 0.0f, 0.0f};
        m_camera.setPerspective(60.0f, 4.0f / 3.0f, 1.0f, 2000.0f);
        // Follows the writes to the camera's fields. Town changes the camera nowhere else, so both
        // registries are given the same view.
        m_camera.updateView();
        for (int i = 0; i < kObjects; ++i) {
            // A 768 × 768 town, objects on a jittered lattice.
            const float x = static_cast<float>((i % 45) * 17 + (i * 7) % 5);
            const float z = -static_cast<float>((i / 45) * 17 + (i * 3) % 5);
            // Ids start at 1, and an object has the same id and spot in both registries.
            add(*m_grid, static_cast<std::uint32_t>(i + 1), {x, 0.0f, z, 1.0f}, m_grid->grid());
            add(*m_flat, static_cast<std::uint32_t>(i + 1), {x, 0.0f, z, 1.0f}, m_flat->list());
        }
    }
    ~Town()
    {
        // Both registries shut down while the helper, device and singletons still exist; the
        // references then go in reverse order of creation.
        m_grid->shutdown();
        m_flat->shutdown();
        m_grid.reset();
        m_flat.reset();
        m_helper.reset();
        m_device.reset();
        Core::MessageCentral::replaceInstance(nullptr);
        Core::StringDatabase::replaceInstance(nullptr);
    }

    // The grid's visible cells and the flat list's visible objects of the last frame.
    int visibleCells() const { return m_grid->gridState()->groupCount(); }
    int visibleObjects() const { return m_flat->listState()->groupSizeHint(0); }

    void gridFrame() { frame(*m_grid); }
    void flatFrame() { frame(*m_flat); }

private:
    void frame(Client::Objects& registry)
    {
        // The clock is shared, so the registry run second continues from the time the first one
        // reached.
        m_time += 0.02f;
        m_helper->clear();
        registry.update(m_camera, nullptr, m_time);
        registry.submitVisible(*m_helper, 5);
    }

    // Assembles one object: mesh, visibility box, then logic. The structure passed in must belong
    // to the same registry, since the box is filed there while the object is created in the
    // registry.
    void add(Client::Objects& registry, std::uint32_t id, anim::Vector4 spot, Visibility::Base* structure)
    {
        Components::Object* object = registry.create(id);
        auto renderable = Core::makeRef<Components::RenderMeshComponent>();
        const std::vector<kit::Matrix4> nodes(1, kit::identity4());
        const std::vector<const char*> names{Components::internName("root")};
        renderable->setNodes(nodes, names);
        // The shifted bit cycles through 13 values by id: id 14 gives 14 % 13 = 1, so the mask is
        // 2.
        renderable->addUnit(1u << (id % 13), 0, m_device->create<Render::Unit>().get(), "g_World");
        object->addInterface(renderable.get());
        // The box is 8 units on each side and stands on the ground. Neighbours in a row are 14 or
        // 19 apart, so their boxes do not overlap.
        auto visible = Core::makeRef<Components::VisibleAabbComponent>(
            structure, Visibility::Aabb{{-4.0f, 0.0f, -4.0f, 0.0f}, {4.0f, 8.0f, 4.0f, 0.0f}});
        object->addInterface(visible.get());
        structure->add(visible->visible());
        auto logic = Core::makeRef<TownLogic>(spot);
        object->addInterface(logic.get());
        // Comes after addInterface, which gives the logic its owner, and before objectAdded, so
        // the registry is told of an object that is complete and in position.
        logic->place();
        registry.objectAdded(object);
    }

    Core::RefPtr<BenchDevice> m_device;
    ClientTest::ClientDataDouble m_client;
    Client::UserOptions m_options;
    Core::RefPtr<Client::RenderHelper> m_helper;
    Core::RefPtr<Client::Objects> m_grid;
    Core::RefPtr<Client::Objects> m_flat;
    Render::Camera m_camera;
    float m_time = 0.0f;
};

void BM_RegistryFrameGrid(benchmark::State& state)
{
    Town town;
    // Runs before the timed loop and on the same Town, which also leaves the flat list's state
    // filled for the "objects" counter read at the end.
    const double flat = BenchReference::referenceSeconds([&] { town.flatFrame(); });
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        town.gridFrame();
        spent += std::chrono::steady_clock::now() - start;
    }
    state.counters["cells"] = town.visibleCells();
    state.counters["objects"] = town.visibleObjects();
    // Seconds per flat frame over seconds per grid frame: 300 µs against 100 µs would give 3.
    state.counters["flat_over_grid"] = flat / BenchReference::secondsPerIteration(state, spent);
}
BENCHMARK(BM_RegistryFrameGrid)->Unit(benchmark::kMicrosecond);

} // namespace
