/*
 * Takes the singleton list through one start-up and shutdown inside the checking memory system and
 * compares the order of creations and releases. Each Service notes its construction and
 * destruction in g_events, while the checking allocator counts the blocks still live. The list is
 * global, so the test empties it first, works with four records of its own and puts the former
 * ones back at the end.
 */
#include "core/Core.h"
#include "core/ReferencedObject.h"
#include "platform/kit/CheckingMemorySystem.h"
#include "platform/kit/MemoryRouter.h"
#include "platform/kit/SingletonList.h"
#include "support/RecordingKitError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_events;

class Service : public Core::ReferencedObject {
public:
    explicit Service(std::string name) : m_name(std::move(name)) { g_events.push_back("create " + m_name); }
    ~Service() override { g_events.push_back("release " + m_name); }

private:
    std::string m_name;
};

// A record holds a plain function pointer, so the name travels as a template argument; that takes
// a constant array with static storage, not a string literal.
template <const char* Name>
void* createService()
{
    return new Service(Name);
}

void releaseService(void* p) { static_cast<Service*>(p)->removeReference(); }

constexpr char kRegistry[] = "Registry";
constexpr char kStrings[] = "StringDatabase";
constexpr char kMessages[] = "MessageCentral";

// Counted singletons made from the list live inside the memory system: made after it starts,
// released before it quits, they come from the main thread's heap and leave nothing behind.
TEST(SingletonLifetime, CountedSingletonsComeAndGoInsideTheMemorySystem)
{
    std::vector<kit::SingletonRecord*> others;
    while (kit::SingletonRecord* r = kit::SingletonList::head()) {
        others.push_back(r);
        kit::SingletonList::remove(*r);
    }
    kit::SingletonRecord messages{kMessages, &createService<kMessages>, &releaseService};
    kit::SingletonRecord strings{kStrings, &createService<kStrings>, &releaseService};
    kit::SingletonRecord registry{kRegistry, &createService<kRegistry>, &releaseService};
    // Without a create function createAll has nothing to call for this record, so its instance is
    // set by hand below.
    kit::SingletonRecord fsRoot{"FsRoot", nullptr, &releaseService}; // made by start-up itself
    kit::SingletonList::push(fsRoot);
    kit::SingletonList::push(messages);
    kit::SingletonList::push(strings);
    // Pushing adds in front: Registry, pushed last, is created first and released last.
    kit::SingletonList::push(registry);

    testsupport::RecordingKitError errors;
    {
        Core::Core core;
        kit::MemoryRouter::setCurrent(&core.initMemorySystem(Core::Core::kMemoryModeChecking));
        auto& checking = static_cast<kit::CheckingMemorySystem*>(core.memorySystem())->checkingAllocator();
        kit::SingletonList::createAll();
        fsRoot.instance = new Service("FsRoot");
        EXPECT_EQ(checking.liveBlocks(), 4U);
        kit::SingletonList::releaseAll();
        EXPECT_EQ(checking.liveBlocks(), 0U);
        // Detached before the memory system quits, so the router does not keep pointing at it.
        kit::MemoryRouter::setCurrent(nullptr);
        core.quitMemorySystem();
    }
    EXPECT_TRUE(errors.messages().empty());
    EXPECT_EQ(g_events, (std::vector<std::string>{"create Registry", "create StringDatabase", "create MessageCentral",
                                                  "create FsRoot", "release FsRoot", "release MessageCentral",
                                                  "release StringDatabase", "release Registry"}));

    for (auto* r : {&fsRoot, &messages, &strings, &registry}) {
        kit::SingletonList::remove(*r);
    }
    // Pushed back from last to first, which restores the former order.
    for (auto it = others.rbegin(); it != others.rend(); ++it) {
        kit::SingletonList::push(**it);
    }
}

} // namespace
