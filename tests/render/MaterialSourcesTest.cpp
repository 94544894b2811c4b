/*
 * Checks the conversion of XML sources into binary material and texture-shader data. Material text
 * goes through the converter, and the bytes are either compared directly or loaded again with the
 * device to look at entries, sets and parameters. Texture-shader text takes two steps, first read
 * into a list of passes and then saved. Text of the wrong kind, or nested too deeply, gives no
 * result, while single elements that cannot be used are left out of a result that otherwise
 * succeeds. One test walks the bundled sources and looks for the files they name.
 */
#include "RenderTypesFixture.h"

#include "core/Hash.h"
#include "core/StringDatabase.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/RefParameter.h"
#include "render/Resources/Conversions/MatSourceHandle.h"
#include "core/XmlText.h"
#include "render/Resources/Conversions/TextureShaderHandle.h"
#include "render/TextureParameter.h"
#include "render/VectorParameter.h"
#include "render/VertexInstanceShaderParameter.h"
#include "services/serialization/TypeLibrary.h"
#include "support/Bytes.h"
#include "support/RecordedReports.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using Core::RefPtr;
using Render::BaseParameter;
using Render::MaterialData;
using Render::MatSourceHandle;
using Render::StateSet;
using Render::TextureShaderHandle;
using Serialization::TypeLibrary;
using TestSupport::Bytes;
using TestSupport::hex;

// The key of a path, the form in which the output stores the paths of a source.
// TypeLibrary::keyOf, used beside it, gives the keys of classes.
std::uint32_t keyOf(const char* path) { return Core::hashString(0, path); }

class MaterialSources : public RenderTest::RenderTypesFixture {
protected:
    const char* intern(const char* text) { return Core::StringDatabase::instance()->intern(text); }

    std::optional<std::vector<std::uint8_t>> convert(const std::string& text)
    {
        return MatSourceHandle::convert(*device, text);
    }

    // The source converted and read back as the material manager reads it.
    RefPtr<MaterialData> material(const std::string& text)
    {
        // The ASSERT macros need a function returning void, so a refused source is recorded as a
        // failure here and a null pointer goes back for the caller to check.
        const auto bytes = convert(text);
        if (!bytes) {
            ADD_FAILURE() << "the source converts to nothing";
            return {};
        }
        return MaterialData::load(device.get(), bytes->data(), bytes->size(), "test.mat");
    }

    // The one entry's set of a group whose only Material is "pass".
    RefPtr<StateSet> entrySet(const std::string& materialBody)
    {
        const auto data =
            material("<MaterialGroup><Material name=\"pass\">" + materialBody + "</Material></MaterialGroup>");
        if (!data || data->entries().size() != 1) {
            ADD_FAILURE() << "not one entry";
            return {};
        }
        // The returned reference keeps the set alive after the material data is destroyed at the
        // end of this function.
        return data->entries()[0].set;
    }

    std::vector<std::string> names(const StateSet& set)
    {
        // Names come out in the order the set stores its parameters, so comparing the list checks
        // order and absence as well as presence.
        std::vector<std::string> result;
        for (const auto& parameter : set.parameters()) {
            result.emplace_back(parameter->getName());
        }
        return result;
    }

    template <class T>
    T* find(const StateSet& set, const char* name)
    {
        // Null both for a name the set lacks and for a parameter of another class, so a successful
        // find also proves the class.
        return dynamic_cast<T*>(set.find(intern(name)));
    }
};

// The executable's sample, word for word.
TEST_F(MaterialSources, TheBackdropSampleConvertsToOneEntryAndNoDefault)
{
    // The files are registered first because an element whose object the device cannot make is
    // left out of its set.
    const std::uint32_t vsh = addFile("backdrop.vsh");
    const std::uint32_t psh = addFile("backdrop.psh");
    const std::uint32_t logo = addFile("vl_logo.dds");
    const std::string sample = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                               "<MaterialGroup default=\"default\">\n"
                               "  <Material name=\"backdrop\">\n"
                               "    <Shader><Vertex name=\"/backdrop.vsh\" />\n"
                               "      <Pixel name=\"/backdrop.psh\" /></Shader>\n"
                               "    <Parameters><Texture name=\"g_backdrop\" value=\"/vl_logo.dds\" /></Parameters>\n"
                               "  </Material>\n"
                               "</MaterialGroup>\n";
    const auto bytes = convert(sample);
    ASSERT_TRUE(bytes);

    // The expected body holds one entry. Its set is object 1 and the three parameters are 2 to 4
    // in document order, with their owner written as import 1. Lengths include the terminating
    // zero, so the ten characters of g_backdrop give 11.
    Bytes expected;
    expected.u8(0).u32(1).u8(0).u32(9).text("backdrop").u8(0);
    expected.u32(TypeLibrary::keyOf("Render::StateSet")).u8(0).u32(0x31000001).u32(3);
    expected.u32(TypeLibrary::keyOf("Render::VertexShaderParameter")).u8(0).u32(0x31000002).u8(0);
    expected.u8(0).u32(15).text("!VertexShader!").u8(0);
    expected.u32(BaseParameter::kOwnerMarker).u8(0).u32(0x63000001).u32(vsh);
    expected.u32(TypeLibrary::keyOf("Render::PixelShaderParameter")).u8(0).u32(0x31000003).u8(0);
    expected.u8(0).u32(14).text("!PixelShader!").u8(0);
    expected.u32(BaseParameter::kOwnerMarker).u8(0).u32(0x63000001).u32(psh);
    expected.u32(TypeLibrary::keyOf("Render::TextureParameter")).u8(0).u32(0x31000004).u8(0);
    expected.u8(0).u32(11).text("g_backdrop").u8(0);
    // The texture's key is followed by its sampler's, which is 0 as the element names none.
    expected.u32(BaseParameter::kOwnerMarker).u8(0).u32(0x63000001).u32(logo).u32(0);
    // No entry is named "default": no default entry.
    expected.u32(0xFFFFFFFFu);
    EXPECT_EQ(hex(*bytes), hex(expected));
}

TEST_F(MaterialSources, EachElementAddsItsParameterWithTheObjectOfItsPath)
{
    // The channel list has surplus spaces in front, between the names and at the end; it still has
    // to split into exactly two names.
    const auto set = entrySet("<Shader><VertexInstanced name=\"/plain.vsh\" channels=\"  POSITION  COLOR0 \" />"
                              "<Pixel name=\"/plain.psh\" /></Shader>"
                              "<Pipeline><Raster name=\"/nocull.rasterstate\" /><Blend name=\"/add.blendstate\" />"
                              "<DepthStencil name=\"/less.depthstencilstate\" /></Pipeline>"
                              "<Parameters><Vector name=\"g_fog\" value=\"1 2.5 -3 4\" />"
                              "<Texture name=\"g_stone\" value=\"/stone.dds\" sampler=\"/wrap.samplerstate\" />"
                              "</Parameters>");
    ASSERT_TRUE(set);
    // The parameters stand in document order, under fixed names for shaders and pipeline states
    // and under the element's own name for vectors and textures.
    EXPECT_EQ(names(*set), (std::vector<std::string>{"!VertexInstanceShader!", "!PixelShader!", "!RasterState!",
                                                     "!BlendState!", "!DepthStencilState!", "g_fog", "g_stone"}));

    const auto* instanced = find<Render::VertexInstanceShaderParameter>(*set, "!VertexInstanceShader!");
    ASSERT_NE(instanced, nullptr);
    EXPECT_EQ(instanced->getPathHash(), plainVsh);
    ASSERT_EQ(instanced->getChannels().size(), 2u);
    EXPECT_STREQ(instanced->getChannels()[0], "POSITION");
    EXPECT_STREQ(instanced->getChannels()[1], "COLOR0");
    EXPECT_EQ(find<Render::PixelShaderParameter>(*set, "!PixelShader!")->getPathHash(), plainPsh);
    EXPECT_EQ(find<Render::RasterStateParameter>(*set, "!RasterState!")->getPathHash(), noCull);
    EXPECT_EQ(find<Render::BlendStateParameter>(*set, "!BlendState!")->getPathHash(), addBlend);
    EXPECT_EQ(find<Render::DepthStencilStateParameter>(*set, "!DepthStencilState!")->getPathHash(), lessDepth);
    const auto* fog = find<Render::VectorParameter>(*set, "g_fog");
    ASSERT_NE(fog, nullptr);
    EXPECT_EQ(std::memcmp(fog->getData(), std::vector<float>{1.0f, 2.5f, -3.0f, 4.0f}.data(), 16), 0);
    const auto* texture = find<Render::TextureParameter>(*set, "g_stone");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getTexturePathHash(), stone);
    EXPECT_EQ(texture->getSamplerPathHash(), wrap);
}

TEST_F(MaterialSources, VectorsTakeTheirDefaultsAndMissingNumbersAreZero)
{
    // The three vectors cover no attributes at all, fewer than four numbers, and text that is no
    // number. A missing name becomes "default" and components that cannot be read are 0, so "0.5
    // 2" gives 0.5, 2, 0, 0.
    const auto set = entrySet("<Parameters><Vector /><Vector name=\"g_half\" value=\"0.5 2\" />"
                              "<Vector name=\"g_none\" value=\"fog\" /></Parameters>");
    ASSERT_TRUE(set);
    const struct {
        const char* name;
        std::vector<float> value;
    } cases[] = {
        {"default", {0, 0, 0, 0}},
        {"g_half", {0.5f, 2, 0, 0}},
        {"g_none", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* vector = find<Render::VectorParameter>(*set, c.name);
        ASSERT_NE(vector, nullptr);
        EXPECT_EQ(std::memcmp(vector->getData(), c.value.data(), 16), 0);
    }
}

TEST_F(MaterialSources, TheLastElementOfANameWinsAndObjectsTheDeviceCannotMakeAreLeftOut)
{
    // The second Vertex replaces the first because both use the name !VertexShader!. The missing
    // pixel shader, the Pixel without a name, the missing blend state and the unknown element add
    // nothing. A texture needs its picture but neither a sampler nor a name, so g_stone and the
    // nameless one stay while g_gone goes. Shaders is not Shader, so its Vertex does not win over
    // /other.vsh.
    const auto set = entrySet("<Shader><Vertex name=\"/plain.vsh\" /><Vertex name=\"/other.vsh\" />"
                              "<Pixel name=\"/missing.psh\" /><Pixel /></Shader>"
                              "<Pipeline><Blend name=\"/missing.blendstate\" /><Unknown name=\"/add.blendstate\" />"
                              "</Pipeline>"
                              "<Parameters><Texture name=\"g_gone\" value=\"/missing.dds\" />"
                              "<Texture name=\"g_stone\" value=\"/stone.dds\" sampler=\"/missing.samplerstate\" />"
                              "<Texture value=\"/stone.dds\" /></Parameters>"
                              "<Shaders><Vertex name=\"/plain.vsh\" /></Shaders>");
    ASSERT_TRUE(set);
    EXPECT_EQ(names(*set), (std::vector<std::string>{"!VertexShader!", "g_stone", ""}));
    EXPECT_EQ(find<Render::VertexShaderParameter>(*set, "!VertexShader!")->getPathHash(), otherVsh);
    const auto* texture = find<Render::TextureParameter>(*set, "g_stone");
    EXPECT_EQ(texture->getTexturePathHash(), stone);
    EXPECT_EQ(texture->getSampler(), nullptr) << "a sampler state the device does not make is left out";
}

TEST_F(MaterialSources, EntriesFollowTheirMaterialsAndTheDefaultNamesOneOrIsTheFirst)
{
    // Of the four elements two become entries: a Material without a name and an element of another
    // kind are passed over.
    const std::string materials = "<Material name=\"reflection\"><Parameters><Vector name=\"a\" /></Parameters>"
                                  "</Material>"
                                  "<Material><Parameters><Vector name=\"nameless\" /></Parameters></Material>"
                                  "<Other name=\"ignored\" />"
                                  "<Material name=\"main\"><Parameters><Vector name=\"b\" /></Parameters></Material>";
    const auto first = material("<MaterialGroup>" + materials + "</MaterialGroup>");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->entries().size(), 2u);
    EXPECT_STREQ(first->entries()[0].name, "reflection");
    EXPECT_STREQ(first->entries()[1].name, "main");
    EXPECT_EQ(first->current(), first->entries()[0].set.get()) << "without a default the first entry";

    // The default attribute picks the current entry by name and leaves the order of the entries as
    // it was.
    const auto named = material("<MaterialGroup default=\"main\">" + materials + "</MaterialGroup>");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->current(), named->entries()[1].set.get());

    // Two Materials of one name: the later one is the entry.
    const auto twice = material("<MaterialGroup>" + materials + materials + "</MaterialGroup>");
    ASSERT_TRUE(twice);
    // The repeated names add no entries: four named Materials still give two.
    ASSERT_EQ(twice->entries().size(), 2u);
    EXPECT_EQ(twice->entries()[0].set->count(), 1u);
}

// The bundled material sources: each converts to an entry of its file's name, which is the
// default (the town's ground has a second one for the minimap's pass), and every object an entry
// names is one the data folder provides (shaders beside an effect source, state blocks from
// their text, textures from the built-in resources or the build's generated data).
TEST_F(MaterialSources, TheBundledSourcesConvertAndNameObjectsTheDataFolderProvides)
{
    const std::filesystem::path data = std::filesystem::path(MERCHANT_SOURCE_DIR) / "data";
    // Maps a path to the file it is made from: /x.vsh looks for x.fx, and /x.blendstate for
    // x.blendstate.fxh. Another path is tried as written under the build's data folder and then in
    // capitals under resources. The path is taken by value because its leading slash is cut off
    // and its letters may be changed.
    const auto provided = [&](std::string path) {
        const auto ends = [&](const char* suffix) { return path.ends_with(suffix); };
        path.erase(0, 1);
        if (ends(".vsh") || ends(".psh")) {
            return std::filesystem::exists(data / (path.substr(0, path.size() - 4) + ".fx"));
        }
        if (ends("state")) {
            return std::filesystem::exists(data / (path + ".fxh"));
        }
        // Generated pictures stand in the build's data folder.
        if (std::filesystem::exists(std::filesystem::path(MERCHANT_BINARY_DIR) / "data" / path)) {
            return true;
        }
        // The lambda takes an unsigned char because toupper is undefined for negative values other
        // than EOF, which a plain char may hold.
        std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::toupper(c); });
        return std::filesystem::exists(data / "resources" / path);
    };
    // Both are counted over the whole folder, so that a folder without sources cannot pass and the
    // number of extra entries is checked once at the end.
    std::size_t sources = 0;
    std::size_t passEntries = 0;
    for (const auto& file : std::filesystem::directory_iterator(data / "materials")) {
        if (file.path().extension() != ".matsource") {
            continue;
        }
        SCOPED_TRACE(file.path().filename().string());
        ++sources;
        std::ifstream in(file.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const auto converted = material(text);
        ASSERT_TRUE(converted);
        // The default entry is named after the file; any further one after the pass it serves.
        ASSERT_GE(converted->entries().size(), 1u);
        EXPECT_EQ(converted->entries()[0].name, intern(file.path().stem().string().c_str()));
        EXPECT_EQ(converted->current(), converted->entries()[0].set.get());
        for (std::size_t i = 1; i < converted->entries().size(); ++i) {
            EXPECT_STREQ(converted->entries()[i].name, "minimap");
            ++passEntries;
        }

        // The source is parsed a second time because conversion drops objects the device cannot
        // make; the loaded material would hide the very paths to be checked.
        TiXmlDocument document;
        ASSERT_TRUE(Core::parseXmlText(document, text));
        for (const TiXmlElement* entry = document.RootElement()->FirstChildElement("Material"); entry != nullptr;
             entry = entry->NextSiblingElement("Material")) {
            SCOPED_TRACE(entry->Attribute("name"));
            std::size_t named = 0;
            for (const TiXmlElement* part = entry->FirstChildElement(); part != nullptr;
                 part = part->NextSiblingElement()) {
                for (const TiXmlElement* child = part->FirstChildElement(); child != nullptr;
                     child = child->NextSiblingElement()) {
                    // A parameter other than a texture is a value, not a file.
                    if (part->ValueStr() == "Parameters" && child->ValueStr() != "Texture") {
                        continue;
                    }
                    // A texture keeps its path in the value attribute, since its name is that of
                    // the parameter; the other elements have the path in name.
                    const char* path = child->Attribute(child->ValueStr() == "Texture" ? "value" : "name");
                    ASSERT_NE(path, nullptr);
                    EXPECT_TRUE(provided(path)) << path;
                    ++named;
                }
            }
            EXPECT_GE(named, 5u) << "two shaders and three pipeline states, and the textures";
        }
    }
    EXPECT_GT(sources, 0u);
    EXPECT_EQ(passEntries, 1u) << "the town ground's entry for the minimap";
}

TEST_F(MaterialSources, TextThatIsNoMaterialGroupConvertsToNothing)
{
    // In turn: no text, no markup, tags left open, a root of another name, a root in the wrong
    // case, and a document without a root element. Case counts in element names, so Materialgroup
    // is refused.
    const char* sources[] = {
        "",
        "not xml at all",
        "<MaterialGroup><Material name=\"a\">",
        "<material name=\"a\" />",
        "<Materialgroup><Material name=\"a\" /></Materialgroup>",
        "<?xml version=\"1.0\"?><!-- only a comment -->",
    };
    for (const char* source : sources) {
        EXPECT_FALSE(convert(source)) << source;
    }
}

// Sources may come from the player's folders: nesting that could exhaust the stack is refused.
TEST_F(MaterialSources, SourcesNestedTooDeeplyConvertToNothing)
{
    // Builds a document exactly the given number of elements deep, the root being the first. Odd
    // steps open a Material and even ones a Parameters, so 3 levels give root, Material,
    // Parameters; the second loop closes them in reverse.
    const auto nested = [](const char* root, std::size_t levels) {
        std::string text = std::string("<") + root + " default=\"main\">";
        for (std::size_t i = 1; i < levels; ++i) {
            text += i % 2 == 0 ? "<Parameters>" : "<Material name=\"main\">";
        }
        for (std::size_t i = levels - 1; i >= 1; --i) {
            text += i % 2 == 0 ? "</Parameters>" : "</Material>";
        }
        return text + "</" + root + ">";
    };
    // The limit itself is still accepted and one level more is refused. Materials further down lie
    // inside a Parameters element and make no entries, which leaves the one directly under the
    // root.
    const auto deep = material(nested("MaterialGroup", Core::kMaxXmlDepth));
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->entries().size(), 1u);
    EXPECT_FALSE(convert(nested("MaterialGroup", Core::kMaxXmlDepth + 1)));
    EXPECT_FALSE(convert(std::string("<MaterialGroup>") + std::string(3 * 100000, '<')));
    // The tree holds no Passes element, so the list is empty, but the optional has a value and
    // that is what EXPECT_TRUE tests.
    EXPECT_TRUE(TextureShaderHandle::readPasses(*device, nested("TextureShader", Core::kMaxXmlDepth)));
    EXPECT_FALSE(TextureShaderHandle::readPasses(*device, nested("TextureShader", Core::kMaxXmlDepth + 1)));
}

TEST_F(MaterialSources, AGroupWithoutAUsableMaterialOrADefaultNameIsFatal)
{
    // A Material without a name makes no entry, and with no default attribute setDefault gets no
    // name for a material without entries, which ends the process.
    EXPECT_DEATH(convert("<MaterialGroup><Material><Shader /></Material></MaterialGroup>"),
                 "Error in 'Render::MaterialData::setDefault' :\nMaterial severly broken!\n");
    // With a default name the group is empty, not broken.
    const auto empty = material("<MaterialGroup default=\"main\"><Material /></MaterialGroup>");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->entries().empty());
    EXPECT_EQ(empty->current(), nullptr);
}

// --- Texture shaders ---

class TextureShaderSources : public MaterialSources {
protected:
    std::optional<std::vector<TextureShaderHandle::Pass>> passes(const std::string& text)
    {
        return TextureShaderHandle::readPasses(*device, text);
    }
};

TEST_F(TextureShaderSources, APassIsWrittenWithItsTargetsMaterialAndStateSet)
{
    const auto read = passes("<TextureShader><Passes>"
                             "<Pass name=\"blur\" material=\"/materials/blur.mat\">"
                             "<RenderTargets><RenderTarget value=\"/rendertarget/mirror.rt\" />"
                             "<RenderTarget value=\"/rendertarget/shadowds.rt\" /></RenderTargets>"
                             "<Shader><Pixel name=\"/plain.psh\" /></Shader>"
                             "</Pass></Passes></TextureShader>");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 1u);
    const std::vector<std::uint8_t> bytes = TextureShaderHandle::save(*device, *read);

    // One pass: a zero byte, the target count, four key slots of which the unused two are 0, the
    // material's key and another zero byte. The pixel shader parameter is object 1 here, because
    // the set is written without a number of its own.
    Bytes expected;
    expected.u32(1);
    expected.u8(0).u32(2).u32(keyOf("/rendertarget/mirror.rt")).u32(keyOf("/rendertarget/shadowds.rt")).u32(0).u32(0);
    expected.u32(keyOf("/materials/blur.mat")).u8(0);
    // The set's body alone: its count, then each parameter.
    expected.u32(1).u32(TypeLibrary::keyOf("Render::PixelShaderParameter")).u8(0).u32(0x31000001).u8(0);
    expected.u8(0).u32(14).text("!PixelShader!").u8(0);
    expected.u32(BaseParameter::kOwnerMarker).u8(0).u32(0x63000001).u32(plainPsh);
    EXPECT_EQ(hex(bytes), hex(expected));
}

TEST_F(TextureShaderSources, PassesFollowDocumentOrderAndAnIncompletePassEndsItsPassesElement)
{
    // The first Passes gives one. Other is not a Passes element and is skipped. In the second, the
    // Pass without a material ends the element, so "lost" is dropped although it is complete. The
    // third is still read: "three" counts, the Pass nested in it does not, and the one without a
    // name adds nothing.
    const auto read = passes("<TextureShader>"
                             "<Passes><Pass name=\"one\" material=\"/one.mat\" /></Passes>"
                             "<Other><Pass name=\"never\" material=\"/never.mat\" /></Other>"
                             "<Passes><Pass name=\"two\" material=\"/two.mat\" />"
                             "<Pass name=\"broken\" /><Pass name=\"lost\" material=\"/lost.mat\" /></Passes>"
                             "<Passes><Pass name=\"three\" material=\"/three.mat\"><Pass name=\"inner\" /></Pass>"
                             "<Pass material=\"/nameless.mat\" /></Passes>"
                             "</TextureShader>");
    ASSERT_TRUE(read);
    std::vector<std::uint32_t> materials;
    for (const auto& pass : *read) {
        materials.push_back(pass.material);
        EXPECT_EQ(pass.targetCount, 0u) << "no RenderTargets: the back buffer";
        EXPECT_EQ(pass.targets, (std::array<std::uint32_t, 4>{}));
    }
    EXPECT_EQ(materials, (std::vector<std::uint32_t>{keyOf("/one.mat"), keyOf("/two.mat"), keyOf("/three.mat")}));
}

TEST_F(TextureShaderSources, TargetsCountEveryChildElementAndAtMostFourAreKept)
{
    TestSupport::RecordedReports recorded;
    // The first pass has three child elements beside its comment. Spacer takes the second slot and
    // leaves it 0, and the target without a value gets the key of empty text. The second pass has
    // five targets, of which the first four are kept in order.
    const auto read = passes("<TextureShader><Passes>"
                             "<Pass name=\"mixed\" material=\"/m.mat\"><RenderTargets>"
                             "<RenderTarget value=\"/a.rt\" /><!-- a comment --><Spacer /><RenderTarget />"
                             "</RenderTargets></Pass>"
                             "<Pass name=\"many\" material=\"/m.mat\"><RenderTargets>"
                             "<RenderTarget value=\"/1.rt\" /><RenderTarget value=\"/2.rt\" />"
                             "<RenderTarget value=\"/3.rt\" /><RenderTarget value=\"/4.rt\" />"
                             "<RenderTarget value=\"/5.rt\" /></RenderTargets></Pass>"
                             "</Passes></TextureShader>");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 2u);
    // Comments do not count; another element takes its place but sets no key.
    EXPECT_EQ((*read)[0].targetCount, 3u);
    EXPECT_EQ((*read)[0].targets, (std::array<std::uint32_t, 4>{keyOf("/a.rt"), 0, keyOf(""), 0}));
    EXPECT_EQ((*read)[1].targetCount, 4u);
    EXPECT_EQ((*read)[1].targets,
              (std::array<std::uint32_t, 4>{keyOf("/1.rt"), keyOf("/2.rt"), keyOf("/3.rt"), keyOf("/4.rt")}));
    // One report for the two passes: the mixed pass stays within four targets and causes none.
    ASSERT_EQ(TestSupport::RecordedReports::lines().size(), 1u);
    EXPECT_NE(TestSupport::RecordedReports::lines()[0].find("texture shader pass many has more than 4 render targets"),
              std::string::npos);
}

TEST_F(TextureShaderSources, TextThatIsNoTextureShaderConvertsToNothingAndAnEmptyOneToNoPasses)
{
    EXPECT_FALSE(passes(""));
    EXPECT_FALSE(passes("<TextureShader><Passes>"));
    EXPECT_FALSE(passes("<MaterialGroup />"));
    // The right root without passes is a valid source with an empty list, and saving it writes the
    // pass count of 0 in four bytes and nothing else.
    const auto empty = passes("<TextureShader />");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_EQ(hex(TextureShaderHandle::save(*device, *empty)), "00 00 00 00");
}

} // namespace
