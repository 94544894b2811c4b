/*
 * Exercises sets of named parameters and the stack that searches several such sets. The first
 * tests change sets in memory and follow revision numbers, reference counts and the order of the
 * parameters. The later ones write sets to an archive, compare the bytes with a hand-built image
 * and read them back, also from images that are altered or damaged. Names are interned, so
 * look-ups and comparisons work on the pointer that interning returns and not on the text.
 */
#include "RenderTypesFixture.h"

#include "core/StringDatabase.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/DeviceObjects/StateSetStack.h"
#include "render/RefParameter.h"
#include "render/TextureParameter.h"
#include "render/VectorParameter.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

namespace {

using Core::RefPtr;
using Render::BaseParameter;
using Render::StateSet;
using Render::StateSetStack;
using Render::VectorParameter;
using Serialization::LoadError;
using Serialization::TypeLibrary;
using TestSupport::Bytes;
using TestSupport::hex;

// Only x differs between the test parameters; y and z are 0 and w is 1, which the expected archive
// bytes below rely on.
RefPtr<VectorParameter> vector(const char* name, float x)
{
    return Core::makeRef<VectorParameter>(name, Render::Vector4{x, 0.0f, 0.0f, 1.0f});
}

// The cast is unchecked, so this may be called only with parameters known to be vectors.
float xOf(const BaseParameter* parameter) { return static_cast<const VectorParameter*>(parameter)->getValue().x; }

class StateSets : public RenderTest::RenderTypesFixture {
protected:
    // Equal texts give the same pointer, which is why tests can compare getName() with the result
    // of this call and pass that result to find and remove.
    const char* intern(const char* text) { return Core::StringDatabase::instance()->intern(text); }
};

// Each new set's revision is one above the one made before it; every change raises it by 1,
// and nothing else does.
TEST_F(StateSets, TheRevisionCountsConstructionsAndThenEveryChange)
{
    // The tests compare revisions with each other and not with fixed numbers, because the count
    // runs across sets and earlier tests may have made some.
    const auto first = Core::makeRef<StateSet>();
    const auto second = Core::makeRef<StateSet>();
    EXPECT_EQ(second->revision(), first->revision() + 1);
    const auto made = device->create<StateSet>();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->revision(), second->revision() + 1) << "the device's sets count alike";

    const std::int32_t start = first->revision();
    // Kept to show at the end that changes to the first set, including an assignment from this
    // one, leave its revision alone.
    const std::int32_t secondStart = second->revision();
    const auto fog = vector("g_fog", 1.0f);
    first->add(fog.get());
    EXPECT_EQ(first->revision(), start + 1);

    // Built with a null texture, so the parameter has a name but no value. The set ignores it just
    // as it ignores the null pointer after it.
    const auto noTexture = Core::makeRef<Render::TextureParameter>("g_stone", device.get(), nullptr, nullptr);
    first->add(noTexture.get());
    first->add(nullptr);
    EXPECT_EQ(first->revision(), start + 1) << "a parameter without value changes nothing";
    EXPECT_EQ(first->count(), 1u);
    EXPECT_EQ(first->find(intern("g_stone")), nullptr);

    // Removing a name that is not stored returns false and is no change.
    EXPECT_FALSE(first->remove(intern("g_absent")));
    EXPECT_EQ(first->revision(), start + 1);

    // The RefPtr made here goes away at the end of the statement; the parameter lives on because
    // the set takes a reference of its own.
    first->add(vector("g_fog", 2.0f).get());
    EXPECT_EQ(first->revision(), start + 2) << "a replacement is a change";
    // The second set is empty, so this empties the first one. It counts as a single change however
    // many parameters go or come.
    first->assign(second->parameters());
    EXPECT_EQ(first->revision(), start + 3) << "replacing everything counts once";
    EXPECT_EQ(first->count(), 0u);
    first->add(fog.get());
    // One add and one remove, each raising the revision by one: from start + 3 to start + 5.
    EXPECT_TRUE(first->remove(intern("g_fog")));
    EXPECT_EQ(first->revision(), start + 5);
    EXPECT_EQ(second->revision(), secondStart) << "other sets are untouched";
}

// A name holds one parameter: a new one under it keeps the count and the place and releases
// the old one once; storing the same parameter again keeps it.
TEST_F(StateSets, AParameterUnderAStoredNameReplacesTheOldOneInItsPlace)
{
    StateSet set;
    const auto a = vector("a", 1.0f);
    const auto b = vector("b", 2.0f);
    const auto c = vector("c", 3.0f);
    set.add(a.get());
    set.add(b.get());
    set.add(c.get());
    // One reference from the local pointer and one from the set.
    EXPECT_EQ(b->referenceCount(), 2u);

    const auto newB = vector("b", 20.0f);
    set.add(newB.get());
    EXPECT_EQ(set.count(), 3u);
    EXPECT_EQ(b->referenceCount(), 1u) << "the old parameter was released exactly once";
    EXPECT_EQ(set.find(intern("b")), newB.get());

    // Storing the very same object must neither add a reference nor give up the one the set holds.
    set.add(newB.get());
    EXPECT_EQ(newB->referenceCount(), 2u);
    EXPECT_EQ(set.count(), 3u);

    // The list starts with one entry to show that collecting appends: 1 + 3 gives the returned 4,
    // which is the list's length and not the number added.
    std::vector<BaseParameter*> list{a.get()};
    EXPECT_EQ(set.collectParameters(list), 4u) << "appended to what the list held";
    EXPECT_EQ(list, (std::vector<BaseParameter*>{a.get(), a.get(), newB.get(), c.get()}));
    // The list contains this parameter twice, yet the count is still the local pointer plus the
    // set. The pointers in it are good only while something else keeps the parameters alive.
    EXPECT_EQ(a->referenceCount(), 2u) << "the list holds no references";

    // A removed name stored again goes last.
    EXPECT_TRUE(set.remove(intern("a")));
    EXPECT_EQ(a->referenceCount(), 1u);
    set.add(a.get());
    list.clear();
    set.collectParameters(list);
    EXPECT_EQ(list, (std::vector<BaseParameter*>{newB.get(), c.get(), a.get()}));
}

TEST_F(StateSets, AssigningTakesTheOtherSetsParametersWithReferencesOfItsOwn)
{
    StateSet source;
    StateSet target;
    const auto a = vector("a", 1.0f);
    const auto b = vector("b", 2.0f);
    const auto old = vector("old", 3.0f);
    source.add(a.get());
    source.add(b.get());
    target.add(old.get());

    // Assigning replaces what the target held, so "old" is released. The parameters themselves are
    // shared and not copied: three references are the local pointer, the source and the target.
    target.assign(source.parameters());
    EXPECT_EQ(old->referenceCount(), 1u);
    EXPECT_EQ(a->referenceCount(), 3u);
    EXPECT_EQ(target.find(intern("a")), a.get());
    EXPECT_EQ(target.find(intern("old")), nullptr);

    // The argument is the target's own map. Emptying the set before reading the argument would
    // lose everything, so both the count and the references are checked.
    target.assign(target.parameters());
    EXPECT_EQ(target.count(), 2u) << "a set may take its own map";
    EXPECT_EQ(a->referenceCount(), 3u);
}

// Ready when every parameter's resource is loaded; an empty set is ready.
TEST_F(StateSets, ASetIsReadyWhenEveryParameterIs)
{
    StateSet set;
    EXPECT_TRUE(set.isReady());
    set.add(vector("g_fog", 1.0f).get());
    EXPECT_TRUE(set.isReady());
    const auto texture = resource<Render::Texture>(stone);
    // This parameter has a texture and is therefore taken, although the texture is not loaded yet:
    // holding a value and being ready are separate conditions.
    set.add(Core::makeRef<Render::TextureParameter>("g_stone", device.get(), texture.get(), nullptr).get());
    EXPECT_FALSE(set.isReady());
    // Loading takes place over later ticks, so the test has to run them until the texture reports
    // itself loaded.
    texture->requestLoad();
    ASSERT_TRUE(tickUntil([&] { return texture->isLoaded(); }));
    // The set was not touched in between: readiness is asked of the parameters on each call and
    // not stored when they are added.
    EXPECT_TRUE(set.isReady());
}

// Look-ups go from the top of the stack down.
TEST_F(StateSets, TheStackAnswersFromTheMostRecentlyPushedSet)
{
    // The sets are declared before the stack and so outlive it. They have to, because the stack
    // keeps them without a reference.
    StateSet a;
    StateSet b;
    const auto inA = vector("shared", 1.0f);
    const auto inB = vector("shared", 2.0f);
    const auto onlyA = vector("onlyA", 3.0f);
    a.add(inA.get());
    a.add(onlyA.get());
    b.add(inB.get());

    const auto stack = device->create<StateSetStack>();
    ASSERT_TRUE(stack);
    EXPECT_FALSE(stack->pop()) << "an empty stack";
    EXPECT_EQ(stack->find(intern("shared")), nullptr);
    stack->push(&a);
    stack->push(&b);
    EXPECT_EQ(stack->find(intern("shared")), inB.get());
    // A name missing from the top set is looked for in the one below.
    EXPECT_EQ(stack->find(intern("onlyA")), onlyA.get());
    EXPECT_EQ(stack->find(intern("absent")), nullptr);
    // The result tells whether a set is left after the pop, not whether one was removed: popping b
    // leaves a and gives true, while popping a below gives false although it does take a off.
    EXPECT_TRUE(stack->pop());
    EXPECT_EQ(stack->find(intern("shared")), inA.get());
    EXPECT_FALSE(stack->pop());
    EXPECT_EQ(stack->find(intern("shared")), nullptr);
    EXPECT_EQ(a.referenceCount(), 1u) << "the stack holds no references";
}

// Two sets in one archive that share a parameter write its body once; reading gives one shared
// parameter again.
TEST_F(StateSets, ASharedParameterIsWrittenOnceAndReadBackAsOneObject)
{
    const auto shared = vector("g_fog", 1.5f);
    const auto own = vector("g_tint", 2.5f);
    const auto first = Core::makeRef<StateSet>();
    const auto second = Core::makeRef<StateSet>();
    first->add(shared.get());
    second->add(own.get());
    second->add(shared.get());

    // The body of a stored vector parameter. The length before the name counts the closing zero,
    // so "g_fog" is stored with 6, and the four floats follow as bit patterns.
    const auto vectorBody = [](Bytes& b, const std::string& name, float x) {
        b.u8(0).u8(0).u32(static_cast<std::uint32_t>(name.size() + 1)).text(name).u8(0).u8(0);
        b.u32(std::bit_cast<std::uint32_t>(x)).u32(0).u32(0).u32(std::bit_cast<std::uint32_t>(1.0f));
    };
    const std::uint32_t setKey = TypeLibrary::keyOf("Render::StateSet");
    const std::uint32_t vectorKey = TypeLibrary::keyOf("Render::VectorParameter");
    Bytes expected;
    // An object begins with its type key, a version byte and its number; for a set, the count of
    // its parameters comes next. Numbers are given in the order of first writing: first set 1,
    // g_fog 2, second set 3, g_tint 4.
    expected.u32(setKey).u8(0).u32(0x31000001).u32(1);
    expected.u32(vectorKey).u8(0).u32(0x31000002);
    vectorBody(expected, "g_fog", 1.5f);
    expected.u32(setKey).u8(0).u32(0x31000003).u32(2);
    expected.u32(vectorKey).u8(0).u32(0x31000004);
    vectorBody(expected, "g_tint", 2.5f);
    // The second mention of g_fog is its head alone. The number 2 was already written, so no body
    // follows, and the reader takes the object it has.
    expected.u32(vectorKey).u8(0).u32(0x31000002);
    const std::vector<std::uint8_t> bytes = save({first.get(), second.get()});
    // Compared as hexadecimal text, so that a failure shows where the bytes differ.
    EXPECT_EQ(hex(bytes), hex(expected));

    const auto loaded = load<StateSet>(bytes, 2);
    ASSERT_EQ(loaded.size(), 2u) << lastResult.describe();
    BaseParameter* once = loaded[0]->find(intern("g_fog"));
    ASSERT_NE(once, nullptr);
    // The same pointer, not just an equal value: sharing survives the round trip.
    EXPECT_EQ(loaded[1]->find(intern("g_fog")), once);
    EXPECT_EQ(loaded[1]->count(), 2u);
    EXPECT_FLOAT_EQ(xOf(loaded[1]->find(intern("g_tint"))), 2.5f);
    EXPECT_EQ(once->referenceCount(), 2u) << "held by the two sets only, once the archive is gone";
}

// A stored parameter without value is read but not taken; a stored set keeps its parameters'
// order.
TEST_F(StateSets, AReadSetTakesOnlyTheParametersThatHoldTheirValue)
{
    const auto vs = resource<Render::VertexShader>(plainVsh);
    const auto set = Core::makeRef<StateSet>();
    // The shader and raster-state parameters are taken here because they hold a resource when they
    // are added.
    set->add(Core::makeRef<Render::VertexShaderParameter>("!VertexShader!", vs.get(), device.get()).get());
    set->add(vector("g_fog", 1.0f).get());
    set->add(Core::makeRef<Render::RasterStateParameter>("!RasterState!",
                                                         resource<RenderTest::RasterState>(noCull).get(), device.get())
                 .get());

    // The raster state's file is gone by the time the set is read: its factory makes nothing.
    std::vector<std::uint8_t> bytes = save({set.get()});
    // The identifier is looked up by its stored bytes, so the test needs no fixed offset into the
    // archive.
    Bytes renamed;
    renamed.u32(noCull);
    const auto at = std::search(bytes.begin(), bytes.end(), renamed.get().begin(), renamed.get().end());
    // Stops the test if the identifier is not found; the fill below would otherwise write past the
    // end.
    ASSERT_NE(at, bytes.end());
    // Overwrites exactly the four bytes of the identifier. The length stays the same, so the rest
    // of the archive can still be read.
    std::fill(at, at + 4, std::uint8_t{0xEE});

    // A resource that cannot be made does not fail the load. Its parameter is read, ends up
    // without value and is left out, while the other two keep their order.
    const auto loaded = loadOne<StateSet>(bytes);
    ASSERT_TRUE(loaded) << lastResult.describe();
    std::vector<BaseParameter*> list;
    loaded->collectParameters(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->getName(), intern("!VertexShader!"));
    EXPECT_EQ(list[1]->getName(), intern("g_fog"));
    EXPECT_EQ(loaded->find(intern("!RasterState!")), nullptr);
}

// A stored set that names a parameter twice reads as adding them in order does: the later one
// in the earlier one's place, counted once.
TEST_F(StateSets, AStoredNameThatComesTwiceKeepsTheLaterParameterInTheEarliersPlace)
{
    const std::uint32_t vectorKey = TypeLibrary::keyOf("Render::VectorParameter");
    // Unlike the helper of the same name in the test before, this one writes the head too and
    // stores 0 for w.
    const auto vectorBody = [vectorKey](Bytes& b, std::uint32_t number, const std::string& name, float x) {
        b.u32(vectorKey).u8(0).u32(0x31000000 | number);
        b.u8(0).u8(0).u32(static_cast<std::uint32_t>(name.size() + 1)).text(name).u8(0).u8(0);
        b.u32(std::bit_cast<std::uint32_t>(x)).u32(0).u32(0).u32(0);
    };
    // Built by hand, because a set in memory cannot hold one name twice and so could not be saved
    // like this.
    Bytes stored;
    // Three entries are announced, but the set that is read counts two.
    stored.u32(TypeLibrary::keyOf("Render::StateSet")).u8(0).u32(0x31000001).u32(3);
    vectorBody(stored, 2, "a", 1.0f);
    vectorBody(stored, 3, "b", 2.0f);
    vectorBody(stored, 4, "a", 3.0f);
    const auto loaded = loadOne<StateSet>(stored);
    ASSERT_TRUE(loaded) << lastResult.describe();
    std::vector<BaseParameter*> list;
    loaded->collectParameters(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->getName(), intern("a"));
    EXPECT_FLOAT_EQ(xOf(list[0]), 3.0f);
    EXPECT_EQ(list[1]->getName(), intern("b"));
    EXPECT_EQ(list[0]->referenceCount(), 1u) << "held by the set alone, once the archive is gone";

    // Written again, the set holds what it took.
    Bytes again;
    // The count is now 2 and the objects are numbered afresh: the surviving "a" was number 4 in
    // the first archive and is number 2 in this one.
    again.u32(TypeLibrary::keyOf("Render::StateSet")).u8(0).u32(0x31000001).u32(2);
    vectorBody(again, 2, "a", 3.0f);
    vectorBody(again, 3, "b", 2.0f);
    EXPECT_EQ(hex(save({loaded.get()})), hex(again));
}

// Damaged sets from outside are refused with the reason; the game's own data ends the process
// with the type library's reports.
TEST_F(StateSets, DamagedStoredSetsAreRefused)
{
    const std::uint32_t setKey = TypeLibrary::keyOf("Render::StateSet");
    // Gives the start of a stored set with the chosen count, to which each case adds its own
    // damaged rest.
    const auto setHead = [setKey](std::uint32_t count) {
        Bytes b;
        b.u32(setKey).u8(0).u32(0x31000001).u32(count);
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        LoadError reason;
    };
    // Each image is sound up to one point, so that the reason given can be traced to that point.
    // In the first, 100 parameters are announced with just four bytes left; in the last, a
    // vector's body breaks off after one byte.
    const Case cases[] = {
        {"more parameters than the bytes left hold", setHead(100).u32(0xFFFFFFFF), LoadError::CountTooLarge},
        {"an unknown type key", setHead(1).u32(0x12345678).u8(0).u32(0x31000002), LoadError::UnknownType},
        {"a material data in place of a parameter",
         setHead(1).u32(TypeLibrary::keyOf("Render::MaterialData")).u8(0).u32(0x31000002).u32(0).u32(0xFFFFFFFF),
         LoadError::WrongClass},
        {"the set itself in place of a parameter", setHead(1).u32(setKey).u8(0).u32(0x31000001), LoadError::WrongClass},
        {"a parameter's import that was not registered",
         setHead(1).u32(TypeLibrary::keyOf("Render::VectorParameter")).u8(0).u32(0x63000002),
         LoadError::UnregisteredImport},
        {"a newer parameter version",
         setHead(1).u32(TypeLibrary::keyOf("Render::VectorParameter")).u8(1).u32(0x31000002), LoadError::NewerVersion},
        {"the end missing", setHead(1).u32(TypeLibrary::keyOf("Render::VectorParameter")).u8(0).u32(0x31000002).u8(0),
         LoadError::ShortRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(loadOne<StateSet>(c.bytes));
        // A refused load returns null; the reason is kept in the last result, and its description
        // is printed when the two do not match.
        EXPECT_EQ(lastResult.error(), c.reason) << lastResult.describe();
    }
    // Null entries are no parameters: the set is read without them.
    const auto withNulls = loadOne<StateSet>(setHead(2).u32(0xFFFFFFFF).u32(0xFFFFFFFF));
    ASSERT_TRUE(withNulls) << lastResult.describe();
    EXPECT_EQ(withNulls->count(), 0u);

    // The same bytes as in the unknown-type case above, read this time in the mode that ends the
    // process.
    const std::vector<std::uint8_t> unknown = setHead(1).u32(0x12345678).u8(0).u32(0x31000002);
    // The statement runs in a child process, so the exit does not end the test run, and the
    // message is matched against what the child wrote to its error output.
    EXPECT_DEATH(
        {
            kit::MemoryStreamReader stream(unknown.data(), unknown.size());
            Serialization::BinaryInArchive in(stream, Serialization::ReadMode::Fatal);
            RefPtr<StateSet> read;
            library().loadConstruct(in, read);
        },
        "Error in 'Serialization::TypeLibrary::loadConstruct' :\nFailed to load_construct object. Type unknown!");
}

// A parameter of a class the library does not know cannot be written.
TEST_F(StateSets, WritingAParameterOfAnUnregisteredClassIsFatal)
{
    // Adds nothing to its base but a type of its own. The base class is registered, and the test
    // shows that this does not carry over to a derived one.
    class Unregistered : public VectorParameter {
    public:
        Unregistered()
            : VectorParameter("g_odd", {})
        {
        }
    };
    const auto set = Core::makeRef<StateSet>();
    // Adding the parameter works, since a set in memory does not ask the library about types; the
    // failure comes with saving.
    set->add(Core::makeRef<Unregistered>().get());
    EXPECT_DEATH(save({set.get()}), "Error in 'Serialization::TypeLibrary::saveConstruct' :\nThe polymorphic type you "
                                    "are trying to serialize is not registered!");
}

} // namespace
