/*
 * Checks how an action map turns device input into numbered actions. Input is scripted on the fake
 * backend, one polling pass carries it to the devices, and the map's update looks it up in its
 * bindings and queues the matches as events whose control field is the action number. The bindings
 * live in contexts, with calls that edit them going to the selected one, so the tests switch
 * selection before binding or disabling. The modifier state at the time of a key event decides
 * which binding of that key applies.
 */
#include "InputFixture.h"

#include "platform/input/KeyTables.h"
#include "platform/input/SystemDevices.h"

namespace {

// Value of a button event for a press; the matching release carries 0.
constexpr std::int32_t kPressed = 0x80;

// Holds one keyboard reference and one map for the length of a test; both come from the manager,
// so they live strictly inside its lifetime.
class ActionMapTest : public InputFixture {
protected:
    // start() comes first because it makes the manager that hands out the keyboard and the map.
    void SetUp() override
    {
        start();
        keys = keyboard();
        map = manager->createActionMap("ui");
    }

    // Runs before the fixture's destructor, so both references are given back while the manager
    // still exists.
    void TearDown() override
    {
        map->release();
        keys->release();
    }

    // Bindings name a key by its button index on the device and not by its scan code; a code
    // without a button gives -1.
    int button(std::uint8_t dik) { return keys->findButton(dik); }

    // Binds in whichever context is selected at the time. The modifiers must equal the whole
    // modifier state for the binding to apply: with state 3, a binding for 0 stays silent.
    void bindKey(std::uint8_t dik, std::int32_t action, std::int32_t modifiers = 0)
    {
        map->bind(CActionMap::kKeyboard, 0, action, InputEvent::kButton, button(dik), modifiers);
    }

    // One pass and one update of the map; the queued events, popped.
    std::vector<InputEvent> step()
    {
        // The pass has to precede the update, which translates what the pass brought in. Both run
        // once, so everything scripted since the last step lands in a single update.
        manager->stepPoll();
        map->update();
        std::vector<InputEvent> events;
        while (map->hasEvents()) {
            InputEvent event;
            map->popEvent(&event);
            events.push_back(event);
        }
        return events;
    }

    CKeyboardDevice* keys = nullptr;
    CActionMap* map = nullptr;
};

// Shows that a modifier key changes the state before its own event is looked up, on the press as
// well as on the release.
TEST_F(ActionMapTest, TheRightControlKeyAsModifierSelectsTheOtherBinding)
{
    EXPECT_STREQ(map->getName(), "ui");
    // While the key is held the state is 3, and it returns to 0 when the key goes up.
    ASSERT_TRUE(map->bindModifier(CActionMap::kKeyboard, 0, button(input::DIK_RCONTROL), 3));
    bindKey(input::DIK_F9, 78, 3);
    bindKey(input::DIK_F9, 43, 0);
    // The right control key's own press is looked up with the new state 3, then with 0.
    bindKey(input::DIK_RCONTROL, 90, 3);

    struct Case {
        std::vector<std::pair<std::uint8_t, bool>> keys;
        std::vector<std::int32_t> actions;
        std::uint32_t modifiers;
    };
    // The rows build on each other, as keys stay down between them. Row two leaves both keys held
    // with state 3. In row three F9 goes up while the state is still 3, giving 78; then the
    // control key's release first sets the state to 0, where its binding for 3 no longer matches,
    // so no second action appears.
    const Case cases[] = {
        {{{input::DIK_F9, true}, {input::DIK_F9, false}}, {43, 43}, 0},
        {{{input::DIK_RCONTROL, true}, {input::DIK_F9, true}}, {90, 78}, 3},
        {{{input::DIK_F9, false}, {input::DIK_RCONTROL, false}}, {78}, 0},
    };
    // Runs on across the rows so that later events never carry an earlier time.
    std::uint32_t time = 0;
    for (const Case& c : cases) {
        for (const auto& [dik, down] : c.keys) {
            backend.key(dik, down, ++time);
        }
        std::vector<std::int32_t> actions;
        for (const InputEvent& event : step()) {
            actions.push_back(event.control);
        }
        EXPECT_EQ(actions, c.actions);
        EXPECT_EQ(map->getModifiers(), c.modifiers);
    }
    // Without the modifier the control key leaves the state at 0. Its own binding still asks for 3
    // and yields nothing, so only F9 answers, with 43.
    map->unbindModifier(CActionMap::kKeyboard, 0, button(input::DIK_RCONTROL));
    backend.key(input::DIK_RCONTROL, true, ++time);
    backend.key(input::DIK_F9, true, ++time);
    const std::vector<InputEvent> events = step();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].control, 43);
}

// One key event goes through the default context and context 1 and gives an action from each,
// until context 1 is disabled.
TEST_F(ActionMapTest, EveryEnabledContextTranslatesTheSameEvent)
{
    bindKey(input::DIK_A, 1);
    ASSERT_TRUE(map->addContext(1, 0));
    // From here until selectDefaultContext() the binding calls go to context 1, so the same key
    // can hold action 2 there beside action 1 in the default.
    ASSERT_TRUE(map->selectContext(1));
    bindKey(input::DIK_A, 2);
    ASSERT_TRUE(map->selectDefaultContext());
    backend.key(input::DIK_A, true, 7);
    std::vector<InputEvent> events = step();
    ASSERT_EQ(events.size(), 2u);
    std::vector<std::int32_t> actions{events[0].control, events[1].control};
    // Both events have the same time, so the test sorts the actions and leaves the order between
    // contexts open.
    std::sort(actions.begin(), actions.end());
    EXPECT_EQ(actions, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(events[0].time, 7u);
    EXPECT_EQ(events[1].time, 7u);
    EXPECT_EQ(events[0].value, kPressed);

    // Disabled, the second context translates nothing and its modifiers do not follow.
    ASSERT_TRUE(map->selectContext(1));
    // Both this and disableContext() act on the selected context, so they have to come before the
    // return to the default.
    ASSERT_TRUE(map->bindModifier(CActionMap::kKeyboard, 0, button(input::DIK_LSHIFT), 1));
    ASSERT_TRUE(map->disableContext());
    ASSERT_TRUE(map->selectDefaultContext());
    // Shift is bound to no action, so only the release of A can give an event, and only from the
    // default context.
    backend.key(input::DIK_LSHIFT, true, 8);
    backend.key(input::DIK_A, false, 9);
    events = step();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].control, 1);
    ASSERT_TRUE(map->selectContext(1));
    // getModifiers() answers for the selected context: shift went down while it was disabled, so
    // its state is still 0.
    EXPECT_EQ(map->getModifiers(), 0u);
    ASSERT_TRUE(map->enableContext());
    ASSERT_TRUE(map->selectDefaultContext());
}

// Contexts can be added, selected or removed only while no selection is open, and disabling needs
// an open selection of a context other than the default.
TEST_F(ActionMapTest, TheContextOperationsAnswerAsTheirStateAllows)
{
    struct Step {
        const char* what;
        bool (*call)(CActionMap&);
        bool result;
    };
    // The steps share one map, so their order matters. Selecting context 0 opens a selection like
    // any other: adding, selecting and removing are refused until selectDefaultContext() closes
    // it, and that call itself fails when nothing is open.
    const Step steps[] = {
        {"remove the default", [](CActionMap& m) { return m.removeContext(0); }, false},
        {"remove a missing one", [](CActionMap& m) { return m.removeContext(4); }, false},
        {"disable outside a selection", [](CActionMap& m) { return m.disableContext(); }, false},
        {"select the default again", [](CActionMap& m) { return m.selectDefaultContext(); }, false},
        {"add 1", [](CActionMap& m) { return m.addContext(1, 5); }, true},
        {"add 1 again", [](CActionMap& m) { return m.addContext(1, 0); }, false},
        {"select the default", [](CActionMap& m) { return m.selectContext(0); }, true},
        {"disable the default", [](CActionMap& m) { return m.disableContext(); }, false},
        {"add during a selection", [](CActionMap& m) { return m.addContext(2, 0); }, false},
        {"select during a selection", [](CActionMap& m) { return m.selectContext(1); }, false},
        {"remove during a selection", [](CActionMap& m) { return m.removeContext(1); }, false},
        {"remove all during a selection", [](CActionMap& m) { return m.removeAllContexts(); }, false},
        {"back", [](CActionMap& m) { return m.selectDefaultContext(); }, true},
        {"select a missing one", [](CActionMap& m) { return m.selectContext(9); }, false},
        {"remove 1", [](CActionMap& m) { return m.removeContext(1); }, true},
        {"add 2", [](CActionMap& m) { return m.addContext(2, 0); }, true},
        {"remove all", [](CActionMap& m) { return m.removeAllContexts(); }, true},
        {"select 2 after remove all", [](CActionMap& m) { return m.selectContext(2); }, false},
    };
    for (const Step& step : steps) {
        // The text names the failing step; the loop goes on after a failure, so one wrong answer
        // can make later steps fail too.
        EXPECT_EQ(step.call(*map), step.result) << step.what;
    }
}

// Key and modifiers together identify a binding. The first action bound to A stays and the second
// is dropped, while F9 with modifiers 3 is an entry of its own.
TEST_F(ActionMapTest, ABindingIsKeptOncePerKeyAndCanBeWalkedAndErased)
{
    bindKey(input::DIK_A, 1);
    bindKey(input::DIK_A, 2);
    bindKey(input::DIK_F9, 3, 3);
    // Refused: a device type the map does not know, a controller without a device.
    map->bind(7, 0, 4, InputEvent::kButton, 0, 0);
    map->bind(CActionMap::kController, 0, 5, InputEvent::kButton, 0, 0);
    std::vector<CActionMap::ActionBinding> walked;
    // firstBinding() is false for an empty map, so the loop body never sees a missing binding.
    for (bool more = map->firstBinding(); more; more = map->nextBinding()) {
        CActionMap::ActionBinding binding;
        map->getBinding(&binding);
        walked.push_back(binding);
    }
    const std::vector<CActionMap::ActionBinding> expected = {
        {CActionMap::kKeyboard, 0, 1, InputEvent::kButton, button(input::DIK_A), 0},
        {CActionMap::kKeyboard, 0, 3, InputEvent::kButton, button(input::DIK_F9), 3},
    };
    EXPECT_EQ(walked, expected);

    ASSERT_TRUE(map->firstBinding());
    map->eraseBinding();
    // Filled with ones so the check below can tell a written default from a struct left alone;
    // after an erase the walk stands on no binding.
    CActionMap::ActionBinding binding{1, 1, 1, 1, 1, 1};
    map->getBinding(&binding);
    EXPECT_EQ(binding, CActionMap::ActionBinding{});
    // The walk has to be started again after an erase. Only F9's action 3 remains, so there is no
    // next one.
    ASSERT_TRUE(map->firstBinding());
    map->getBinding(&binding);
    EXPECT_EQ(binding.action, 3);
    EXPECT_FALSE(map->nextBinding());

    map->unbindAll();
    EXPECT_FALSE(map->firstBinding());
    // The map's keyboard reference went with the device list.
    backend.key(input::DIK_F9, true, 1);
    EXPECT_TRUE(step().empty());
}

// The keyboard holds times 10 and 30 and the mouse 5 and 20; the map must merge them into 5, 10,
// 20, 30 instead of emptying one device after the other.
TEST_F(ActionMapTest, EventsOfTwoDevicesComeOutInTimeOrder)
{
    CMouseDevice* mouse = manager->getMouse();
    mouse->acquire();
    map->bind(CActionMap::kMouse, 0, 50, InputEvent::kButton, 0, 0);
    // Axis 2 is the wheel, whose signed movement becomes the value of the event.
    map->bind(CActionMap::kMouse, 0, 51, InputEvent::kAxis, 2, 0);
    bindKey(input::DIK_A, 1);
    mouse->release(); // the map keeps its own reference
    backend.key(input::DIK_A, true, 10);
    backend.mouseButton(input::kMouseLeft, true, 5);
    backend.key(input::DIK_A, false, 30);
    backend.mouseWheel(-120, 20);
    const std::vector<InputEvent> events = step();
    EXPECT_EQ(events, (std::vector<InputEvent>{{5, InputEvent::kButton, 50, kPressed},
                                                {10, InputEvent::kButton, 1, kPressed},
                                                {20, InputEvent::kAxis, 51, -120},
                                                {30, InputEvent::kButton, 1, 0}}));
}

// With counting on, an action is reported when its first key goes down and when its last goes up.
// For action 9 the count runs 1, 2, 1, 0 at times 2 to 5, so only times 2 and 5 come out. The
// release of space at 1 passes although no press was counted, and the press at 6 still counts as a
// first one.
TEST_F(ActionMapTest, PressCountingReportsAnActionOfTwoKeysOnce)
{
    bindKey(input::DIK_A, 9);
    bindKey(input::DIK_F9, 9);
    bindKey(input::DIK_SPACE, 10);
    map->setPressCounting(true);
    EXPECT_TRUE(map->getPressCounting());
    backend.key(input::DIK_SPACE, false, 1); // released before the map saw it pressed
    backend.key(input::DIK_A, true, 2);
    backend.key(input::DIK_F9, true, 3);
    backend.key(input::DIK_A, false, 4);
    backend.key(input::DIK_F9, false, 5);
    backend.key(input::DIK_SPACE, true, 6);
    EXPECT_EQ(step(), (std::vector<InputEvent>{{1, InputEvent::kButton, 10, 0},
                                                {2, InputEvent::kButton, 9, kPressed},
                                                {5, InputEvent::kButton, 9, 0},
                                                {6, InputEvent::kButton, 10, kPressed}}));
}

// A second update adds to the queue and keeps what is there. The passes are written out because
// step() would pop the events.
TEST_F(ActionMapTest, TheQueueKeepsWhatIsNotPopped)
{
    bindKey(input::DIK_A, 1);
    backend.key(input::DIK_A, true, 1);
    manager->stepPoll();
    map->update();
    backend.key(input::DIK_A, false, 2);
    manager->stepPoll();
    map->update();
    EXPECT_EQ(map->getEventCount(), 2u);
    // Peeking shows the oldest event, the press at 1.
    EXPECT_EQ(map->peekEvent().time, 1u);
    map->clearEvents();
    EXPECT_FALSE(map->hasEvents());
}

} // namespace
