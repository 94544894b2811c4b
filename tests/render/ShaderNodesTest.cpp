/*
 * Tests how effect sources in the virtual file tree gain shader handle nodes, and how a shader's
 * defines and inputs drive its generation. The base fixture writes files to a folder, starts a
 * tree over them and installs a generic manager; the registration tests then look up nodes and
 * open their handles. The define and input tests use a small shader class that joins file texts
 * instead of compiling, so its output shows what was read. The define table, the tree instance and
 * the manager instance outlive a single object, so tear-down has to undo them in order.
 */
#include "core/Hash.h"
#include "core/StringDatabase.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsCustomHandleFactory.h"
#include "core/Vfs/FsCustomHandleProvider.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/VfsFixture.h"
#include "render/Device_Dx9.h"
#include "render/Resources/ShaderNodes/ShaderHandle.h"
#include "render/Resources/ShaderNodes/ShaderHandle_Dx9.h"
#include "render/Resources/ShaderNodes/ShaderRegistration.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Render::ShaderHandle;
using Render::ShaderParam;

// The seed is 0 and the path is written in full from the leading slash, since the results are
// compared with pathHash() of nodes and id() of resources.
std::uint32_t hashOf(const char* path) { return Core::hashString(0, path); }

// A file tree started over a folder of the test's own files (and the built-in resources), with
// a generic manager; the define table starts empty.
class ShaderNodes : public VfsTest::VfsFixture {
protected:
    // The define table is static state of ShaderHandle, so defines left by an earlier test would
    // otherwise show up in this one's expected tables.
    void SetUp() override
    {
        VfsFixture::SetUp();
        ShaderHandle::clearGlobalDefines();
    }

    // Takes things down in the reverse order of start: first the manager replacement, then the
    // manager, then the tree instance, then the tree. The base fixture goes last because the
    // members here were built on top of it.
    void TearDown() override
    {
        ShaderHandle::clearGlobalDefines();
        takeChanges();
        // The manager is null when a test never called start, as in the one that builds a bare
        // tree by hand.
        if (manager) {
            manager->setBudget(0);
        }
        // The replacement was built from manager.get(), so it ends while that object is still held
        // by the reference below.
        m_manager.reset();
        manager.reset();
        // The instance was set from a raw pointer; it is cleared before tree.reset() gives up the
        // fixture's reference, so the global does not outlast the tree.
        Core::FsRoot::replaceInstance(nullptr);
        tree.reset();
        VfsFixture::TearDown();
    }

    // Writes the files into the folder, then starts the tree over it.
    void start(const std::vector<std::pair<std::string, std::string>>& files)
    {
        for (const auto& [path, text] : files) {
            folder.write(path, text);
        }
        tree = Core::makeRef<Core::FsRoot>();
        Core::FsRoot::replaceInstance(tree.get());
        {
            // The braces end this object right after initialize, so the working folder applies to
            // that one call and not to the rest of the test.
            const VfsTest::WorkingFolder inside(folder.path());
            ASSERT_TRUE(tree->initialize(core()));
        }
        manager = Core::makeRef<Core::GenericManager>(nullptr, 0x1234);
        manager->setBudget(0x100000);
        m_manager.emplace(manager.get());
        // Drops what starting the tree announced, so that a test's first takeChanges holds its own
        // changes only.
        takeChanges();
    }

    Core::FsNode* node(const char* path) const { return tree->findNode(path); }

    // The shader handle a node opens, or none.
    static Core::RefPtr<Render::ShaderHandle_Dx9> handleOf(const Core::FsNode* shader)
    {
        // A null node gives an empty reference, and so does a handle of another kind, through the
        // failed dynamic_cast. The result is built with the RefPtr constructor and not with adopt,
        // because the local handle still owns its own reference and gives it up on return.
        if (shader == nullptr) {
            return {};
        }
        const Core::RefPtr<Core::FsHandle> handle = shader->open();
        return Core::RefPtr<Render::ShaderHandle_Dx9>(dynamic_cast<Render::ShaderHandle_Dx9*>(handle.get()));
    }

    VfsTest::TempFolder folder;
    Core::RefPtr<Core::FsRoot> tree;
    Core::RefPtr<Core::GenericManager> manager;

private:
    // Optional so that the replacement can begin in start, once the manager exists, and end in
    // TearDown at a chosen point rather than when the fixture is destroyed.
    std::optional<TestSupport::ReplacedInstance<Core::GenericManager>> m_manager;
};

// --- Registration ---

TEST_F(ShaderNodes, EverySourceGainsAVertexAnInstancedVertexAndAPixelShaderNamedAfterItsBase)
{
    start({{"shaders/water.fx", "water"},
           {"shaders/sky.fx", "sky"},
           {"shaders/deep/sea.floor.fx", "floor"},
           {"shaders/readme.txt", "no source"},
           {"shaders/notes.fxh", "no source either"}});
    EXPECT_TRUE(Render::Device_Dx9::registerShaderHandles(nullptr));

    // Entry point and definitions are compared by address below, so the expected texts must come
    // from the same string database. The profile is compared by content and can be a plain
    // literal.
    const char* intern_VS = Core::StringDatabase::instance()->intern("std_VS");
    const char* intern_PS = Core::StringDatabase::instance()->intern("std_PS");
    const char* instancing = Core::StringDatabase::instance()->intern("DO_INSTANCING");
    // One row for each expected node. A null definitions field means the shader is compiled
    // without a define of its own; only the .vshi rows carry one.
    struct Case {
        const char* shader;
        const char* source;
        const char* folder;
        const char* profile;
        const char* entryPoint;
        const char* definitions;
    };
    const Case cases[] = {
        {"/shaders/water.vsh", "/shaders/water.fx", "/shaders", "vs_2_0", intern_VS, nullptr},
        {"/shaders/water.vshi", "/shaders/water.fx", "/shaders", "vs_2_0", intern_VS, instancing},
        {"/shaders/water.psh", "/shaders/water.fx", "/shaders", "ps_2_0", intern_PS, nullptr},
        {"/shaders/sky.vsh", "/shaders/sky.fx", "/shaders", "vs_2_0", intern_VS, nullptr},
        {"/shaders/sky.vshi", "/shaders/sky.fx", "/shaders", "vs_2_0", intern_VS, instancing},
        {"/shaders/sky.psh", "/shaders/sky.fx", "/shaders", "ps_2_0", intern_PS, nullptr},
        // Two dots: everything before the last one is the base.
        {"/shaders/deep/sea.floor.vsh", "/shaders/deep/sea.floor.fx", "/shaders/deep", "vs_2_0", intern_VS, nullptr},
        {"/shaders/deep/sea.floor.vshi", "/shaders/deep/sea.floor.fx", "/shaders/deep", "vs_2_0", intern_VS,
         instancing},
        {"/shaders/deep/sea.floor.psh", "/shaders/deep/sea.floor.fx", "/shaders/deep", "ps_2_0", intern_PS, nullptr},
        // The built-in effect lies in the root, which is walked when no directory is given.
        {"/backdrop.vsh", "/backdrop.fx", "", "vs_2_0", intern_VS, nullptr},
        {"/backdrop.psh", "/backdrop.fx", "", "ps_2_0", intern_PS, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shader);
        const Core::FsNode* shader = node(c.shader);
        ASSERT_NE(shader, nullptr);
        const Core::RefPtr<Render::ShaderHandle_Dx9> handle = handleOf(shader);
        ASSERT_TRUE(handle);
        const ShaderParam& parameters = handle->parameters();
        EXPECT_EQ(parameters.sourcePathHash, hashOf(c.source));
        // The handle carries two hashes: the source it is compiled from and the node it is opened
        // through. For water.vsh these are the hashes of /shaders/water.fx and /shaders/water.vsh.
        EXPECT_EQ(parameters.nodePathHash, shader->pathHash());
        EXPECT_EQ(handle->nodePathHash(), shader->pathHash());
        // The key is the folder's hash carried on over a slash, so /shaders yields the hash of
        // "/shaders/" and a file name can be folded on without a separator.
        EXPECT_EQ(parameters.folderKey, Core::hashString(hashOf(c.folder), "/"));
        EXPECT_STREQ(parameters.profile, c.profile);
        EXPECT_EQ(parameters.entryPoint, c.entryPoint) << "interned";
        EXPECT_EQ(parameters.definitions, c.definitions);
        EXPECT_EQ(parameters.compileFlags, 0x8000u);
        EXPECT_TRUE(handle->inputs().empty()) << "nothing is read before the first generation";
    }
    // water.fx.vsh would exist if the extension were added instead of replaced, and water.pshi if
    // pixel shaders had an instanced kind. The readme and notes names show that .txt and .fxh
    // files gain no shaders.
    for (const char* absent : {"/shaders/sea.vsh", "/shaders/readme.vsh", "/shaders/notes.vsh", "/shaders/water.fx.vsh",
                               "/shaders/water.pshi"}) {
        EXPECT_EQ(node(absent), nullptr) << absent;
    }
    // An include file folds its name onto the folder key as onto the folder's path.
    EXPECT_EQ(Core::hashString(handleOf(node("/shaders/water.vsh"))->parameters().folderKey, "notes.fxh"),
              hashOf("/shaders/notes.fxh"));
}

TEST_F(ShaderNodes, OnlyTheGivenDirectoryIsWalked)
{
    // The second source and the built-in effect both lie outside /shader, so the walk is shown to
    // go neither sideways nor up to the root.
    start({{"shader/water.fx", "water"}, {"other/sky.fx", "sky"}});
    EXPECT_TRUE(Render::Device_Dx9::registerShaderHandles(node("/shader")));
    EXPECT_NE(node("/shader/water.vsh"), nullptr);
    EXPECT_EQ(node("/other/sky.vsh"), nullptr);
    EXPECT_EQ(node("/backdrop.vsh"), nullptr);
}

TEST_F(ShaderNodes, EditingASourceAnnouncesItsThreeShadersAndNoOthers)
{
    start({{"shaders/water.fx", "water"}, {"shaders/sky.fx", "sky"}, {"shaders/readme.txt", "text"}});
    Render::Device_Dx9::registerShaderHandles(node("/shaders"));
    // Registering may announce the new nodes; those entries are dropped so that the next list
    // comes from the edit alone.
    takeChanges();

    tree->notifyChange(node("/shaders/water.fx"));
    std::vector<std::uint32_t> changed = takeChanges();
    // Both lists are sorted because the order of announcement is not under test, and the order of
    // hashes has nothing to do with the order of the paths.
    std::sort(changed.begin(), changed.end());
    std::vector<std::uint32_t> expected = {hashOf("/shaders/water.fx"), hashOf("/shaders/water.vsh"),
                                           hashOf("/shaders/water.vshi"), hashOf("/shaders/water.psh")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(changed, expected);

    // The text file has no shaders hanging on it, so its own hash is the whole list.
    tree->notifyChange(node("/shaders/readme.txt"));
    EXPECT_EQ(takeChanges(), std::vector<std::uint32_t>{hashOf("/shaders/readme.txt")});
}

TEST_F(ShaderNodes, AHandleNodeGoesBehindAFileOfItsNameAndNeverReplacesADirectory)
{
    // Writing water.psh/x makes water.psh a directory, while water.vsh is a plain file. These are
    // the two kinds of name clash that registerHandle meets below.
    start({{"shaders/water.fx", "water"}, {"shaders/water.vsh", "precompiled"}, {"shaders/water.psh/x", "x"}});
    ShaderParam parameters;
    // Only the source hash is filled in. That is enough for the node to be tied to its source, as
    // the announcement of water.vsh at the end shows.
    parameters.sourcePathHash = hashOf("/shaders/water.fx");

    // Behind the precompiled file, which stays the one that is read.
    EXPECT_TRUE(Render::registerHandle(parameters, node("/shaders"), "water.vsh"));
    const Core::RefPtr<Core::FsHandle> visible = node("/shaders/water.vsh")->open();
    const Core::RefPtr<Core::Buffer> bytes = visible->readAll();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->data(), bytes->size()), "precompiled");

    // A directory of the name refuses the node; nothing depends on the source for it.
    EXPECT_FALSE(Render::registerHandle(parameters, node("/shaders"), "water.psh"));
    EXPECT_TRUE(node("/shaders/water.psh")->isDirectory());
    takeChanges();
    tree->notifyChange(node("/shaders/water.fx"));
    std::vector<std::uint32_t> changed = takeChanges();
    std::sort(changed.begin(), changed.end());
    // water.vsh is announced although the precompiled file hides the handle node, since changes
    // are reported by path hash and both share one path. water.psh is missing because its
    // registration was refused.
    std::vector<std::uint32_t> expected = {hashOf("/shaders/water.fx"), hashOf("/shaders/water.vsh")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(changed, expected);
}

TEST_F(ShaderNodes, WithoutTheCustomFilesNoHandleIsRegistered)
{
    // The tree is built with createTree instead of start, so there is a root to insert into but
    // initialize has not run. registerHandle must then report false and leave the root without the
    // node.
    tree = Core::makeRef<Core::FsRoot>();
    Core::FsRoot::replaceInstance(tree.get());
    tree->createTree();
    EXPECT_FALSE(Render::registerHandle(ShaderParam{}, tree->root(), "water.vsh"));
    EXPECT_EQ(node("/water.vsh"), nullptr);
}

// --- Defines ---

// Compiles the source and one include named by the shader parameters into their bytes joined
// by "+", recording the defines it was given.
class JoiningShader : public ShaderHandle {
public:
    // Static because the regeneration test never holds the shader object itself: a factory creates
    // it behind the resource. The values are shared by all instances, so the fixtures reset the
    // counter before each test.
    static inline int compiles = 0;
    static inline std::vector<std::pair<std::string, std::string>> lastDefines;

    explicit JoiningShader(const ShaderParam& parameters) : m_parameters(parameters) {}

    // Changes of an input are announced under this hash, so it must equal the path hash of the
    // node through which the shader is opened.
    std::uint32_t nodePathHash() const override { return m_parameters.nodePathHash; }

protected:
    // Has three outcomes. Null means that an input is still loading, so there is no result yet; an
    // empty Buffer means that a file is not in the tree; otherwise the buffer holds the joined
    // text. The defines are recorded before any file is asked for, so they are known even when the
    // result is null.
    Core::RefPtr<Core::Buffer> compile(const Define* defines, std::size_t count) override
    {
        ++compiles;
        lastDefines.clear();
        for (std::size_t i = 0; i < count; ++i) {
            // A std::string must not be built from a null pointer, and the marker keeps a null
            // value apart from an empty one.
            lastDefines.emplace_back(defines[i].name, defines[i].value != nullptr ? defines[i].value : "<null>");
        }
        // includeFile both returns the resource and adds it to inputs(), so the order of these
        // calls is the order of the inputs: source first, include second.
        Core::GenericResource* source = includeFile(m_parameters.sourcePathHash);
        if (source == nullptr) {
            return Core::RefPtr<Core::Buffer>::adopt(new Core::Buffer());
        }
        std::string text = contentOf(*source);
        // The definitions field serves here as the name of an include file. Folding it onto the
        // folder key gives the path hash: "/shaders/" carried on over "common.fxh".
        if (m_parameters.definitions != nullptr) {
            Core::GenericResource* include =
                includeFile(Core::hashString(m_parameters.folderKey, m_parameters.definitions));
            if (include == nullptr) {
                return Core::RefPtr<Core::Buffer>::adopt(new Core::Buffer());
            }
            text += "+" + contentOf(*include);
        }
        // Checked only after both files were asked for. An earlier return would leave the include
        // unrequested in the first round and cost a further compile. Text gathered from an input
        // that is not ready is thrown away here.
        if (!allLoaded()) {
            return {};
        }
        return Core::RefPtr<Core::Buffer>::adopt(
            new Core::ArrayBuffer<char>(std::vector<char>(text.begin(), text.end())));
    }

private:
    static std::string contentOf(const Core::GenericResource& resource)
    {
        // A resource can have no buffer yet, which counts as empty text until allLoaded decides.
        const Core::RefPtr<Core::Buffer> bytes = resource.buffer();
        return bytes ? std::string(bytes->data(), bytes->size()) : std::string();
    }
    bool allLoaded() const
    {
        return std::all_of(inputs().begin(), inputs().end(), [](const auto& input) { return inputReady(*input); });
    }

    ShaderParam m_parameters;
};

class ShaderDefines : public ShaderNodes {
protected:
    void SetUp() override
    {
        ShaderNodes::SetUp();
        start({{"shaders/water.fx", "water"}});
        JoiningShader::compiles = 0;
        JoiningShader::lastDefines.clear();
    }

    // The defines one generation of a shader of the source compiles with.
    std::vector<std::pair<std::string, std::string>> generatedDefines()
    {
        // A new shader for each call, because one whose inputs are still loading is not asked to
        // compile again and lastDefines would keep its old content.
        ShaderParam parameters;
        parameters.sourcePathHash = hashOf("/shaders/water.fx");
        JoiningShader shader(parameters);
        // The result is ignored: compile records the defines first, so it does not matter that the
        // source may still be loading.
        shader.generate();
        return JoiningShader::lastDefines;
    }
};

TEST_F(ShaderDefines, AnEqualNameTakesTheNewValueAndANewNameIsAppended)
{
    using Defines = std::vector<std::pair<std::string, std::string>>;
    // The table is the whole expected content after the step, in order, and each step builds on
    // the ones before. FOG is set to 1, LEVEL is appended, FOG then becomes 0 in its first place,
    // and lower-case fog is appended as a name of its own.
    struct Step {
        const char* name;
        const char* value;
        Defines table;
    };
    // Texts kept apart from the ones compared with, so that only their content counts.
    const std::string fog = "FOG";
    const std::string fogAgain = "FOG";
    const Step steps[] = {
        {fog.c_str(), "1", {{"FOG", "1"}}},
        {"LEVEL", "2", {{"FOG", "1"}, {"LEVEL", "2"}}},
        {fogAgain.c_str(), "0", {{"FOG", "0"}, {"LEVEL", "2"}}},
        {"fog", "3", {{"FOG", "0"}, {"LEVEL", "2"}, {"fog", "3"}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ShaderHandle::setGlobalDefine(step.name, step.value);
        EXPECT_EQ(generatedDefines(), step.table);
    }
}

TEST_F(ShaderDefines, TheTableHoldsThirtyTwoNamesAndDropsTheNext)
{
    std::vector<std::string> names;
    // One name more than the table holds: NAME0 to NAME31 fill it and NAME32 is dropped without
    // pushing out an older one.
    for (int i = 0; i < 33; ++i) {
        names.push_back("NAME" + std::to_string(i));
    }
    for (const std::string& name : names) {
        ShaderHandle::setGlobalDefine(name.c_str(), "v");
    }
    const auto table = generatedDefines();
    // An ASSERT, since front() and back() below need a table that is not empty.
    ASSERT_EQ(table.size(), ShaderHandle::kMaxGlobalDefines);
    EXPECT_EQ(table.front().first, "NAME0");
    EXPECT_EQ(table.back().first, "NAME31");

    // A full table still takes new values for its names.
    ShaderHandle::setGlobalDefine("NAME5", "w");
    // Index 5 is NAME5 because NAME0 took the first place; a replaced value neither moves its name
    // nor lengthens the table.
    EXPECT_EQ(generatedDefines()[5], std::make_pair(std::string("NAME5"), std::string("w")));
    EXPECT_EQ(generatedDefines().size(), ShaderHandle::kMaxGlobalDefines);
}

TEST_F(ShaderDefines, TheTableKeepsItsOwnCopiesOfTheTexts)
{
    {
        // Both strings die with this block, so a table that kept the pointers would read freed
        // text when the shader compiles.
        const std::string name = "FOG";
        const std::string value = "near";
        ShaderHandle::setGlobalDefine(name.c_str(), value.c_str());
    }
    // A null value is stored as empty text; were null passed on, the recorder would show "<null>"
    // in the table below.
    ShaderHandle::setGlobalDefine("LEVEL", nullptr);
    const std::string name = "FOG";
    ShaderHandle::setGlobalDefine(name.c_str(), "far");
    using Defines = std::vector<std::pair<std::string, std::string>>;
    // The outer parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(generatedDefines(), (Defines{{"FOG", "far"}, {"LEVEL", ""}}));
}

// --- Inputs and regeneration ---

class ShaderInputs : public ShaderNodes {
protected:
    // Fills the parameters but leaves nodePathHash to the tests, which set it before they build a
    // shader.
    void SetUp() override
    {
        ShaderNodes::SetUp();
        start({{"shaders/water.fx", "water v1"},
               {"shaders/common.fxh", "common v1"},
               {"shaders/readme.txt", "text"}});
        JoiningShader::compiles = 0;
        parameters.sourcePathHash = hashOf("/shaders/water.fx");
        parameters.folderKey = Core::hashString(hashOf("/shaders"), "/");
        parameters.definitions = "common.fxh"; // the include this shader reads
    }

    // Runs frames until the resource is loaded (or gives up).
    bool loaded(const Core::RefPtr<Core::ResourceBase>& resource)
    {
        // A failed load also ends the wait, so it is reported at once; the second isLoaded then
        // turns it into false, as it does not count as loaded.
        return tickUntil([&] { return resource->isLoaded() || resource->hasFailed(); }) && resource->isLoaded();
    }

    static std::string textOf(const Core::RefPtr<Core::ResourceBase>& resource)
    {
        const Core::RefPtr<Core::Buffer> bytes = static_cast<Core::GenericResource&>(*resource).buffer();
        return bytes ? std::string(bytes->data(), bytes->size()) : "<none>";
    }

    ShaderParam parameters;
};

TEST_F(ShaderInputs, AShaderWaitsForItsSourceAndIncludesWhichItKeepsInTheOrderOfFirstUse)
{
    parameters.nodePathHash = hashOf("/shaders/water.vsh");
    JoiningShader shader(parameters);
    // The first compile asks for both files before it gives up, which is why two inputs are held
    // after a single compile.
    EXPECT_FALSE(shader.generate()) << "the source and the include are still loading";
    ASSERT_EQ(shader.inputs().size(), 2u);
    EXPECT_EQ(shader.inputs()[0]->id(), hashOf("/shaders/water.fx"));
    EXPECT_EQ(shader.inputs()[1]->id(), hashOf("/shaders/common.fxh"));
    EXPECT_EQ(JoiningShader::compiles, 1);

    EXPECT_FALSE(shader.generate()) << "not asked to compile while an input loads";
    EXPECT_EQ(JoiningShader::compiles, 1);

    // Both inputs must finish before the next generate can compile; the order in which they are
    // waited for does not matter.
    ASSERT_TRUE(loaded(Core::RefPtr<Core::ResourceBase>(shader.inputs()[1].get())));
    ASSERT_TRUE(loaded(Core::RefPtr<Core::ResourceBase>(shader.inputs()[0].get())));
    const Core::RefPtr<Core::Buffer> bytes = shader.generate();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->data(), bytes->size()), "water v1+common v1");
    EXPECT_EQ(shader.inputs().size(), 2u) << "an input asked for again is the one held";

    // This null is the case that compile answers with an empty Buffer.
    EXPECT_EQ(shader.includeFile(hashOf("/shaders/missing.fxh")), nullptr);
    EXPECT_EQ(shader.inputs().size(), 2u) << "a file the tree lacks is no input";

    // Only the include, not the source, announces the shader through its input.
    takeChanges();
    // The list is compared unsorted: the changed file comes first, then the shader that depends on
    // it.
    tree->notifyChange(node("/shaders/common.fxh"));
    EXPECT_EQ(takeChanges(), (std::vector<std::uint32_t>{hashOf("/shaders/common.fxh"), hashOf("/shaders/water.vsh")}));
    // The shader was built directly here. For registered nodes it is registerHandle that ties the
    // source to its shaders.
    tree->notifyChange(node("/shaders/water.fx"));
    EXPECT_EQ(takeChanges(), std::vector<std::uint32_t>{hashOf("/shaders/water.fx")});
}

TEST_F(ShaderInputs, AChangedIncludeRegeneratesTheShaderAndAnUnrelatedChangeDoesNot)
{
    parameters.nodePathHash = hashOf("/shaders/water.vsh");
    // Opening this node makes the factory build a JoiningShader from the parameters, so the
    // manager reaches the shader by path hash like any other file.
    const auto shaderNode = Core::FsCustomHandleProvider::addFactory(
        tree->customHandleProvider(), "water.vsh",
        Core::RefPtr<Core::FsCustomHandleFactoryBase>::adopt(
            new Core::FsCustomHandleFactory<JoiningShader, ShaderParam>(parameters)));
    ASSERT_TRUE(Core::FsNode::insertInto(shaderNode.get(), Core::FsNode::kInsertBehind, node("/shaders")));
    // nodePathHash was worked out from the path before the node existed. If the two differed, a
    // changed include would announce an id that the manager's resource does not have.
    ASSERT_EQ(shaderNode->pathHash(), parameters.nodePathHash);

    const Core::RefPtr<Core::ResourceBase> shader = manager->getResource(parameters.nodePathHash);
    ASSERT_TRUE(shader);
    shader->requestLoad();
    ASSERT_TRUE(loaded(shader));
    EXPECT_EQ(textOf(shader), "water v1+common v1");
    // Kept for a comparison only: how many compiles a load takes depends on when the inputs
    // arrive, so no exact number is expected.
    const int compiledOnce = JoiningShader::compiles;

    // The include is edited in place: its resource is read again while the shader regenerates.
    folder.write("shaders/common.fxh", "common v2");
    tree->notifyChange(node("/shaders/common.fxh"));
    // Waits for the text and not for isLoaded, because the resource may still count as loaded with
    // its old content.
    ASSERT_TRUE(tickUntil([&] { return textOf(shader) == "water v1+common v2"; })) << textOf(shader);
    const int compiledTwice = JoiningShader::compiles;
    EXPECT_GT(compiledTwice, compiledOnce);

    folder.write("shaders/readme.txt", "other text");
    tree->notifyChange(node("/shaders/readme.txt"));
    // A regeneration that must not happen cannot be waited for, so a few frames give it the chance
    // to show.
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    EXPECT_EQ(JoiningShader::compiles, compiledTwice);
    EXPECT_EQ(textOf(shader), "water v1+common v2");
}

} // namespace
