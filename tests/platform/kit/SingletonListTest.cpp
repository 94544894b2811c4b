#include "platform/kit/SingletonList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_events;
int g_nullOnce = 0;

template <int N>
void* create()
{
    g_events.push_back("create " + std::to_string(N));
    return new int(N);
}

void release(void* p)
{
    auto* v = static_cast<int*>(p);
    g_events.push_back("release " + std::to_string(*v));
    delete v;
}

void* createAfterRetry()
{
    if (g_nullOnce++ == 0) {
        g_events.push_back("not yet");
        return nullptr;
    }
    g_events.push_back("create 9");
    return new int(9);
}

TEST(SingletonList, CreatesFromTheHeadAndReleasesInRegistrationOrder)
{
    kit::SingletonRecord one{"One", &create<1>, &release};
    kit::SingletonRecord two{"Two", nullptr, &release}; // made elsewhere
    kit::SingletonRecord three{"Three", &createAfterRetry, &release};
    kit::SingletonRecord four{"Four", &create<4>, &release};
    // Detach whatever the program registered so the test sees only its own records.
    std::vector<kit::SingletonRecord*> others;
    while (kit::SingletonRecord* r = kit::SingletonList::head()) {
        others.push_back(r);
        kit::SingletonList::remove(*r);
    }

    kit::SingletonList::push(one);
    kit::SingletonList::push(two);
    kit::SingletonList::push(three);
    kit::SingletonList::push(four);
    two.instance = new int(2);

    kit::SingletonList::createAll();
    kit::SingletonList::releaseAll();
    EXPECT_EQ(g_events, (std::vector<std::string>{"create 4", "not yet", "create 1", "create 9", "release 1",
                                                  "release 2", "release 9", "release 4"}));
    EXPECT_EQ(one.instance, nullptr);

    for (auto* r : {&one, &two, &three, &four}) {
        kit::SingletonList::remove(*r);
    }
    for (auto it = others.rbegin(); it != others.rend(); ++it) {
        kit::SingletonList::push(**it);
    }
}

} // namespace
