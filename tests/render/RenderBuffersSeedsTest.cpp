/*
 * Runs each file of the render_buffers corpus through the resource type its extension picks and
 * checks that it loads, or fails to when its name begins with "refused-". A file's bytes go into
 * the fixture's memory tree under its own name, the path hash from there creates the resource on
 * the device, and frames run until the load has ended.
 */
#include "ResourceFixture.h"

#include "render/IndexBuffer.h"
#include "render/Texture.h"
#include "render/VertexBuffer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class RenderBuffersSeeds : public RenderTest::ResourceFixture {};

// The fuzz seeds of the buffer and image readers are files the readers take whole, but for
// the inputs that once found a fault ("refused-…"), which the readers refuse.
TEST_F(RenderBuffersSeeds, EverySeedLoadsThroughItsReaderOrIsRefusedWhenItOnceFoundAFault)
{
    const std::filesystem::path folder = std::filesystem::path(MERCHANT_SOURCE_DIR) / "fuzz/corpus/render_buffers";
    std::size_t seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::string name = entry.path().filename().string();
        const std::uint32_t id = addFile(name, bytes);
        const std::string extension = entry.path().extension().string();
        // An extension other than .vbuf and .ibuf goes to the texture reader, so a seed for
        // another reader needs a branch of its own here.
        const char* type = extension == ".vbuf"   ? Render::VertexBuffer::kTypeName
                           : extension == ".ibuf" ? Render::IndexBuffer::kTypeName
                                                  : Render::Texture::kTypeName;
        const auto resource = Core::RefPtr<Core::ResourceBase>::adopt(
            static_cast<Core::ResourceBase*>(device->create(type, id).release()));
        ASSERT_TRUE(resource) << name;
        // loadEnded only runs frames and watches, so the load is asked for first.
        resource->requestLoad();
        ASSERT_TRUE(loadEnded(*resource)) << name;
        const bool refused = name.starts_with("refused-");
        EXPECT_EQ(resource->isLoaded(), !refused) << name;
        ++seeds;
    }
    // An empty folder would skip the loop and pass without a check.
    EXPECT_GT(seeds, 0u);
}

} // namespace
