/*
 * Exercises delegates, which call a set of bound member functions, and the counted handles that
 * keep each binding connected. connect returns a handle, equal bindings share one connection, and
 * the connection goes with its last handle, so many checks read handle counts and listener calls.
 * Later tests change the delegate from inside a handler, nest invocations, check how Method hashes
 * and copies itself, and churn connections on several threads. Where handles are locals, their
 * listeners are declared first, so reverse destruction drops the handles before the listeners.
 */
#include "core/Messaging/Delegate.h"
#include "core/Messaging/Method.h"
#include "core/HashTypeName.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Core::Delegate;
using Core::Method;
using IntDelegate = Delegate<std::uint32_t>;
using Handle = IntDelegate::ConnectionRef;

struct Listener {
    void onTick(std::uint32_t value)
    {
        ++calls;
        last = value;
    }
    void onOther(std::uint32_t) { ++otherCalls; }
    int calls = 0;
    int otherCalls = 0;
    std::uint32_t last = 0;
};

std::atomic<int> g_delegatesDestroyed{0};

class CountingDelegate : public IntDelegate {
public:
    ~CountingDelegate() override { ++g_delegatesDestroyed; }
};

TEST(Delegate, InvokingWithoutConnectionsDoesNothing)
{
    auto delegate = Core::makeRef<IntDelegate>();
    delegate->invoke(0xFFFFFFFF);
    EXPECT_EQ(delegate->connectionCount(), 0u);
}

TEST(Delegate, EveryConnectedMethodReceivesTheArgument)
{
    auto delegate = Core::makeRef<IntDelegate>();
    Listener a;
    Listener b;
    Handle ha = delegate->connect(&a, &Listener::onTick);
    Handle hb = delegate->connect(&b, &Listener::onTick);
    Handle hc = delegate->connect(&a, &Listener::onOther);
    EXPECT_NE(ha, hb);
    EXPECT_NE(ha, hc);
    EXPECT_EQ(delegate->connectionCount(), 3u);
    delegate->invoke(0xFFFFFFFF);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.otherCalls, 1);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(a.last, 0xFFFFFFFFu);
}

TEST(Delegate, SameBindingTwiceSharesOneConnectionUntilBothHandlesGo)
{
    auto delegate = Core::makeRef<IntDelegate>();
    Listener listener;
    Handle first = delegate->connect(&listener, &Listener::onTick);
    // The binding is built by hand here, yet matches the one connect makes from the object and
    // function, so no second connection appears.
    Handle second = delegate->connect(Method<Listener, std::uint32_t>(&listener, &Listener::onTick));
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.get()->handleCount(), 2);
    EXPECT_EQ(delegate->connectionCount(), 1u);
    delegate->invoke(1);
    EXPECT_EQ(listener.calls, 1) << "one connection, one call";

    first.reset();
    EXPECT_FALSE(first);
    delegate->invoke(2);
    EXPECT_EQ(listener.calls, 2) << "one release leaves the subscription";

    second.reset();
    EXPECT_EQ(delegate->connectionCount(), 0u);
    delegate->invoke(3);
    EXPECT_EQ(listener.calls, 2) << "the last release unsubscribes";
}

TEST(Delegate, HandleCopiesAndAssignmentsCountTheConnection)
{
    auto delegate = Core::makeRef<IntDelegate>();
    Listener a;
    Listener b;
    Handle ha = delegate->connect(&a, &Listener::onTick);
    Handle hb = delegate->connect(&b, &Listener::onTick);

    Handle copy = ha;
    EXPECT_EQ(ha.get()->handleCount(), 2);
    copy = copy; // self-assignment keeps the count
    EXPECT_EQ(ha.get()->handleCount(), 2);

    copy = hb; // b counted first, then a uncounted
    EXPECT_EQ(ha.get()->handleCount(), 1);
    EXPECT_EQ(hb.get()->handleCount(), 2);

    Handle null;
    Handle nullCopy = null;
    EXPECT_FALSE(nullCopy);
    hb = null; // b keeps the copy's count
    EXPECT_EQ(copy.get()->handleCount(), 1);
    delegate->invoke(7);
    EXPECT_EQ(b.calls, 1);

    // A move hands the count over: the source turns null and the count stays 1.
    Handle moved = std::move(copy);
    EXPECT_FALSE(copy); // NOLINT: checking the moved-from handle
    EXPECT_EQ(moved.get()->handleCount(), 1);
    moved = Handle();
    delegate->invoke(8);
    EXPECT_EQ(b.calls, 1) << "assigning null dropped b's last handle";
    EXPECT_EQ(a.calls, 2);
}

TEST(Delegate, TheDelegateLivesWhileAConnectionDoes)
{
    g_delegatesDestroyed = 0;
    // A new delegate starts with one reference, held by the test. Once removeReference gives that
    // up, only the live connection keeps the delegate, and resetting the handle ends both.
    auto* delegate = new CountingDelegate();
    Listener listener;
    Handle handle = delegate->connect(&listener, &Listener::onTick);
    delegate->removeReference(); // the owner lets go
    EXPECT_EQ(g_delegatesDestroyed, 0);
    handle.reset();
    EXPECT_EQ(g_delegatesDestroyed, 1);
}

// Handlers that change the delegate while it is being invoked.
struct Reentrant {
    // Raw pointers in this struct add no reference, so the test keeps the delegate, the victim
    // handle and the listener alive during the invocation.
    IntDelegate* delegate = nullptr;
    Handle own;
    Handle* victim = nullptr;
    Handle added;
    Listener* toAdd = nullptr;
    int calls = 0;

    void dropOwn(std::uint32_t)
    {
        ++calls;
        // Drops the connection whose handler is running, so invoke has to cope with losing it
        // before the call returns.
        own.reset();
    }
    void dropVictim(std::uint32_t)
    {
        ++calls;
        if (victim != nullptr) {
            victim->reset();
        }
    }
    void connectAnother(std::uint32_t)
    {
        ++calls;
        if (!added) {
            added = delegate->connect(toAdd, &Listener::onTick);
        }
    }
};

TEST(Delegate, HandlerDroppingItsOwnLastHandleIsNotCalledAgain)
{
    auto delegate = Core::makeRef<IntDelegate>();
    Reentrant r;
    r.own = delegate->connect(&r, &Reentrant::dropOwn);
    delegate->invoke(1);
    delegate->invoke(2);
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(delegate->connectionCount(), 0u);
}

TEST(Delegate, ConnectionDroppedByAnEarlierHandlerIsSkipped)
{
    // Whichever of the two runs first drops the other's last handle: exactly one call, and
    // the dropped connection is neither called nor touched after its removal.
    for (int round = 0; round < 20; ++round) {
        // New listeners each round can sit at other addresses, and the hash of a binding includes
        // the object's address, so it can differ between rounds.
        auto delegate = Core::makeRef<IntDelegate>();
        std::vector<std::unique_ptr<Reentrant>> pair;
        pair.push_back(std::make_unique<Reentrant>());
        pair.push_back(std::make_unique<Reentrant>());
        Handle h0 = delegate->connect(pair[0].get(), &Reentrant::dropVictim);
        Handle h1 = delegate->connect(pair[1].get(), &Reentrant::dropVictim);
        // Each holds the address of the other's handle. If pair[0] runs first it resets h1,
        // pair[1] is skipped and h0 stays connected, and the reverse works alike; hence the sum of
        // calls is checked and not which one ran.
        pair[0]->victim = &h1;
        pair[1]->victim = &h0;
        delegate->invoke(0);
        EXPECT_EQ(pair[0]->calls + pair[1]->calls, 1);
        EXPECT_EQ(delegate->connectionCount(), 1u);
    }
}

TEST(Delegate, ConnectionMadeDuringAnInvocationIsCalledFromTheNextOne)
{
    auto delegate = Core::makeRef<IntDelegate>();
    // Declared before r, because r.added ends up connected to it and must be dropped first.
    Listener late;
    Reentrant r;
    r.delegate = delegate.get();
    r.toAdd = &late;
    Handle h = delegate->connect(&r, &Reentrant::connectAnother);
    delegate->invoke(1);
    EXPECT_EQ(late.calls, 0);
    delegate->invoke(2);
    EXPECT_EQ(late.calls, 1);
    EXPECT_EQ(late.last, 2u);
}

struct Nested {
    IntDelegate* delegate = nullptr;
    std::vector<std::uint32_t> seen;
    void onValue(std::uint32_t value)
    {
        seen.push_back(value);
        if (value > 0) {
            // Re-enters the same delegate while the outer invocation is still in progress; value 0
            // ends the recursion.
            delegate->invoke(value - 1);
        }
    }
};

TEST(Delegate, NestedInvocationsOnOneThreadKeepTheirOwnSnapshots)
{
    auto delegate = Core::makeRef<IntDelegate>();
    Nested nested;
    nested.delegate = delegate.get();
    std::vector<Listener> listeners(20); // enough to make the scratch stack grow while nested
    std::vector<Handle> handles;
    for (Listener& l : listeners) {
        handles.push_back(delegate->connect(&l, &Listener::onTick));
    }
    handles.push_back(delegate->connect(&nested, &Nested::onValue));
    delegate->invoke(3);
    EXPECT_EQ(nested.seen, (std::vector<std::uint32_t>{3, 2, 1, 0}));
    for (const Listener& l : listeners) {
        // The values 3, 2, 1 and 0 make four invocations, and each must call every listener once,
        // even when a nested one ran in the middle.
        EXPECT_EQ(l.calls, 4);
    }
}

struct Base {
    virtual ~Base() = default;
    void onValue(std::uint32_t v) { total += v; }
    std::uint32_t total = 0;
};
struct Derived : Base {};

TEST(Method, HashDependsOnlyOnObjectAndMemberFunction)
{
    Derived d;
    // onValue is inherited, so &Derived::onValue already has the type of a pointer to a Base
    // member. Both methods thus name the same function and object although their template
    // arguments differ.
    Method<Derived, std::uint32_t> viaDerived(&d, &Derived::onValue);
    Method<Base, std::uint32_t> viaBase(&d, &Base::onValue);
    EXPECT_TRUE(viaDerived.isMethod());
    EXPECT_EQ(viaDerived.hash(), viaBase.hash());
    EXPECT_TRUE(viaDerived.equals(viaBase));
    EXPECT_TRUE(viaBase.equals(viaDerived));

    void (Base::*function)(std::uint32_t) = &Base::onValue;
    const void* object = static_cast<Base*>(&d);
    // The hash covers the raw bytes of the member pointer and of the object address, each hashed
    // alone and combined with XOR. The static type of the Method takes no part, so equal bindings
    // made through different types share a connection.
    EXPECT_EQ(viaBase.hash(), Serialization::hashTypeName(&function, sizeof(function)) ^
                                  Serialization::hashTypeName(&object, sizeof(object)));

    Derived other;
    Method<Derived, std::uint32_t> otherObject(&other, &Derived::onValue);
    EXPECT_FALSE(viaDerived.equals(otherObject));

    auto delegate = Core::makeRef<IntDelegate>();
    Handle first = delegate->connect(viaDerived);
    Handle second = delegate->connect(viaBase);
    EXPECT_EQ(first, second);
    delegate->invoke(5);
    EXPECT_EQ(d.total, 5u);
}

TEST(Method, CloneAndCopyIntoStorage)
{
    Listener listener;
    using M = Method<Listener, std::uint32_t>;
    const M method(&listener, &Listener::onTick);

    // adopt takes over the reference that clone returns; adding another would leave the count at
    // 2.
    Core::RefPtr<M> clone = Core::RefPtr<M>::adopt(method.clone());
    EXPECT_EQ(clone->referenceCount(), 1);
    EXPECT_TRUE(clone->equals(method));
    clone->invoke(4);
    EXPECT_EQ(listener.last, 4u);

    // Null storage or a buffer one byte short yields null, so a caller has to test the result
    // before using the copy.
    EXPECT_EQ(method.copyInto(nullptr, sizeof(M)), nullptr);
    alignas(M) unsigned char storage[sizeof(M)];
    EXPECT_EQ(method.copyInto(storage, sizeof(M) - 1), nullptr);
    M* copy = method.copyInto(storage, sizeof(storage));
    ASSERT_EQ(static_cast<void*>(copy), static_cast<void*>(storage));
    EXPECT_EQ(copy->referenceCount(), 1);
    EXPECT_EQ(copy->hash(), method.hash());
    copy->invoke(9);
    EXPECT_EQ(listener.last, 9u);
    // The copy sits in a local buffer that nobody deletes, so its destructor has to be run in
    // place.
    std::destroy_at(copy);
}

struct Grower {
    // Appends the current size, so two handlers on one vector leave 0, 1 whichever runs first.
    void onArray(std::vector<int>& values) { values.push_back(static_cast<int>(values.size())); }
    void onFloat(float value) { sum += value; }
    float sum = 0;
};

TEST(Delegate, ReferenceAndFloatArguments)
{
    auto arrays = Core::makeRef<Delegate<std::vector<int>&>>();
    auto floats = Core::makeRef<Delegate<float>>();
    Grower a;
    Grower b;
    auto h1 = arrays->connect(&a, &Grower::onArray);
    auto h2 = arrays->connect(&b, &Grower::onArray);
    auto h3 = floats->connect(&a, &Grower::onFloat);
    std::vector<int> values;
    arrays->invoke(values);
    EXPECT_EQ(values, (std::vector<int>{0, 1})) << "both handlers changed the caller's array";
    floats->invoke(0.25f);
    floats->invoke(0.5f);
    EXPECT_FLOAT_EQ(a.sum, 0.75f);
}

TEST(Delegate, ConcurrentLastReleaseAndReconnectOfOneBindingStaySound)
{
    // Handles go on any thread: two threads keep connecting and dropping the same binding
    // while a third drops and re-takes another one; the owner invokes meanwhile.
    auto delegate = Core::makeRef<IntDelegate>();
    Listener shared;
    Listener other;
    std::atomic<bool> stop{false};
    // Each pass takes two handles to one connection and releases both, the second at the end of
    // the loop body. With t1 and t2 on the same binding, a connect can meet the other thread's
    // last release.
    auto churn = [&](Listener* target) {
        for (int i = 0; i < 20000; ++i) {
            Handle h = delegate->connect(target, &Listener::onTick);
            Handle copy = h;
            h.reset();
        }
    };
    std::thread t1(churn, &shared);
    std::thread t2(churn, &shared);
    std::thread t3(churn, &other);
    // Only this thread invokes, so the listeners' plain counters have a single writer.
    std::thread owner([&] {
        while (!stop.load()) {
            delegate->invoke(1);
        }
    });
    t1.join();
    t2.join();
    t3.join();
    // Set after the churning threads are joined, so the owner keeps invoking until they are done.
    stop = true;
    owner.join();
    EXPECT_EQ(delegate->connectionCount(), 0u);
    Handle again = delegate->connect(&shared, &Listener::onTick);
    // A count of 1 shows that the new connection inherited nothing from the released ones.
    EXPECT_EQ(again.get()->handleCount(), 1);
    EXPECT_EQ(delegate->connectionCount(), 1u);
}

} // namespace
