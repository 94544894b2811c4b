/*
 * Checks an intrusive list of singleton records that creates instances from the head and releases
 * them in the order of registration. The create and release functions write to event logs, and the
 * tests compare these logs with the expected order. Two records are registered during static
 * initialisation, and the second test takes whatever is on the list off and puts it back, so both
 * tests can share the one global list.
 */
#include "platform/kit/SingletonList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_events;
// Counts the calls of createAfterRetry, so that only the first one returns null.
int g_nullOnce = 0;

template <int N>
void* create()
{
    g_events.push_back("create " + std::to_string(N));
    return new int(N);
}

// Expects an int made with new, as the create functions return it. The value has to be read for
// the log before the delete.
void release(void* p)
{
    auto* v = static_cast<int*>(p);
    g_events.push_back("release " + std::to_string(*v));
    delete v;
}

// Stands for a singleton that cannot be made at once: null asks the list to try again later.
void* createAfterRetry()
{
    if (g_nullOnce++ == 0) {
        g_events.push_back("not yet");
        return nullptr;
    }
    g_events.push_back("create 9");
    return new int(9);
}

// Kept apart from g_events, so neither test finds the other's entries in its log.
std::vector<std::string> g_staticEvents;

template <int N>
void* createStatic()
{
    g_staticEvents.push_back("create " + std::to_string(N));
    return new int(N);
}

void releaseStatic(void* p)
{
    auto* v = static_cast<int*>(p);
    g_staticEvents.push_back("release " + std::to_string(*v));
    delete v;
}

// Registered during static initialisation, in this order.
kit::SingletonRecord g_firstRecord{"First", &createStatic<1>, &releaseStatic};
kit::SingletonRegistrar g_firstRegistrar(g_firstRecord);
kit::SingletonRecord g_secondRecord{"Second", &createStatic<2>, &releaseStatic};
// Objects of one source file are initialised in the order of their definitions, so this record is
// pushed last and becomes the head.
kit::SingletonRegistrar g_secondRegistrar(g_secondRecord);

TEST(SingletonList, RegistrarsPutTheLastRegisteredAtTheHead)
{
    ASSERT_EQ(kit::SingletonList::head(), &g_secondRecord);
    ASSERT_EQ(g_secondRecord.next, &g_firstRecord);
    kit::SingletonList::createAll();
    kit::SingletonList::releaseAll();
    EXPECT_EQ(g_staticEvents, (std::vector<std::string>{"create 2", "create 1", "release 1", "release 2"}));
    g_staticEvents.clear();
}

TEST(SingletonList, CreatesFromTheHeadAndReleasesInRegistrationOrder)
{
    kit::SingletonRecord one{"One", &create<1>, &release};
    kit::SingletonRecord two{"Two", nullptr, &release}; // made elsewhere
    kit::SingletonRecord three{"Three", &createAfterRetry, &release};
    kit::SingletonRecord four{"Four", &create<4>, &release};
    // Detach whatever the program registered so the test sees only its own records.
    std::vector<kit::SingletonRecord*> others;
    // Removing the head makes the next record the head, so the loop ends with an empty list and
    // others holds the records from the head down.
    while (kit::SingletonRecord* r = kit::SingletonList::head()) {
        others.push_back(r);
        kit::SingletonList::remove(*r);
    }

    kit::SingletonList::push(one);
    kit::SingletonList::push(two);
    kit::SingletonList::push(three);
    kit::SingletonList::push(four);
    // This record has no create function. Its instance is set by hand, so createAll logs nothing
    // for it, while releaseAll still releases it.
    two.instance = new int(2);

    // The first pass goes 4, 3 (not yet), 1, and a further pass makes 9 for the third record. The
    // release then runs 1, 2, 9, 4, by registration and not by the time of creation.
    kit::SingletonList::createAll();
    kit::SingletonList::releaseAll();
    EXPECT_EQ(g_events, (std::vector<std::string>{"create 4", "not yet", "create 1", "create 9", "release 1",
                                                  "release 2", "release 9", "release 4"}));
    EXPECT_EQ(one.instance, nullptr);

    // The records are locals, so they must leave the global list before the function returns, or
    // it would point into a dead stack frame.
    for (auto* r : {&one, &two, &three, &four}) {
        kit::SingletonList::remove(*r);
    }
    // A push goes to the head, so pushing from the last to the first restores the original order.
    for (auto it = others.rbegin(); it != others.rend(); ++it) {
        kit::SingletonList::push(**it);
    }
}

} // namespace
