// Texture shaders: one per ".ts" file for the whole process, passes built from the file over a
// full-screen quad, and one render whenever their inputs have changed and all of them are ready.
#include "MaterialFixture.h"
#include "support/RecordedReports.h"
#include "support/ReplacedInstance.h"

#include "core/Hash.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "core/StringDatabase.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/ResourceManagerBase.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "render/Batch.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/ParameterTypes.h"
#include "render/RenderTarget.h"
#include "render/Texture.h"
#include "render/Resources/Conversions/TextureShaderHandle.h"
#include "render/TextureShader.h"
#include "render/VectorParameter.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/TypeLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using Core::RefPtr;
using Render::TextureShader;
using Render::Vector4;

// A batch that only holds its units: the frame builder's own batches are not needed here.
class HeldBatch : public Render::Batch {
public:
    // Reports success without building anything.
    bool buildInstancing(std::uint32_t, Render::Device*) override { return true; }
    // Has the form registerCreator takes; a HeldBatch needs neither argument.
    static Core::ReferencedObject* make(Render::Device*, std::uint32_t) { return new HeldBatch(); }
};

// What a test says about one pass, before shaderBytes turns it into the stored record. The
// material is an id from addMaterial, and the colour becomes the x of the pass's "g_colour", by
// which a test can tell one pass from another.
struct PassFile {
    std::vector<std::uint32_t> targets;
    std::uint32_t material = 0;
    float colour = 0.0f;
};

// Puts a generic resource manager of its own in place of the process-wide one for the length of a
// test. Two kinds of frame drive the shaders: frame() and tickUntil run the main thread's work,
// such as delivering posted messages and finishing loads, while deviceFrame() is where requested
// renders happen. Keeping them apart lets a test look at a shader between the two.
class TextureShaders : public RenderTest::MaterialFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it provides the device that the creator below is
        // registered with.
        MaterialFixture::SetUp();
        generic = Core::makeRef<Core::GenericManager>(nullptr, 0x1234);
        generic->setBudget(0x100000);
        // From here until m_generic is reset, code that asks for the process-wide instance gets
        // this manager. It is handed over as a raw pointer, so the reference in generic has to
        // outlive the replacement.
        m_generic.emplace(generic.get());
        // Batches that the device creates by the Batch type name are HeldBatch objects from now
        // on. This has to happen before a shader builds its passes.
        device->registerCreator(Render::Batch::kTypeName, &HeldBatch::make);
    }

    void TearDown() override
    {
        // One last frame runs while the device and the manager are still in place. After it the
        // set-up is undone in reverse: the replacement ends before the manager it points to is
        // released, and the base class goes last.
        frame();
        generic->setBudget(0);
        m_generic.reset();
        generic.reset();
        MaterialFixture::TearDown();
    }

    // Interned text has one address for each distinct string, so names can be compared as
    // pointers. EXPECT_EQ on two const char* does just that, and a plain literal in its place
    // could fail although the text is the same.
    const char* intern(const char* text) { return Core::StringDatabase::instance()->intern(text); }

    // A ".mat" file with one entry "main" holding the vector "g_tint".
    std::uint32_t addMaterial(const std::string& name)
    {
        const auto material = Core::makeRef<Render::MaterialData>();
        const auto set = Core::makeRef<Render::StateSet>();
        set->add(Core::makeRef<Render::VectorParameter>("g_tint", Vector4{1, 0, 0, 1}).get());
        material->add(intern("main"), set.get());
        material->setDefault(nullptr);
        // The braces make a vector holding one zero byte, where parentheses would make an empty
        // one. The archive is then written through a stream over this vector.
        std::vector<std::uint8_t> bytes{0};
        kit::ArrayStreamWriter stream(bytes);
        Serialization::BinaryOutArchive out(stream);
        out.registerImport(device.get());
        material->saveArchive(out);
        return addFile(name, {bytes.begin(), bytes.end()});
    }

    // The ".ts" bytes of the passes, each with a vector "g_colour" of its value.
    std::vector<char> shaderBytes(const std::vector<PassFile>& passes)
    {
        std::vector<Render::TextureShaderHandle::Pass> records;
        for (const PassFile& pass : passes) {
            Render::TextureShaderHandle::Pass record;
            record.targetCount = static_cast<std::uint32_t>(pass.targets.size());
            // The count above keeps the full number of targets, while the copy stops at the end of
            // the record's fixed array.
            for (std::size_t i = 0; i < pass.targets.size() && i < record.targets.size(); ++i) {
                record.targets[i] = pass.targets[i];
            }
            record.material = pass.material;
            // Each record gets a state set of its own; a shared one would mix the colours of the
            // passes.
            record.set = Core::makeRef<Render::StateSet>();
            record.set->add(Core::makeRef<Render::VectorParameter>("g_colour", Vector4{pass.colour, 0, 0, 1}).get());
            records.push_back(std::move(record));
        }
        const std::vector<std::uint8_t> bytes = Render::TextureShaderHandle::save(*device, records);
        // Iterators do not convert to char, so the braces select the range constructor, which
        // converts the bytes one by one.
        return {bytes.begin(), bytes.end()};
    }

    // Asking again with a key whose shader is still alive returns that same shader, not a new one.
    RefPtr<TextureShader> makeShader(std::uint32_t key) { return device->create<TextureShader>(key); }

    // Frames of the main thread and of the device until the condition holds.
    template <class F>
    bool framesUntil(F condition)
    {
        // The device frame runs before the condition is checked, so a render made in it is already
        // counted when the condition looks.
        return tickUntil([&] {
            deviceFrame();
            return condition();
        });
    }

    void deviceFrame()
    {
        device->beginFrame();
        device->endFrame();
    }

    // Runs frames until the passes are built and every input has loaded, without a device frame.
    bool builtAndLoaded(TextureShader& shader)
    {
        // Both parts are needed: passes can exist while their material or targets are still
        // loading.
        return tickUntil([&] { return !shader.passes().empty() && shader.isReady(); });
    }

    Vector4 resolutionOf(const Render::Unit& unit)
    {
        const auto* parameter =
            dynamic_cast<const Render::VectorParameter*>(unit.stateSet()->find(intern("g_TargetResolution")));
        // No real size is negative, so a missing parameter makes the comparison fail instead of
        // ending the test with a null pointer.
        return parameter != nullptr ? parameter->getValue() : Vector4{-1, -1, -1, -1};
    }

    // The vector holds the size and its reciprocals, so 16 x 8 gives (16, 8, 0.0625, 0.125). The
    // sizes must match exactly, while the quotients may differ by a few rounding steps.
    static void expectResolution(const Vector4& value, float width, float height)
    {
        EXPECT_EQ(value.x, width);
        EXPECT_EQ(value.y, height);
        EXPECT_FLOAT_EQ(value.z, 1.0f / width);
        EXPECT_FLOAT_EQ(value.w, 1.0f / height);
    }

    RefPtr<Core::GenericManager> generic;

private:
    // Declared after generic and so destroyed before it, which keeps the replaced instance from
    // outliving its manager even without TearDown.
    std::optional<TestSupport::ReplacedInstance<Core::GenericManager>> m_generic;
};

TEST_F(TextureShaders, TwoCreationsWithOneKeyGiveOneShaderThatLoadsOnceAndLeavesTheMapWithItsLastReference)
{
    const std::uint32_t material = addMaterial("blur.mat");
    const std::uint32_t key = addFile("blur.ts", shaderBytes({{{}, material, 0.5f}}));

    auto first = makeShader(key);
    ASSERT_TRUE(first);
    EXPECT_EQ(TextureShader::find(key), first.get());
    ASSERT_TRUE(builtAndLoaded(*first));
    // Remembered as a bare address: if the second creation loaded the file again, the pass would
    // have a new context.
    const Render::Context* built = first->passes()[0].first.get();

    auto second = makeShader(key);
    EXPECT_EQ(second.get(), first.get());
    // A second load would not show at once, so a few frames give it time to finish.
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    ASSERT_EQ(first->passes().size(), 1u);
    EXPECT_EQ(first->passes()[0].first.get(), built) << "the second creation builds nothing again";

    EXPECT_NE(makeShader(addFile("other.ts", shaderBytes({}))).get(), first.get());
    // The second reference still keeps the shader findable. Once that goes too, find() returns
    // null, which shows that the map itself holds no reference.
    first.reset();
    EXPECT_NE(TextureShader::find(key), nullptr);
    second.reset();
    EXPECT_EQ(TextureShader::find(key), nullptr);
}

TEST_F(TextureShaders, APassDrawsTheScreenspaceQuadWithItsMaterialStatesAndTheShadersOwnParameters)
{
    const std::uint32_t material = addMaterial("blur.mat");
    const std::uint32_t key = addFile("blur.ts", shaderBytes({{{}, material, 0.25f}, {{}, material, 0.75f}}));
    const auto shader = makeShader(key);
    // Added before the passes are built, so their contexts are expected to have it from the start.
    // A later change takes another path and only arrives with the next render.
    shader->stateSet()->add(Core::makeRef<Render::VectorParameter>("g_time", Vector4{3, 0, 0, 0}).get());
    ASSERT_TRUE(builtAndLoaded(*shader));

    // Two triangles of six vertices over the whole screen, from one vertex buffer.
    const Render::Mesh* quad = shader->quad();
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->primitiveType(), Render::Mesh::kTriangleList);
    EXPECT_EQ(quad->indexBuffer(), nullptr);
    ASSERT_EQ(quad->streamCount(), 1u);
    EXPECT_EQ(quad->parts(), (std::vector<Render::Mesh::Part>{{0, 2, 0, 6}}));
    Render::VertexBuffer* buffer = quad->stream(0);
    EXPECT_EQ(buffer->stride(), 16u);
    std::vector<std::uint16_t> channels;
    buffer->channels(channels);
    EXPECT_EQ(channels, (std::vector<std::uint16_t>{0x0001, 0x0501}));
    const auto* vertices = static_cast<const float*>(buffer->lock(0, 0, Render::VertexBuffer::kLockReadOnly));
    ASSERT_NE(vertices, nullptr);
    // Six vertices of four floats, copied because the pointer is good only until unlock(). Each
    // holds a position and a texture coordinate whose v runs the other way: the corner (-1, -1)
    // has (0, 1), and (1, 1) has (1, 0).
    const std::vector<float> read(vertices, vertices + 24);
    buffer->unlock();
    EXPECT_EQ(read, (std::vector<float>{-1, -1, 0, 1, -1, 1, 0, 0, 1, -1, 1, 1, 1, -1, 1, 1, -1, 1, 0, 0, 1, 1, 1, 0}));

    ASSERT_EQ(shader->passes().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& [context, unit] = shader->passes()[i];
        EXPECT_EQ(context->passName(), intern("TextureShader"));
        EXPECT_TRUE(context->clearsTargets());
        EXPECT_EQ(context->materialKey(), Core::hashString(0, "context"));
        EXPECT_EQ(context->renderTargetCount(), 0u);
        ASSERT_EQ(context->batches().size(), 1u);
        ASSERT_EQ(context->batches()[0]->units().size(), 1u);
        EXPECT_EQ(context->batches()[0]->units()[0].get(), unit.get());
        EXPECT_NE(context->stateSet()->find(intern("g_time")), nullptr) << "the shader's own parameters";
        EXPECT_EQ(unit->mesh(), quad);
        ASSERT_NE(unit->material(), nullptr);
        EXPECT_EQ(unit->material()->id(), material);
        const auto* colour = dynamic_cast<const Render::VectorParameter*>(unit->stateSet()->find(intern("g_colour")));
        ASSERT_NE(colour, nullptr);
        // The passes keep the order of the file, so the first has 0.25 and the second 0.75.
        EXPECT_EQ(colour->getValue().x, i == 0 ? 0.25f : 0.75f);
    }
    // Both passes use the same material and quad, so the set holds two ids however many passes
    // there are.
    EXPECT_EQ(shader->dependencies(), (std::set<std::uint32_t>{buffer->id(), material}));
}

TEST_F(TextureShaders, ARenderAskedWhileTheMaterialLoadsHappensOnTheFirstFrameAfterItLoadedAndOnlyOnce)
{
    const std::uint32_t material = addMaterial("blur.mat");
    const std::uint32_t key = addFile("blur.ts", shaderBytes({{{}, material, 1.0f}}));
    const auto shader = makeShader(key);
    ASSERT_TRUE(tickUntil([&] { return !shader->passes().empty(); }));
    // The load runs on its own, so it may or may not have finished by now; either way is right, as
    // long as an unfinished material is listed as pending.
    ASSERT_TRUE(shader->isReady() || shader->pending().count(material) != 0) << "the material was asked for just now";

    bool readyBefore = false;
    ASSERT_TRUE(tickUntil([&] {
        // Readiness is read before the device frame, because that frame does the rendering. While
        // it is false the count must stay at 0, and the first frame that starts with it true must
        // bring the count to 1 and end the wait.
        readyBefore = shader->pending().empty() && shader->passes()[0].second->material()->isLoaded();
        deviceFrame();
        EXPECT_EQ(shader->renderCount(), readyBefore ? 1u : 0u);
        return readyBefore;
    }));
    EXPECT_FALSE(shader->renderRequested());
    for (int i = 0; i < 3; ++i) {
        frame();
        deviceFrame();
    }
    EXPECT_EQ(shader->renderCount(), 1u);

    // A dependency loaded again renders again; a resource the passes do not use does not.
    const auto unrelated = Core::makeRef<Core::ResourceManagerBase::LoadDoneMessage>(nullptr, 0x5151u, true);
    // Posting only queues the message. frame() delivers it and deviceFrame() would then do any
    // render it caused, so both have to run before the count means anything.
    Core::ThreadSystemQueue::get()->post(*unrelated);
    frame();
    deviceFrame();
    EXPECT_EQ(shader->renderCount(), 1u);
    const auto reloaded = Core::makeRef<Core::ResourceManagerBase::LoadDoneMessage>(nullptr, material, true);
    Core::ThreadSystemQueue::get()->post(*reloaded);
    frame();
    deviceFrame();
    // The second device frame shows that one message causes one render and not one for each frame.
    deviceFrame();
    EXPECT_EQ(shader->renderCount(), 2u);
}

TEST_F(TextureShaders, AShaderWhoseInputsHadAllLoadedBeforeItsPassesWereBuiltRendersOnce)
{
    const std::uint32_t material = addMaterial("blur.mat");
    // Holding this reference keeps the material alive and loaded, so no load is left to finish
    // when the shaders build their passes. The render then has to be requested without waiting for
    // a load message.
    const auto held = device->create<Render::Material>(material);
    ASSERT_TRUE(held->requestLoad());
    ASSERT_TRUE(loadEnded(*held));
    const std::uint32_t key = addFile("blur.ts", shaderBytes({{{}, material, 1.0f}}));
    const auto first = makeShader(key);
    ASSERT_TRUE(builtAndLoaded(*first));
    // A second shader of the same material finds it and the quad's kind of buffer loaded already.
    const auto second = makeShader(addFile("copy.ts", shaderBytes({{{}, material, 2.0f}})));
    // The wait ends when both counts stand at one; the frames after it would bring out a second
    // render.
    ASSERT_TRUE(framesUntil([&] { return first->renderCount() == 1 && second->renderCount() == 1; }));
    for (int i = 0; i < 3; ++i) {
        frame();
        deviceFrame();
    }
    EXPECT_EQ(first->renderCount(), 1u);
    EXPECT_EQ(second->renderCount(), 1u);
}

TEST_F(TextureShaders, AChangeToTheShadersOwnStateSetReachesEveryPassBeforeTheNextRender)
{
    const std::uint32_t material = addMaterial("blur.mat");
    const std::uint32_t key = addFile("blur.ts", shaderBytes({{{}, material, 1.0f}, {{}, material, 2.0f}}));
    const auto shader = makeShader(key);
    ASSERT_TRUE(framesUntil([&] { return shader->renderCount() == 1; }));

    const char* time = intern("g_time");
    // The passes have been built and rendered by now, so the new parameter sits in the shader's
    // own set alone until the next render copies it over.
    shader->stateSet()->add(Core::makeRef<Render::VectorParameter>(time, Vector4{7, 0, 0, 0}).get());
    for (const auto& pass : shader->passes()) {
        EXPECT_EQ(pass.first->stateSet()->find(time), nullptr) << "not before the render";
    }
    const auto reloaded = Core::makeRef<Core::ResourceManagerBase::LoadDoneMessage>(nullptr, material, true);
    // Nothing in the state set change is relied on to start a render here, so a load message for
    // the material, which is a dependency, asks for one.
    Core::ThreadSystemQueue::get()->post(*reloaded);
    frame();
    deviceFrame();
    EXPECT_EQ(shader->renderCount(), 2u);
    for (const auto& pass : shader->passes()) {
        const auto* value = dynamic_cast<const Render::VectorParameter*>(pass.first->stateSet()->find(time));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->getValue().x, 7.0f);
    }
}

TEST_F(TextureShaders, APassWithoutTargetsCarriesTheBackBufferSizeRefreshedAfterAReset)
{
    const std::uint32_t key = addFile("blur.ts", shaderBytes({{{}, addMaterial("blur.mat"), 1.0f}}));
    const auto shader = makeShader(key);
    ASSERT_TRUE(builtAndLoaded(*shader));
    const D3DPRESENT_PARAMETERS& parameters = device->presentParameters();
    // With no targets the pass draws to the back buffer, so that is the size it has to carry.
    expectResolution(resolutionOf(*shader->passes()[0].second), static_cast<float>(parameters.BackBufferWidth),
                     static_cast<float>(parameters.BackBufferHeight));

    device->setFullscreenMode({1600, 900, 0, 0, 75});
    device->displayModeSwitch(true);
    // The new size is looked at only after present() has left the device Usable again. No shader
    // is created or loaded in between, so the existing pass itself has to be updated.
    device->present();
    ASSERT_EQ(device->state(), Render::Device_Dx9::Usable);
    expectResolution(resolutionOf(*shader->passes()[0].second), 1600.0f, 900.0f);
}

TEST_F(TextureShaders, APassWithTargetsDrawsIntoThemAndCarriesTheSizeOfTheFirstOnceItHasLoaded)
{
    std::vector<char> target;
    // The words follow the stored surface description: format 21 is D3DFMT_A8R8G8B8, type 3 a 2D
    // texture, usage 1 a render target and pool 0 the default pool, then multisample and quality,
    // and a size of 16 x 8.
    for (const std::uint32_t word : {21u, 3u, 1u, 0u, 0u, 0u, 16u, 8u}) {
        put(target, word);
    }
    const std::uint32_t glow = addFile("glow.rt", target);
    const std::uint32_t key = addFile("blur.ts", shaderBytes({{{glow, glow}, addMaterial("blur.mat"), 1.0f}}));
    const auto shader = makeShader(key);
    ASSERT_TRUE(builtAndLoaded(*shader));
    const auto& [context, unit] = shader->passes()[0];
    // The same texture is named twice and still fills two slots, since targets are counted by
    // position and not by id.
    ASSERT_EQ(context->renderTargetCount(), 2u);
    ASSERT_NE(context->renderTarget(0), nullptr);
    EXPECT_EQ(context->renderTarget(0)->texture()->id(), glow);
    EXPECT_NE(shader->dependencies().count(glow), 0u);
    ASSERT_TRUE(framesUntil([&] { return shader->renderCount() == 1; }));
    // The size is that of the target, 16 x 8, and not of the back buffer.
    expectResolution(resolutionOf(*unit), 16.0f, 8.0f);
}

// The ".ts" file is data: a pass cut short is refused with a report and ends the passes, and
// more than four targets in a pass's count give four.
TEST_F(TextureShaders, AFileCutShortOrCountingTooManyTargetsBuildsOnlyWhatItHolds)
{
    TestSupport::RecordedReports reports;
    const std::uint32_t material = addMaterial("blur.mat");
    std::vector<char> bytes = shaderBytes({{{}, material, 1.0f}, {{}, material, 2.0f}});
    // Three bytes less cut into the second pass and leave the first whole. The report numbers
    // passes from zero, so the refused one is pass 1.
    bytes.resize(bytes.size() - 3);
    const auto cut = makeShader(addFile("cut.ts", bytes));
    ASSERT_TRUE(tickUntil([&] { return !cut->passes().empty(); }));
    EXPECT_EQ(cut->passes().size(), 1u);
    ASSERT_EQ(reports.lines().size(), 1u);
    EXPECT_NE(reports.lines()[0].find("pass 1 refused"), std::string::npos) << reports.lines()[0];

    std::vector<char> many = shaderBytes({{{}, material, 1.0f}});
    const std::uint32_t count = 9;
    // Overwrites the target count of the only pass, which was saved as 0. The offset of 5 is not
    // aligned for a 32-bit value, so the bytes are copied instead of assigned through a pointer.
    std::memcpy(many.data() + 5, &count, sizeof count);
    const auto wide = makeShader(addFile("wide.ts", many));
    ASSERT_TRUE(tickUntil([&] { return !wide->passes().empty(); }));
    EXPECT_EQ(wide->passes()[0].first->renderTargetCount(), 4u);
}

} // namespace
