/*
 * Checks the table of named state sets that a material keeps, and the bytes it is saved to and
 * loaded from. In memory, a lookup by name falls back to the current set, which has a reference of
 * its own and so outlives its entry. For storage, the tests spell out expected or damaged bytes by
 * hand, compare or load them, and inspect the resulting objects and reference counts. Material
 * files hold the body alone and need the device registered as import 1, both when written and when
 * read. The last test ties the fuzz seeds on disk to what the writers produce.
 */
#include "RenderTypesFixture.h"

#include "core/StringDatabase.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/MatrixParameter.h"
#include "render/RefParameter.h"
#include "render/TextureParameter.h"
#include "render/VectorParameter.h"
#include "render/VertexInstanceShaderParameter.h"
#include "support/Bytes.h"
#include "support/RecordedReports.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Core::RefPtr;
using Render::MaterialData;
using Render::StateSet;
using Serialization::LoadError;
using Serialization::TypeLibrary;
using ::testing::HasSubstr;
using TestSupport::Bytes;
using TestSupport::hex;

class Materials : public RenderTest::RenderTypesFixture {
protected:
    // EXPECT_EQ on two character pointers compares addresses, so the name checks hold only when
    // both sides come from the same string database.
    const char* intern(const char* text) { return Core::StringDatabase::instance()->intern(text); }

    // A set holding one vector named after the set.
    static RefPtr<StateSet> setWith(const char* name)
    {
        auto set = Core::makeRef<StateSet>();
        set->add(Core::makeRef<Render::VectorParameter>(name, Render::Vector4{1, 2, 3, 4}).get());
        return set;
    }

    RefPtr<MaterialData> loadMat(const std::vector<std::uint8_t>& bytes, const char* file = "/backdrop.mat")
    {
        return MaterialData::load(device.get(), bytes.data(), bytes.size(), file);
    }

    // A stored entry or current set whose one parameter is a vertex shader of the device.
    Bytes& shaderSet(Bytes& b, std::uint32_t setNumber, std::uint32_t parameterNumber)
    {
        // The object number goes into the low bits of 0x31000000, and the set's body starts with
        // its count of one parameter. Callers pass numbers not yet used in the file, since a
        // repeated number stands for the object already read.
        b.u32(TypeLibrary::keyOf("Render::StateSet")).u8(0).u32(0x31000000 | setNumber).u32(1);
        b.u32(TypeLibrary::keyOf("Render::VertexShaderParameter")).u8(0).u32(0x31000000 | parameterNumber).u8(0);
        // Text lengths count the terminating zero: 14 characters give 15.
        b.u8(0).u32(15).text("!VertexShader!").u8(0);
        // The owner is written as 0x63000001, which is import 1, followed by the key of the
        // shader.
        return b.u32(Render::BaseParameter::kOwnerMarker).u8(0).u32(0x63000001).u32(plainVsh);
    }
};

// A pass without an entry of its own is served by the current entry.
TEST_F(Materials, PassesWithoutAnEntryOfTheirOwnGetTheCurrentEntry)
{
    MaterialData material;
    const auto first = setWith("first");
    const auto second = setWith("second");
    material.add("first", first.get());
    material.add("second", second.get());
    EXPECT_EQ(material.find(intern("neither")), nullptr) << "nothing is current yet";

    material.setDefault(nullptr);
    EXPECT_EQ(material.current(), first.get()) << "the first entry";
    EXPECT_EQ(material.find(intern("neither")), first.get());
    EXPECT_EQ(material.find(intern("second")), second.get());

    EXPECT_EQ(material.select("second"), second.get());
    EXPECT_EQ(material.find(intern("neither")), second.get());
    // Selecting a name without an entry clears the current set rather than keeping the old one, so
    // the fallback is gone while entries are still found by their own names.
    EXPECT_EQ(material.select("absent"), nullptr);
    EXPECT_EQ(material.find(intern("neither")), nullptr);
    EXPECT_EQ(material.find(intern("first")), first.get());

    material.setDefault("second");
    EXPECT_EQ(material.current(), second.get());
    material.setDefault("absent");
    EXPECT_EQ(material.current(), nullptr);
}

TEST_F(Materials, ADefaultWithoutNameOrEntriesIsFatal)
{
    MaterialData material;
    // With neither a name nor an entry there is nothing to make current. The pattern is a regular
    // expression, so the backslashes, the dot and the parentheses of the source position are
    // escaped.
    EXPECT_DEATH(material.setDefault(nullptr), "\\.\\\\DeviceObjects\\\\MaterialData\\(65\\) : Error in "
                                               "'Render::MaterialData::setDefault' :\nMaterial severly broken!\n");
}

// Entries are counted; the current entry stays usable when its entry goes.
TEST_F(Materials, EntriesAreReleasedWhenReplacedOrRemovedAndTheCurrentOneStaysValid)
{
    auto material = Core::makeRef<MaterialData>();
    const auto old = setWith("old");
    const auto replacement = setWith("new");
    material->add("pass", old.get());
    EXPECT_EQ(old->referenceCount(), 2u);
    material->add("pass", replacement.get());
    EXPECT_EQ(old->referenceCount(), 1u) << "released exactly once";
    EXPECT_EQ(material->entries().size(), 1u);
    // Adding the set that is already there must leave the count at 2, with no second reference and
    // no early release.
    material->add("pass", replacement.get());
    EXPECT_EQ(replacement->referenceCount(), 2u);

    material->setDefault("pass");
    // By now the set has three holders: the local variable, the entry and the current reference.
    // Removing the entry takes the count to 2, and removing an unknown name changes nothing.
    material->remove("pass");
    material->remove("absent");
    EXPECT_TRUE(material->entries().empty());
    EXPECT_EQ(material->current(), replacement.get());
    EXPECT_EQ(material->find(intern("pass")), replacement.get());
    EXPECT_EQ(replacement->referenceCount(), 2u) << "the current entry keeps its set";

    material->add("pass", old.get());
    // Selecting again moves the current reference from the replacement to the old set, which
    // leaves the replacement with its local variable alone. The old set then has three references,
    // and destroying the material drops two of them.
    material->select("pass");
    EXPECT_EQ(replacement->referenceCount(), 1u);
    material.reset();
    EXPECT_EQ(old->referenceCount(), 1u) << "the material data released its entries";
}

TEST_F(Materials, AMaterialIsReadyWhenEveryEntryIs)
{
    MaterialData material;
    EXPECT_TRUE(material.isReady());
    material.add("plain", setWith("g_fog").get());
    // An entry without a set does not hold readiness back, and neither does having no entries.
    material.add("none", nullptr);
    EXPECT_TRUE(material.isReady());
    const auto texture = resource<Render::Texture>(stone);
    const auto textured = setWith("g_fog");
    textured->add(Core::makeRef<Render::TextureParameter>("g_stone", device.get(), texture.get(), nullptr).get());
    material.add("textured", textured.get());
    // One texture that is not loaded makes the whole material unready. The answer follows the
    // texture: the same material turns ready once the load has ended, with no change to its
    // entries.
    EXPECT_FALSE(material.isReady());
    texture->requestLoad();
    ASSERT_TRUE(tickUntil([&] { return texture->isLoaded(); }));
    EXPECT_TRUE(material.isReady());
}

// The current entry written after the entries is the same object as the stored entry.
TEST_F(Materials, ACurrentEntryThatIsAlsoAnEntryReadsBackAsOneObject)
{
    const auto material = Core::makeRef<MaterialData>();
    const auto first = Core::makeRef<StateSet>();
    const auto second = Core::makeRef<StateSet>();
    material->add("first", first.get());
    material->add("second", second.get());
    material->select("second");

    const std::uint32_t setKey = TypeLibrary::keyOf("Render::StateSet");
    Bytes expected;
    // A new object is written as class key, zero byte, number and body. The material is 1 and its
    // sets are 2 and 3 in the order they are met; a set without parameters has just a count of 0
    // as its body.
    expected.u32(TypeLibrary::keyOf("Render::MaterialData")).u8(0).u32(0x31000001).u32(2);
    expected.u8(0).u32(6).text("first").u8(0).u32(setKey).u8(0).u32(0x31000002).u32(0);
    expected.u8(0).u32(7).text("second").u8(0).u32(setKey).u8(0).u32(0x31000003).u32(0);
    // The current set repeats number 3 without a body, which tells the reader to share the entry's
    // object.
    expected.u32(setKey).u8(0).u32(0x31000003);
    const std::vector<std::uint8_t> bytes = save({material.get()});
    EXPECT_EQ(hex(bytes), hex(expected));

    const auto loaded = loadOne<MaterialData>(bytes);
    ASSERT_TRUE(loaded) << lastResult.describe();
    ASSERT_EQ(loaded->entries().size(), 2u);
    EXPECT_EQ(loaded->entries()[0].name, intern("first"));
    EXPECT_EQ(loaded->entries()[1].name, intern("second"));
    EXPECT_EQ(loaded->current(), loaded->entries()[1].set.get());
    EXPECT_EQ(loaded->find(intern("other")), loaded->find(intern("second")));

    // Without a current entry the last reference is null.
    const auto none = Core::makeRef<MaterialData>();
    const auto noCurrent = loadOne<MaterialData>(save({none.get()}));
    ASSERT_TRUE(noCurrent);
    EXPECT_EQ(noCurrent->current(), nullptr);
}

// An entry stored without a set is a null reference; a name stored twice reads as adding both
// in order does: one entry, the later set, in the earlier entry's place.
TEST_F(Materials, EntriesWithoutSetOrWithARepeatedNameReadAsAddingThemDoes)
{
    const auto material = Core::makeRef<MaterialData>();
    material->add("none", nullptr);
    const std::uint32_t materialKey = TypeLibrary::keyOf("Render::MaterialData");
    Bytes expected;
    expected.u32(materialKey).u8(0).u32(0x31000001).u32(1);
    // The null reference is 0xFFFFFFFF alone, with no class key before it.
    expected.u8(0).u32(5).text("none").u8(0).u32(0xFFFFFFFF);
    expected.u32(0xFFFFFFFF);
    const std::vector<std::uint8_t> bytes = save({material.get()});
    EXPECT_EQ(hex(bytes), hex(expected));
    const auto loaded = loadOne<MaterialData>(bytes);
    ASSERT_TRUE(loaded) << lastResult.describe();
    ASSERT_EQ(loaded->entries().size(), 1u);
    EXPECT_EQ(loaded->entries()[0].name, intern("none"));
    EXPECT_FALSE(loaded->entries()[0].set);
    EXPECT_EQ(save({loaded.get()}), bytes);

    const std::uint32_t setKey = TypeLibrary::keyOf("Render::StateSet");
    Bytes twice;
    // The count of 3 is what is stored, not what remains: the third record replaces the set of the
    // first and keeps its place, leaving two entries.
    twice.u32(materialKey).u8(0).u32(0x31000001).u32(3);
    twice.u8(0).u32(5).text("pass").u8(0).u32(setKey).u8(0).u32(0x31000002).u32(0);
    twice.u8(0).u32(6).text("other").u8(0).u32(0xFFFFFFFF);
    twice.u8(0).u32(5).text("pass").u8(0).u32(setKey).u8(0).u32(0x31000003).u32(0);
    // The trailing reference names number 2, the set that the later record replaces, so the
    // current set and the entry end up as different objects.
    twice.u32(setKey).u8(0).u32(0x31000002);
    const auto read = loadOne<MaterialData>(twice);
    ASSERT_TRUE(read) << lastResult.describe();
    ASSERT_EQ(read->entries().size(), 2u);
    EXPECT_EQ(read->entries()[0].name, intern("pass"));
    EXPECT_EQ(read->entries()[1].name, intern("other"));
    ASSERT_TRUE(read->entries()[0].set);
    ASSERT_NE(read->current(), nullptr);
    EXPECT_NE(read->entries()[0].set.get(), read->current()) << "the later set took the entry";
    EXPECT_EQ(read->current()->referenceCount(), 1u) << "the replaced set lives on as the current entry alone";
}

// A ".mat" file: a leading byte, then the material data's body with the device as import 1.
TEST_F(Materials, AMaterialFileIsReadWithTheDeviceAsItsFirstImport)
{
    Bytes file;
    // The body carries no class key or object number of its own, so the first numbered object in
    // the file is the set.
    file.u8(0).u32(1).u8(0).u32(9).text("backdrop").u8(0);
    shaderSet(file, 1, 2);
    file.u32(TypeLibrary::keyOf("Render::StateSet")).u8(0).u32(0x31000001);
    const auto material = loadMat(file);
    ASSERT_TRUE(material);
    ASSERT_EQ(material->entries().size(), 1u);
    StateSet* backdrop = material->find(intern("backdrop"));
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(material->current(), backdrop) << "the trailing set was stored before: one object";
    const auto* shader = dynamic_cast<const Render::VertexShaderParameter*>(backdrop->find(intern("!VertexShader!")));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->getOwner(), device.get());
    EXPECT_EQ(shader->getValue(), resource<Render::VertexShader>(plainVsh).get());
    EXPECT_EQ(backdrop->referenceCount(), 2u) << "the entry and the current entry";

    // A trailing set written in full is an object of its own that lives with the material data.
    Bytes separate;
    separate.u8(0).u32(1).u8(0).u32(9).text("backdrop").u8(0);
    shaderSet(separate, 1, 2);
    // Numbers 3 and 4 are new, so the same content is read into a second set with its own
    // parameter.
    shaderSet(separate, 3, 4);
    const auto own = loadMat(separate);
    ASSERT_TRUE(own);
    ASSERT_NE(own->current(), nullptr);
    EXPECT_NE(own->current(), own->find(intern("backdrop")));
    EXPECT_EQ(own->current()->count(), 1u);
    EXPECT_EQ(own->current()->referenceCount(), 1u) << "held by the material data alone";
}

// A damaged ".mat" file is refused whole with a report that names it.
TEST_F(Materials, ADamagedMaterialFileIsRefusedWithAReportNamingIt)
{
    // The name length is free to disagree with the text: 9 is right for the eight letters and
    // their zero, while 4000 claims far more bytes than follow.
    const auto entry = [](std::uint32_t nameLength) {
        Bytes b;
        b.u8(0).u32(1).u8(0).u32(nameLength).text("backdrop").u8(0);
        return b;
    };
    Bytes unknownImport = entry(9);
    shaderSet(unknownImport, 1, 2).u32(0xFFFFFFFF);
    // The last 12 bytes are the import, the shader's key and the null current set, four bytes
    // apiece. The import's lowest byte comes first, so changing it turns 0x63000001 into
    // 0x63000002.
    std::vector<std::uint8_t> otherImport = unknownImport;
    // The parameter's owner names import 2, which nobody registered.
    otherImport[otherImport.size() - 12] = 2;
    Bytes wrongClass = entry(9);
    wrongClass.u32(TypeLibrary::keyOf("Render::VectorParameter")).u8(0).u32(0x31000001).u8(0).u8(0).u32(1).u8(0).u8(0);
    wrongClass.u32(0).u32(0).u32(0).u32(0).u32(0xFFFFFFFF);
    Bytes cut = entry(9);
    // The entry is whole and the bytes stop there, just where the current set's reference should
    // begin.
    shaderSet(cut, 1, 2);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        LoadError reason;
    };
    const Case cases[] = {
        {"more entries than the bytes hold", Bytes().u8(0).u32(1000).u32(0xFFFFFFFF), LoadError::CountTooLarge},
        {"a name longer than the bytes left", entry(4000), LoadError::CountTooLarge},
        {"an owner import that was not registered", otherImport, LoadError::UnregisteredImport},
        {"a parameter in place of a state set", wrongClass, LoadError::WrongClass},
        {"the current entry missing", cut, LoadError::ShortRead},
        {"no bytes", {}, LoadError::ShortRead},
    };
    ASSERT_TRUE(loadMat(unknownImport)) << "the unbroken file loads";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::RecordedReports reports;
        EXPECT_FALSE(loadMat(c.bytes, "/broken.mat"));
        ASSERT_EQ(reports.lines().size(), 1u);
        EXPECT_THAT(reports.lines()[0], HasSubstr("Report from 'Render::MaterialData::load' : material /broken.mat "
                                                  "refused: "));
        EXPECT_THAT(reports.lines()[0], HasSubstr(Serialization::LoadResult(c.reason, 0).describe()));
    }

    // Without the device no parameter finds its owner.
    TestSupport::RecordedReports reports;
    // These bytes loaded above. With no device there is nothing to stand as import 1, so the
    // parameter's owner cannot be resolved.
    EXPECT_FALSE(MaterialData::load(nullptr, unknownImport.get().data(), unknownImport.size(), "/backdrop.mat"));
}

// The seeds of the readers' fuzz target are what the writers save: a state set holding every
// parameter class, and material files with a shared parameter and with a current entry of its
// own. The test keeps the committed files equal to what is saved now (MERCHANT_WRITE_FUZZ_SEEDS=1
// rewrites them).
TEST_F(Materials, TheReaderFuzzSeedsAreSavedSetsAndMaterialsThatLoad)
{
    const auto vs = resource<Render::VertexShader>(plainVsh);
    const auto every = Core::makeRef<StateSet>();
    kit::Matrix4 world{};
    world[0] = world[5] = world[10] = world[15] = 1.0f;
    every->add(Core::makeRef<Render::VectorParameter>("g_fog", Render::Vector4{0.5f, 0.25f, 1, 0}).get());
    every->add(Core::makeRef<Render::MatrixParameter>("g_world", world).get());
    every->add(Core::makeRef<Render::VertexShaderParameter>("!VertexShader!", vs.get(), device.get()).get());
    every->add(Core::makeRef<Render::PixelShaderParameter>("!PixelShader!",
                                                           resource<Render::PixelShader>(plainPsh).get(), device.get())
                   .get());
    every->add(Core::makeRef<Render::BlendStateParameter>(
                   "!BlendState!", resource<RenderTest::BlendState>(addBlend).get(), device.get())
                   .get());
    every->add(Core::makeRef<Render::DepthStencilStateParameter>(
                   "!DepthStencilState!", resource<RenderTest::DepthStencilState>(lessDepth).get(), device.get())
                   .get());
    every->add(Core::makeRef<Render::RasterStateParameter>(
                   "!RasterState!", resource<RenderTest::RasterState>(noCull).get(), device.get())
                   .get());
    every->add(
        Core::makeRef<Render::VertexInstanceShaderParameter>(device.get(), vs.get(), "world0 world1 tint").get());
    every->add(Core::makeRef<Render::TextureParameter>("g_stone", device.get(), resource<Render::Texture>(stone).get(),
                                                       resource<RenderTest::SamplerState>(wrap).get())
                   .get());

    // Writes what MaterialData::load reads: one zero byte, then the body without class key or
    // number. The device has to be registered before the body is written, so that the parameters'
    // owner can be stored as import 1.
    const auto saveMat = [this](const MaterialData& material) {
        std::vector<std::uint8_t> bytes;
        kit::ArrayStreamWriter stream(bytes);
        Serialization::BinaryOutArchive out(stream);
        out.registerImport(device.get());
        out.saveScalar(std::uint8_t{0});
        material.saveArchive(out);
        return bytes;
    };
    const auto shadow = setWith("g_fog");
    MaterialData shared;
    shared.add("main", every.get());
    shared.add("shadow", shadow.get());
    // The same parameter object goes into both sets, so the second set to be written refers back
    // to it. Adding it after the set joined the material works because the entry refers to the set
    // and holds no copy.
    shadow->add(every->find(intern("!VertexShader!")));
    shared.setDefault("main");
    MaterialData ownCurrent;
    ownCurrent.add("gone", every.get());
    ownCurrent.add("shadow", shadow.get());
    // Making the entry current before removing it leaves the large set held by the current
    // reference alone within this material, so it is written in full after the one remaining
    // entry.
    ownCurrent.setDefault("gone");
    ownCurrent.remove("gone");

    const std::pair<const char*, std::vector<std::uint8_t>> seeds[] = {
        {"state-set", save({every.get()})},
        {"material", saveMat(shared)},
        {"material-own-current", saveMat(ownCurrent)},
    };
    // The variable's presence decides, not its value: setting it to 0 rewrites the files too.
    const bool rewrite = std::getenv("MERCHANT_WRITE_FUZZ_SEEDS") != nullptr;
    for (const auto& [seed, bytes] : seeds) {
        SCOPED_TRACE(seed);
        const std::string path = std::string(MERCHANT_SOURCE_DIR) + "/fuzz/corpus/render_types/" + seed;
        if (rewrite) {
            // The temporary stream is destroyed at the end of the statement, which flushes and
            // closes the file before it is read below.
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        std::ifstream file(path, std::ios::binary);
        // A missing seed file reads as no bytes and so fails the comparison.
        const std::vector<std::uint8_t> committed{std::istreambuf_iterator<char>(file),
                                                  std::istreambuf_iterator<char>()};
        EXPECT_EQ(hex(committed), hex(bytes));
    }
    // The first seed is a saved object and goes through the general loader; the other two are
    // material files and need loadMat, which supplies the device.
    const auto set = loadOne<StateSet>(seeds[0].second);
    ASSERT_TRUE(set) << lastResult.describe();
    EXPECT_EQ(set->count(), 9u);
    for (std::size_t i = 1; i < std::size(seeds); ++i) {
        const auto material = loadMat(seeds[i].second);
        ASSERT_TRUE(material) << seeds[i].first;
        EXPECT_EQ(material->entries().size(), i == 1 ? 2u : 1u);
        EXPECT_EQ(saveMat(*material), seeds[i].second) << "read and written again, the same bytes";
    }
}

} // namespace
