// The object registry: hover picking along the ray, static-line rows kept equal to their
// objects' polylines, removal and its message, grid cells with less detail far away and the
// retry of batches that are not ready, shutdown, and ids.
#include "../../ActiveSound.h"
#include "../../ClientConfigDoubles.h"

#include "client/Sound/Atmo.h"
#include "client/Sound/Sound.h"
#include "client/Sound/TownObserver.h"
#include "client/UserOptions.h"
#include "client/View/Object/BuildingComponent.h"
#include "client/View/Helper/RenderHelper.h"
#include "client/View/Object/ColorInterface.h"
#include "client/View/Object/LogicInterface.h"
#include "client/View/Object/ObjectMessage.h"
#include "client/View/Object/Objects.h"
#include "client/View/Object/StaticLineComponent.h"
#include "client/View/Object/StaticLineRenderer.h"
#include "components/Object.h"
#include "components/VisibleComponents.h"
#include "core/Messaging/MessagingFixture.h"
#include "database/TownMap/Building.h"
#include "render/Batch.h"
#include "render/Camera.h"
#include "render/Visibility/Grid.h"
#include "render/Visibility/List.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Client::LogicInterface;
using Client::Objects;
using Components::Object;
using Polyline = Client::StaticLineComponent::Polyline;

// A logic component of a given type; place puts its object at its spot.
class TestLogic final : public LogicInterface {
public:
    // The type is free to choose, so a plain box can pass for a citizen, a ship or a building when
    // the registry picks.
    TestLogic(std::int32_t type, anim::Vector4 spot) : LogicInterface("TestLogic"), m_type(type), m_spot(spot) {}

    std::int32_t logicType() const override { return m_type; }
    // The transform is set through the owner, so the component must already be added to its object
    // when place is called.
    void place() override
    {
        anim::Transform transform;
        transform.setTranslation(m_spot);
        owner()->setTransform(transform);
    }
    void onMessage(const Core::Message&) override {}
    void getSubscriptions(std::vector<std::uint32_t>&) override {}

private:
    std::int32_t m_type;
    anim::Vector4 m_spot;
};

// Logs "set <id>" and "reset <id>".
class TestColour final : public Client::ColorInterface {
public:
    // The log is shared by all colour components of a test, so it also shows the order of the
    // calls across objects.
    explicit TestColour(std::vector<std::string>& log) : ColorInterface("TestColour"), m_log(&log) {}

    void setColour(const anim::Vector4& colour) override
    {
        // The owner's id is read at the time of the call, which lets the log name the object and
        // not the component.
        m_log->push_back("set " + std::to_string(owner()->id()));
        last = colour;
    }
    void setPaletteValue(float) override { m_log->push_back("palette " + std::to_string(owner()->id())); }
    void resetColour() override { m_log->push_back("reset " + std::to_string(owner()->id())); }
    void onMessage(const Core::Message&) override {}
    void getSubscriptions(std::vector<std::uint32_t>&) override {}

    anim::Vector4 last{};

private:
    std::vector<std::string>* m_log;
};

class TestLines final : public Client::StaticLineComponent {
public:
    // The base gets no real row; the row and the polylines are written straight into its protected
    // fields, so no record is needed to stand behind the line.
    TestLines(std::uint32_t row, std::vector<Polyline> polylines) : StaticLineComponent(0)
    {
        m_row = row;
        m_polylines = std::move(polylines);
    }
    // Changes the component alone. The registry's row keeps the old polylines until a
    // kLinesChanged message for the object has been handled.
    void setPolylines(std::vector<Polyline> polylines) { m_polylines = std::move(polylines); }
};

// Keeps the rows' polylines as the registry hands them over.
class RecordingLines final : public Client::StaticLineRenderer {
public:
    // The base is built without a device or client, so the functions that the registry uses to
    // fill rows are overridden below to do nothing but record.
    RecordingLines() : StaticLineRenderer(nullptr, nullptr, {}) {}

    void clearRow(std::uint32_t row) override
    {
        rows.at(row).clear();
        // The count tells a row that was left alone from one that was cleared and filled again
        // with the same polylines. A row number out of range throws in at().
        ++clears.at(row);
    }
    // Goes through clearRow, so that clearing everything raises the count of each row as well.
    void clearAll() override
    {
        for (std::uint32_t row = 0; row < kRowCount; ++row) {
            clearRow(row);
        }
    }
    void addPolyline(std::uint32_t row, const std::vector<anim::Vector4>& points) override
    {
        // Polylines are appended, so the order in a row is the order in which the registry handed
        // them over, and the tests compare that too.
        rows.at(row).push_back(points);
    }

    std::array<std::vector<Polyline>, kRowCount> rows;
    std::array<int, kRowCount> clears{};
};

class TestObjects final : public Objects {
public:
    // Null until init has had the renderer made. It does not own the renderer and is valid as long
    // as the registry holds it.
    RecordingLines* lines = nullptr;

protected:
    // Replaces the factory that the registry calls for its renderer, so the tests see the real
    // handling of rows with a recorder at its end.
    Core::RefPtr<Client::StaticLineRenderer> makeLineRenderer(Render::Device*, Client::ClientData*,
                                                             std::span<Render::Unit* const>) override
    {
        auto made = Core::makeRef<RecordingLines>();
        lines = made.get();
        // The returned reference is a second one to the same object, so the recorder survives when
        // made goes out of scope.
        return Core::RefPtr<Client::StaticLineRenderer>(made.get());
    }
};

// A batch whose instancing answers come from a script (ready once it runs out); every call is
// logged with the batch's creation number.
class ScriptedBatch final : public Render::Batch {
public:
    ScriptedBatch(int number, std::deque<bool> answers, std::vector<int>& log)
        : m_number(number), m_answers(std::move(answers)), m_log(&log)
    {
    }
    bool buildInstancing(std::uint32_t, Render::Device*) override
    {
        // The call is logged before the answer is known, so failed attempts show up in the log as
        // well.
        m_log->push_back(m_number);
        // A batch without a script, or one that has used it up, is ready. {false, true} therefore
        // means one failure and success from then on.
        if (m_answers.empty()) {
            return true;
        }
        const bool answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

private:
    int m_number;
    std::deque<bool> m_answers;
    std::vector<int>* m_log;
};

class BatchDevice final : public ClientTest::DeviceDouble {
public:
    BatchDevice()
    {
        // The creator captures nothing and finds the device through this static pointer, so two of
        // these devices must not be alive at the same time.
        s_current = this;
        registerCreator(Render::Batch::kTypeName, [](Render::Device*, std::uint32_t) -> Core::ReferencedObject* {
            BatchDevice& self = *s_current;
            // Numbers count from 0 in the order of creation, and this order is what the scripts
            // and the log refer to.
            const int number = self.made++;
            auto found = self.scripts.find(number);
            // The script is copied into the batch, so a test has to fill in scripts before the
            // batch with that number is made.
            return new ScriptedBatch(number, found != self.scripts.end() ? found->second : std::deque<bool>{},
                                     self.calls);
        });
    }
    ~BatchDevice() override { s_current = nullptr; }

    int made = 0;
    std::map<int, std::deque<bool>> scripts; // by creation number
    std::vector<int> calls;

private:
    static inline BatchDevice* s_current = nullptr;
};

// The argument is half the edge: cube(1) runs from -1 to 1 around the object's spot.
Visibility::Aabb cube(float half) { return {{-half, -half, -half, 0.0f}, {half, half, half, 0.0f}}; }

class ObjectsTest : public MessagingTest::MessagingFixture {
protected:
    void SetUp() override
    {
        MessagingFixture::SetUp();
        device = Core::makeRef<BatchDevice>();
        client.device = device.get();
        client.userOptions = &options;
        // The registry is made but not initialised, so each test can act before init and choose
        // for itself between grid and no grid.
        registry = Core::makeRef<TestObjects>();
        // The eye at the origin looking along +x.
        camera.position = {0.0f, 0.0f, 0.0f, 1.0f};
        camera.target = {1.0f, 0.0f, 0.0f, 1.0f};
        camera.up = {0.0f, 1.0f, 0.0f, 0.0f};
        camera.setPerspective(60.0f, 1.0f, 1.0f, 3000.0f);
        // Called last so that the view is worked out from the eye, target and up vector set above.
        camera.updateView();
    }
    void TearDown() override
    {
        // The connection belongs to the registry's queue and goes first. The registry then goes
        // before the device its batches came from.
        removed.reset();
        registry.reset();
        device.reset();
        MessagingFixture::TearDown();
    }

    // An object with a box entry in the list (or the grid) at the spot, a logic component of the
    // type placing it there and a colour component, completed as creation completes it.
    Object* make(std::uint32_t id, std::int32_t type, anim::Vector4 spot, bool onGrid = false)
    {
        Object* object = registry->create(id);
        Visibility::Base* structure =
            onGrid ? static_cast<Visibility::Base*>(registry->grid()) : registry->list();
        auto visible = Core::makeRef<Components::VisibleAabbComponent>(structure, cube(1.0f));
        object->addInterface(visible.get());
        // At this point the object has no position of its own. The entry is filed again only when
        // the object is placed, which is the step the box entry test checks.
        structure->add(visible->visible()); // filed at the origin, before place
        auto logic = Core::makeRef<TestLogic>(type, spot);
        object->addInterface(logic.get());
        logic->place();
        object->addInterface(Core::makeRef<TestColour>(colourLog).get());
        // Comes after all interfaces are on the object and it has been placed, since the registry
        // now looks at where it stands.
        registry->objectAdded(object);
        return object;
    }

    Object* makeLines(std::uint32_t id, std::uint32_t row, std::vector<Polyline> polylines)
    {
        Object* object = registry->create(id);
        object->addInterface(Core::makeRef<TestLines>(row, std::move(polylines)).get());
        // For lines this call is what brings the polylines into the row; adding the interface
        // alone does not tell the registry which row changed.
        registry->objectAdded(object);
        return object;
    }

    // A null pick means that nothing was pointed at in this frame, which is not the same as
    // pointing at nothing.
    void frame(float time, const anim::Vector4* pick = nullptr) { registry->update(camera, pick, time); }

    // Counts 7177 messages by value.
    void listenForRemovals()
    {
        // The messages posted by a removal arrive during a later frame, so a test has to call
        // frame before it looks at removals.
        removed = registry->queue()->connect(Client::ObjectMessage::kRemovedId, this, &ObjectsTest::onRemoved);
    }
    void onRemoved(const Core::Message& message)
    {
        removals.push_back(static_cast<const Client::ObjectMessage&>(message).value);
    }

    Core::RefPtr<BatchDevice> device;
    ClientTest::ClientDataDouble client;
    Client::UserOptions options;
    Core::RefPtr<TestObjects> registry;
    Render::Camera camera;
    std::vector<std::string> colourLog;
    Core::MessageQueue::ConnectionRef removed;
    std::vector<std::uint32_t> removals;
};

TEST_F(ObjectsTest, TheHoverPrefersABuildingAnywhereOnTheRayElseTheFarthestAcceptedHit)
{
    registry->init(&client, false);
    // The four stand in one line along the x axis at 10, 20, 30 and 40. The building is neither
    // the nearest nor the farthest, so it can win by its type alone.
    make(1, LogicInterface::kCitizen, {10.0f, 0.0f, 0.0f, 1.0f});
    make(2, LogicInterface::kTownShip, {20.0f, 0.0f, 0.0f, 1.0f});
    make(3, LogicInterface::kBuilding, {30.0f, 0.0f, 0.0f, 1.0f});
    make(4, LogicInterface::kTownShip, {40.0f, 0.0f, 0.0f, 1.0f});
    const anim::Vector4 along{100.0f, 0.0f, 0.0f, 1.0f};
    frame(1.0f, &along);
    ASSERT_NE(registry->hovered(), nullptr);
    EXPECT_EQ(registry->hovered()->id(), 3u) << "citizen, ship, then the building";
    // The ships that were also hit must not flash: the log holds the one colour of the final
    // choice and no reset of an earlier one.
    EXPECT_EQ(colourLog, (std::vector<std::string>{"set 3"}));

    // Without the building the farther ship wins.
    ASSERT_TRUE(registry->destroyById(3));
    EXPECT_EQ(registry->hovered(), nullptr) << "a removed object stops being hovered";
    frame(2.0f, &along);
    ASSERT_NE(registry->hovered(), nullptr);
    // Ship 2 at 20 is hit as well, but 4 at 40 is farther away and takes the hover.
    EXPECT_EQ(registry->hovered()->id(), 4u);

    frame(3.0f); // no pick this frame: the hovered object stays
    ASSERT_NE(registry->hovered(), nullptr);
    EXPECT_EQ(registry->hovered()->id(), 4u);

    // Only citizens and decorations along another ray: nothing, and the ship is reset.
    make(5, LogicInterface::kTownDeco, {0.0f, 0.0f, 0.0f, 1.0f});
    // The object is moved by its transform and not by place. At (10, 20) it lies on the ray with
    // slope 2 used below, like the citizen at (20, 40) and the cursor at (30, 60).
    registry->find(5)->setTransform([] {
        anim::Transform t;
        t.setTranslation({10.0f, 20.0f, 0.0f, 1.0f});
        return t;
    }());
    make(6, LogicInterface::kCitizen, {20.0f, 40.0f, 0.0f, 1.0f});
    make(7, LogicInterface::kCursor, {30.0f, 60.0f, 0.0f, 1.0f});
    colourLog.clear();
    // The ship at (40, 0) is off this ray, so the hover has to end. A citizen, a decoration and a
    // cursor are hit and none of them is accepted.
    const anim::Vector4 upward{50.0f, 100.0f, 0.0f, 1.0f};
    frame(4.0f, &upward);
    EXPECT_EQ(registry->hovered(), nullptr);
    // One reset and no new colour: the ship gives up its highlight and nothing takes its place.
    EXPECT_EQ(colourLog, (std::vector<std::string>{"reset 4"}));
}

TEST_F(ObjectsTest, RemovingARouteHolderLeavesItsRowWithTheOthersPolylines)
{
    registry->init(&client, false);
    ASSERT_NE(registry->lines, nullptr);
    const Polyline a{{0, 0, 0, 4}, {10, 0, 0, 4}};
    const Polyline b{{0, 0, 5, 4}, {10, 0, 5, 4}};
    const Polyline c{{0, 0, 9, 2}, {5, 0, 9, 2}};
    const Polyline d{{1, 0, 1, 1}, {2, 0, 2, 1}};
    const Polyline e{{3, 0, 3, 1}, {4, 0, 4, 1}};
    makeLines(10, 0, {a});
    makeLines(11, 1, {b});
    makeLines(12, 2, {c, d}); // the route holder
    makeLines(13, 2, {e});
    makeLines(14, 3, {a, b});
    // Copies of the rows and counts are kept, so the comparison after the removal is with the
    // state of this moment.
    const auto before = registry->lines->rows;
    const auto clearsBefore = registry->lines->clears;
    // Row 2 is shared by objects 12 and 13. It lists the polylines in the order the objects were
    // added, c and d before e.
    EXPECT_EQ(before[2], (std::vector<Polyline>{c, d, e}));

    ASSERT_TRUE(registry->destroyById(12));
    // The row cannot just be emptied, because e belongs to object 13, which is still there. The
    // row has to be built again from what is left.
    EXPECT_EQ(registry->lines->rows[2], (std::vector<Polyline>{e}));
    for (const std::uint32_t row : {0u, 1u, 3u}) {
        EXPECT_EQ(registry->lines->rows[row], before[row]) << "row " << row;
        // Equal polylines would not be enough: the count shows that rows 0, 1 and 3 were not even
        // rebuilt.
        EXPECT_EQ(registry->lines->clears[row], clearsBefore[row]) << "row " << row;
    }

    // 6665 rebuilds the row of the named object with its new polylines.
    static_cast<TestLines*>(LogicInterface::of(registry->find(13)))->setPolylines({a, e});
    registry->post(*Core::makeRef<Client::ObjectMessage>(13, Client::ObjectMessage::kLinesChanged));
    // No object has the id 99. The message must be passed over without harm to the rows.
    registry->post(*Core::makeRef<Client::ObjectMessage>(99, Client::ObjectMessage::kLinesChanged));
    // The posted messages take effect in this frame; before it row 2 still holds e alone.
    frame(1.0f);
    EXPECT_EQ(registry->lines->rows[2], (std::vector<Polyline>{a, e}));
    EXPECT_EQ(registry->lines->rows[0], before[0]);
}

TEST_F(ObjectsTest, RemovalAnswersFalseAndPostsNothingForWhatItDoesNotHold)
{
    // Creating works without init, and the object stays in the registry. The later removal of id 1
    // after init relies on that.
    Object* early = registry->create(1);
    EXPECT_FALSE(registry->destroyById(1)) << "before init";
    EXPECT_FALSE(registry->destroy(early));
    registry->init(&client, false);
    listenForRemovals();

    EXPECT_FALSE(registry->destroyById(77));
    EXPECT_FALSE(registry->destroy(nullptr));
    auto elsewhere = Core::makeRef<Objects>();
    // Both registries hold an object with id 1, so a removal that compared ids alone would take
    // away the wrong one.
    EXPECT_FALSE(registry->destroy(elsewhere->create(1))) << "an object of another registry with a held id";
    frame(1.0f);
    EXPECT_TRUE(removals.empty());

    // This succeeds only because none of the refused calls above has removed object 1 by mistake.
    EXPECT_TRUE(registry->destroyById(1));
    make(2, LogicInterface::kTownShip, {10.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_TRUE(registry->destroy(registry->find(2)));
    EXPECT_TRUE(removals.empty()) << "delivered at the next dispatch";
    frame(2.0f);
    // The messages arrive in the order of the removals, one for each of them.
    EXPECT_EQ(removals, (std::vector<std::uint32_t>{1, 2}));
}

TEST_F(ObjectsTest, AfterShutdownEveryRemovalIsFalseAndTheMessageNumberIsGivenBack)
{
    registry->init(&client, true);
    // The number is read before shutdown, since it has to be compared with what is handed out
    // afterwards.
    const std::uint32_t number = registry->messageNumber();
    EXPECT_NE(number, 0u);
    make(1, LogicInterface::kBuilding, {10.0f, 0.0f, 0.0f, 1.0f}, true);
    registry->shutdown();
    EXPECT_EQ(registry->size(), 0u);
    EXPECT_EQ(registry->client(), nullptr);
    EXPECT_EQ(registry->grid(), nullptr);
    // An object can still be created after shutdown, but both ways of removing it answer false,
    // just as before init.
    Object* late = registry->create(2);
    EXPECT_FALSE(registry->destroyById(2));
    EXPECT_FALSE(registry->destroy(late));
    // Asking for the same key gives the same number again only if the registry has returned it; a
    // number still in use would lead to another one.
    EXPECT_EQ(central().allocDynamicId(Objects::kMessageNumberKey), number) << "the number is free again";
}

TEST_F(ObjectsTest, BoxEntriesAreFiledAgainWherePlaceHasPutTheirObjects)
{
    registry->init(&client, true);
    Visibility::Grid* grid = registry->grid();
    ASSERT_NE(grid, nullptr);
    // The spots lie far enough apart to fall into different blocks. An entry left where make first
    // filed it, at the origin, would give the same block for all three.
    const std::array<anim::Vector4, 3> spots{{{500, 0, -500, 1}, {1000, 0, -1000, 1}, {-200, 0, 200, 1}}};
    std::vector<int> blocks;
    for (std::uint32_t i = 0; i < spots.size(); ++i) {
        Object* building = make(i + 1, LogicInterface::kBuilding, spots[i], true);
        auto* visible = static_cast<Components::VisibleInterface*>(
            building->findInterface(Components::internName("VisibleInterface")));
        blocks.push_back(grid->blockOf(visible->visible()));
        // One side asks where the entry is filed, the other which block the position belongs to;
        // they agree only if the entry was filed after place.
        EXPECT_EQ(blocks.back(), grid->blockIndexAt(spots[i].x, spots[i].z)) << "building " << i + 1;
    }
    EXPECT_NE(blocks[0], blocks[1]);
    EXPECT_NE(blocks[1], blocks[2]);

    // Placing again after the record changed files the entry anew too.
    Object* moved = registry->find(1);
    // The logic component is exchanged for one with another spot, which has the effect of a
    // changed record. Just adding it moves nothing; placeObject does.
    moved->removeInterface(Components::internName(LogicInterface::kInterfaceName));
    moved->addInterface(Core::makeRef<TestLogic>(LogicInterface::kBuilding, anim::Vector4{1500, 0, 100, 1}).get());
    registry->placeObject(moved);
    auto* visible =
        static_cast<Components::VisibleInterface*>(moved->findInterface(Components::internName("VisibleInterface")));
    EXPECT_EQ(grid->blockOf(visible->visible()), grid->blockIndexAt(1500.0f, 100.0f));
}

// The extra batches of each index the helper was given, as counts.
std::vector<std::size_t> extraCounts(const Client::RenderHelper& helper)
{
    std::vector<std::size_t> counts;
    for (std::uint32_t i = 0; i < Client::RenderHelper::kBatchCount; ++i) {
        counts.push_back(helper.extraBatches(i).size());
    }
    return counts;
}

TEST_F(ObjectsTest, FarGridCellsLeaveOutBatchesSevenAndEight)
{
    // The option is set before init, and 250 is then the distance at which detail is dropped.
    options.current.values.townView.details = 2; // 250 units
    registry->init(&client, true);
    auto helper = Core::makeRef<Client::RenderHelper>(device.get(), 1);
    make(1, LogicInterface::kBuilding, {249.0f, 0.0f, 0.0f, 1.0f}, true);
    EXPECT_FLOAT_EQ(registry->detailDistance(), 250.0f);

    frame(1.0f);
    // Runs after frame, which works out what is visible for the camera; the helper then receives
    // the batches of the cells that were found.
    registry->submitVisible(*helper, 5);
    std::vector<std::size_t> all(13, 1);
    EXPECT_EQ(extraCounts(*helper), all) << "249 units away";

    // The same object at 250 in a fresh registry.
    helper->clear();
    registry->shutdown();
    // A fresh registry keeps the cell at 249 from playing a part. The helper is emptied too, since
    // it would still hold the batches of the first run.
    registry = Core::makeRef<TestObjects>();
    registry->init(&client, true);
    make(1, LogicInterface::kBuilding, {250.0f, 0.0f, 0.0f, 1.0f}, true);
    frame(1.0f);
    registry->submitVisible(*helper, 5);
    std::vector<std::size_t> near = all;
    // At exactly 250 the two batches are already missing, so the limit itself belongs to the far
    // side.
    near[7] = near[8] = 0;
    EXPECT_EQ(extraCounts(*helper), near) << "250 units away";

    // The steps do not follow one formula: 1 to 3 double from 125 to 500, 4 and 5 add 250 each,
    // and 0 gives the same 1000 as 5.
    const std::vector<std::pair<std::int32_t, float>> table{{1, 125.0f}, {3, 500.0f}, {4, 750.0f}, {5, 1000.0f}, {0, 1000.0f}};
    for (const auto& [details, distance] : table) {
        options.current.values.townView.details = details;
        // No new init is needed between the rows, so the distance follows the option while the
        // registry is running.
        EXPECT_FLOAT_EQ(registry->detailDistance(), distance) << "Details " << details;
    }
}

TEST_F(ObjectsTest, CellsAreRebuiltOnlyWhenTheirMembersChange)
{
    registry->init(&client, true);
    auto helper = Core::makeRef<Client::RenderHelper>(device.get(), 1);
    make(1, LogicInterface::kBuilding, {100.0f, 0.0f, 0.0f, 1.0f}, true);
    frame(1.0f);
    registry->submitVisible(*helper, 5);
    // The log holds the builds of the cell's 13 batches. The helper makes 13 of its own on the
    // same device, but these are not built here.
    EXPECT_EQ(device->calls.size(), 13u) << "each batch of the new cell is built once";
    // Clearing the helper just empties what it was given; the cell keeps its batches, which is why
    // the next submit builds none.
    helper->clear();
    frame(2.0f);
    registry->submitVisible(*helper, 5);
    EXPECT_EQ(device->calls.size(), 13u) << "nothing changed";
    // At z = 10 the second building falls into the cell of the first. The whole cell is built
    // again, so the count rises by 13 and not by one.
    make(2, LogicInterface::kBuilding, {100.0f, 0.0f, 10.0f, 1.0f}, true);
    helper->clear();
    frame(3.0f);
    registry->submitVisible(*helper, 5);
    EXPECT_EQ(device->calls.size(), 26u) << "a member joined the cell";
}

TEST_F(ObjectsTest, BatchesThatAreNotReadyAreRetriedOneAtATimeEveryThreeSeconds)
{
    // The helper makes batches 0 to 12, the cell 13 to 25; the cell's first two are not ready.
    device->scripts[13] = {false, false, true};
    device->scripts[14] = {false, true};
    registry->init(&client, true);
    auto helper = Core::makeRef<Client::RenderHelper>(device.get(), 1);
    make(1, LogicInterface::kBuilding, {100.0f, 0.0f, 0.0f, 1.0f}, true);
    frame(1.0f);
    registry->submitVisible(*helper, 5);
    EXPECT_EQ(registry->pendingBatchCount(), 2u);
    // Drops the 13 calls of the first build, so the log shows retries from here on.
    device->calls.clear();

    frame(2.0f);
    EXPECT_TRUE(device->calls.empty()) << "within 3 s of the start";
    // Two batches are pending and one is tried. The choice starts at the end of the list, so 14
    // comes before 13.
    frame(10.0f);
    EXPECT_EQ(device->calls, (std::vector<int>{14})) << "the last pending batch, ready now";
    EXPECT_EQ(registry->pendingBatchCount(), 1u);
    // A success brings no wait, so the next batch is tried 0.02 s later. Its failure starts the
    // wait of 3 s anew.
    frame(10.02f);
    EXPECT_EQ(device->calls, (std::vector<int>{14, 13})) << "the next one in the next frame";
    EXPECT_EQ(registry->pendingBatchCount(), 1u) << "still not ready";
    frame(12.0f);
    // 13.0 - 10.02 = 2.98 s is still too early, while the 13.05 below makes 3.03 s and lets the
    // retry through.
    frame(13.0f);
    EXPECT_EQ(device->calls.size(), 2u) << "waits 3 s after the failure";
    frame(13.05f);
    EXPECT_EQ(device->calls, (std::vector<int>{14, 13, 13}));
    EXPECT_EQ(registry->pendingBatchCount(), 0u);
}

TEST_F(ObjectsTest, SerialsAndAttachmentIdsAreNeverTruncatedAddressesNorReused)
{
    registry->init(&client, false);
    int records[3] = {};
    // Serials start at 4 and go up by 4, whatever the address is, so they stay small and do not
    // depend on where a record lies in memory.
    EXPECT_EQ(registry->serialOf(&records[0]), 4u);
    EXPECT_EQ(registry->serialOf(&records[1]), 8u);
    EXPECT_EQ(registry->serialOf(&records[0]), 4u) << "the same address keeps its serial";
    registry->create(registry->serialOf(&records[2]));
    // The third record got serial 12, so this removes its object. With the object the link between
    // address and serial is dropped, and the same address then gets 16.
    ASSERT_TRUE(registry->destroyById(12));
    EXPECT_EQ(registry->serialOf(&records[2]), 16u) << "a destroyed object's address takes a new serial";
    // Attachment ids start at 0x80000001 and go up by 2, so they stay odd, while the serials are
    // multiples of 4. The two kinds cannot meet.
    EXPECT_EQ(registry->takeAttachmentId(), 0x80000001u);
    EXPECT_EQ(registry->takeAttachmentId(), 0x80000003u);
    EXPECT_EQ(Client::ObjectMessage(5, Client::ObjectMessage::kRemoveRequest).id(), 8457u);
}

// A client whose sound is there.
class SoundClient final : public ClientTest::ClientDataDouble {
public:
    // The sound belongs to this client and is handed out by address, so the client must outlive
    // whoever asks for it.
    Client::Sound* getSound() override { return &sound; }
    Client::Sound sound;
};

TEST_F(ObjectsTest, WhileTheSoundIsOnTheVisibleBuildingsAreReported)
{
    SoundClient withSound;
    withSound.device = device.get();
    registry->init(&withSound, true);
    auto seen = Core::makeRef<Database::Building>();
    auto behind = Core::makeRef<Database::Building>();
    const auto building = [&](std::uint32_t id, Database::Building* record, float x) {
        record->plot.translate(x, 0.0f); // placed on its plot
        Object* object = make(id, LogicInterface::kTownShip, {x, 0.0f, 0.0f, 1.0f}, true);
        // The building component is added after make and brings the record with it, so the object
        // has to be placed once more, now on its plot.
        object->addInterface(Core::makeRef<Client::BuildingComponent>(record, &withSound).get());
        registry->placeObject(object);
    };
    building(1, seen.get(), 100.0f);
    // The eye looks along +x, so a building at -100 is held by the grid but is not visible.
    building(2, behind.get(), -100.0f); // behind the eye
    // This one is in view but has no building component, so it must not turn up among the reported
    // buildings.
    make(3, LogicInterface::kTownShip, {120.0f, 0.0f, 0.0f, 1.0f}, true);

    frame(1.0f);
    EXPECT_EQ(withSound.sound.getAtmo(), nullptr) << "the sound is off";
    // Declared after withSound and therefore destroyed before it, so the sound is still there when
    // it is switched off again.
    const auto on = std::make_unique<ClientTest::ActiveSound>(withSound.sound, withSound, std::vector<std::string>{});
    frame(2.0f);
    ASSERT_NE(withSound.sound.getAtmo(), nullptr);
    // The report holds the records themselves, not the objects, and just the one building in front
    // of the eye.
    EXPECT_EQ(withSound.sound.getAtmo()->townObserver().input(),
              (std::vector<const Database::Building*>{seen.get()}));
    // The client is local to this test while the registry lives until TearDown, so the registry
    // has to let go of it here.
    registry->shutdown();
}

} // namespace
