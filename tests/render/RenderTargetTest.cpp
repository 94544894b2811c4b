/*
 * Checks how a render target gets its surface, in both of its forms, and how it gets it back after
 * a device loss. A target made with a texture takes level 0 of that texture once it has loaded,
 * while a plain one creates its surface directly and answers no texture. The tests drive the
 * device through create, loss and reset, run frames where a load is involved, and compare the
 * calls in the recording device's log with the object the target then holds.
 */
#include "ResourceFixture.h"

#include "core/Hash.h"
#include "platform/render/D3dRef.h"
#include "render/RenderTarget_Dx9.h"
#include "render/Texture_Dx9.h"
#include "render/TextureFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using RenderTest::nameOf;
using Render::RenderTarget;
using Render::RenderTarget_Dx9;
using Render::Texture;
using Render::TextureFormat;

class RenderTargetTest : public RenderTest::ResourceFixture {
protected:
    // With the default key of 0 the factory answers a bare target, which the tests then fill
    // through create(); another key binds it to the texture of that path hash. The factory's
    // reference moves into the adopted pointer, so none is left over after the cast.
    Core::RefPtr<RenderTarget_Dx9> makeTarget(std::uint32_t key = 0)
    {
        auto made = device->create<RenderTarget>(key);
        return Core::RefPtr<RenderTarget_Dx9>::adopt(static_cast<RenderTarget_Dx9*>(made.release()));
    }
};

TEST_F(RenderTargetTest, ATextureTargetIsADepthStencilTextureForADepthRowAndARenderTargetTextureOtherwise)
{
    struct Case {
        std::uint32_t row;
        const char* created;
    };
    // The expected lines follow the arguments of CreateTexture: width, height, levels, usage,
    // format and pool. Usage 0x2 is a depth-stencil texture and 0x1 a render target; both sit in
    // pool 0, the default pool, which a device loss takes away.
    const Case cases[] = {
        {TextureFormat::kD24S8, "CreateTexture(64, 32, 1, 0x2, 75, 0)"},
        {0, "CreateTexture(64, 32, 1, 0x1, 21, 0)"},
    };
    for (const Case& c : cases) {
        const auto target = makeTarget();
        ASSERT_TRUE(target);
        // The name becomes part of the texture's id, so each row needs its own: row 0 gives
        // "shadow0" and the path "/rendertargets/shadow0".
        const std::string name = "shadow" + std::to_string(c.row);
        const auto mark = logMark();
        ASSERT_TRUE(target->create(name.c_str(), device.get(), 64, 32, c.row, true, 0));
        ASSERT_NE(target->texture(), nullptr);
        EXPECT_EQ(target->texture()->id(), Core::hashString(0, ("/rendertargets/" + name).c_str()));
        EXPECT_EQ(target->formatRow(), TextureFormat::kUnknown) << "nothing is known before the texture loads";
        EXPECT_EQ(target->surface(), nullptr);

        ASSERT_TRUE(loadEnded(*target->texture()));
        auto* texture = static_cast<Render::Texture_Dx9*>(target->texture());
        const std::vector<std::string> lines = logSince(mark);
        // The line is searched for in the whole log since the mark, because the frames run by
        // loadEnded may log other calls around it.
        EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(c.created) + " -> " + nameOf(texture->d3dTexture())),
                  lines.end());
        EXPECT_EQ(target->width(), 64u);
        EXPECT_EQ(target->height(), 32u);
        EXPECT_EQ(target->formatRow(), c.row);
        ASSERT_NE(target->surface(), nullptr) << "level 0 is the surface passes bind";
        D3DSURFACE_DESC surface;
        target->surface()->GetDesc(&surface);
        EXPECT_EQ(surface.Width, 64u);
        EXPECT_EQ(surface.Format, TextureFormat::createFormat(c.row));
        EXPECT_FALSE(target->attachTexture(device.get(), target->texture())) << "a target with a surface refuses";
    }
}

TEST_F(RenderTargetTest, TheFactoryBindsATargetToTheTextureOfItsKeyAndFindsNoneWithoutIt)
{
    // The file is eight 32-bit words, 32 bytes in all; the checks below read its 16 back as the
    // target's width.
    const std::uint32_t key = addFile("glow.rt", [] {
        std::vector<char> bytes;
        for (const std::uint32_t word : {21u, 3u, 1u, 0u, 0u, 0u, 16u, 8u}) {
            put(bytes, word);
        }
        return bytes;
    }());
    const auto target = makeTarget(key);
    ASSERT_TRUE(target);
    ASSERT_NE(target->texture(), nullptr);
    EXPECT_EQ(target->texture()->id(), key);
    ASSERT_TRUE(loadEnded(*target->texture())) << "the factory asks for the load";
    EXPECT_EQ(target->width(), 16u);
    EXPECT_EQ(target->formatRow(), 0u);
    EXPECT_NE(target->surface(), nullptr);

    // A key without a file answers no target at all, unlike key 0, whose bare target exists but
    // refuses a null texture.
    EXPECT_FALSE(makeTarget(Core::hashString(0, "/missing.rt")));
    EXPECT_FALSE(makeTarget()->attachTexture(device.get(), nullptr));
}

TEST_F(RenderTargetTest, AnUnknownFormatOfTheTexturesLevelIsTheUnknownRowAndAPlainTextureHasNoSurface)
{
    // A managed DDS texture: known size and format, but nothing to draw into.
    const std::vector<char> dds = [] {
        std::vector<char> bytes(128, 0);
        std::memcpy(bytes.data(), "DDS ", 4);
        // Each pair is a byte offset from the start of the file, the four magic bytes included,
        // and the word stored there. So {12, 4} and {16, 4} are height and width, and {88, 8} is
        // eight bits a pixel.
        const std::uint32_t words[][2] = {{4, 124}, {8, 0x1007}, {12, 4}, {16, 4}, {76, 32}, {80, 0x20000}, {88, 8},
                                          {92, 0xFF}, {108, 0x1000}};
        for (const auto& [offset, value] : words) {
            std::memcpy(bytes.data() + offset, &value, 4);
        }
        // The 128 header bytes stay as they are and only the new ones become 1: 4 x 4 pixels of
        // one byte each make 16.
        bytes.resize(128 + 16, 1);
        return bytes;
    }();
    const auto target = makeTarget(addFile("grey.dds", dds));
    ASSERT_TRUE(target && loadEnded(*target->texture()));
    EXPECT_EQ(target->width(), 4u);
    EXPECT_EQ(target->formatRow(), TextureFormat::kUnknown) << "L8 is no row of the table";
    EXPECT_EQ(target->surface(), nullptr);
}

TEST_F(RenderTargetTest, APlainSurfaceIsMadeAgainFromItsDescriptionAfterADeviceLoss)
{
    struct Case {
        std::uint32_t row;
        const char* created;
    };
    const Case cases[] = {
        {TextureFormat::kD24S8, "CreateDepthStencilSurface(128, 64, 75)"},
        {TextureFormat::kX8R8G8B8, "CreateRenderTarget(128, 64, 22)"},
    };
    for (const Case& c : cases) {
        const auto target = makeTarget();
        const auto mark = logMark();
        ASSERT_TRUE(target->create("plain", device.get(), 128, 64, c.row, false, 0));
        ASSERT_NE(target->surface(), nullptr);
        EXPECT_EQ(target->texture(), nullptr);
        // The creation has to be the first call that create() logs, so a call added before it
        // breaks this check.
        EXPECT_EQ(logSince(mark).front(), std::string(c.created) + " -> " + nameOf(target->surface()));
        EXPECT_EQ(target->width(), 128u);
        EXPECT_EQ(target->formatRow(), c.row);

        device->onDeviceLost();
        EXPECT_EQ(target->surface(), nullptr);
        // Direct3D 9 refuses to reset a device while resources of the default pool are alive, so
        // the target must have let go of its surface by now.
        EXPECT_EQ(recording().liveDefaultPoolObjects(), 0u);
        // The mark is taken after the loss, so the first creation is not counted again.
        const auto lost = logMark();
        device->onDeviceReset();
        ASSERT_NE(target->surface(), nullptr);
        std::size_t made = 0;
        for (const std::string& line : logSince(lost)) {
            // Finding the text at position 0 makes this a test of the line's beginning; the handle
            // behind it belongs to the new surface and is not compared.
            made += line.rfind(c.created, 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(made, 1u);
        D3DSURFACE_DESC surface;
        target->surface()->GetDesc(&surface);
        EXPECT_EQ(surface.Width, 128u);
        EXPECT_EQ(surface.Height, 64u);
    }
}

TEST_F(RenderTargetTest, ATextureTargetFollowsItsTextureThroughADeviceLoss)
{
    const auto target = makeTarget();
    ASSERT_TRUE(target->create("bloom", device.get(), 32, 32, 0, true, 0));
    ASSERT_TRUE(loadEnded(*target->texture()));
    ASSERT_NE(target->surface(), nullptr);
    // Held here, the lost surface lives on, so that no surface made after the loss can take its
    // address or its handle.
    D3dRef<IDirect3DSurface9> held;
    held.reset(target->surface());
    const IDirect3DSurface9* before = held.get();

    device->onDeviceLost();
    EXPECT_EQ(target->surface(), nullptr) << "the level would keep the lost texture alive";
    device->onDeviceReset();
    ASSERT_TRUE(loadEnded(*target->texture()));
    // The end of the load does not yet show that the target has taken the new level, so frames run
    // until its surface is another one. The answer is not used here, since the checks below fail
    // if that never happens.
    tickUntil([&] { return target->surface() != nullptr && target->surface() != before; });
    ASSERT_NE(target->surface(), nullptr);
    EXPECT_NE(target->surface(), before) << "level 0 of the reloaded texture";
    EXPECT_EQ(target->width(), 32u);
}

} // namespace
