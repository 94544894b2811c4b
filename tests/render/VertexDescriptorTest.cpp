/*
 * Checks how a layout, given as one list of codes per stream, becomes Direct3D 9 vertex elements,
 * and how descriptors on one device share the declaration built from them. The first test calls
 * the static conversion directly and needs no device. The fixture tests must call makeDevice
 * before make(), because make() asks the device for its descriptors. They then compare declaration
 * pointers, reference counts and the log of Direct3D calls to tell a shared declaration from a new
 * one.
 */
#include "DeviceFixture.h"

#include "render/VertexDescriptor_Dx9.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using RenderTest::DeviceFixture;
using Render::VertexDescriptor;
using Render::VertexDescriptor_Dx9;

class VertexDescriptorTest : public DeviceFixture {
protected:
    // release() gives up the reference and adopt() takes it over, so the count is not raised on
    // the way. The static_cast relies on the device creating the Dx9 kind.
    Core::RefPtr<VertexDescriptor_Dx9> make()
    {
        auto made = device->create<VertexDescriptor>();
        return Core::RefPtr<VertexDescriptor_Dx9>::adopt(static_cast<VertexDescriptor_Dx9*>(made.release()));
    }
};

bool sameElement(const D3DVERTEXELEMENT9& a, const D3DVERTEXELEMENT9& b)
{
    return a.Stream == b.Stream && a.Offset == b.Offset && a.Type == b.Type && a.Method == b.Method &&
           a.Usage == b.Usage && a.UsageIndex == b.UsageIndex;
}

TEST(VertexDescriptorElements, OffsetsRestartPerStreamAndUsageIndicesCountTheWholeLayout)
{
    // Stream 0: FLOAT3 position, FLOAT3 normal, FLOAT2 texture coordinate; stream 1: FLOAT3
    // normal, D3DCOLOR colour, FLOAT2 texture coordinate.
    const VertexDescriptor::Streams streams = {{0x0002, 0x0302, 0x0501}, {0x0302, 0x0A04, 0x0501}};
    // The high byte of a code is the usage and the low byte the type: 0x0A04 gives usage 10, type
    // D3DCOLOR. That colour follows a 12-byte FLOAT3 and takes 4 bytes, so the next offset is 16.
    const std::vector<D3DVERTEXELEMENT9> expected = {
        {0, 0, D3DDECLTYPE_FLOAT3, 0, 0, 0},    {0, 12, D3DDECLTYPE_FLOAT3, 0, 3, 0},
        {0, 24, D3DDECLTYPE_FLOAT2, 0, 5, 0},   {1, 0, D3DDECLTYPE_FLOAT3, 0, 3, 1},
        {1, 12, D3DDECLTYPE_D3DCOLOR, 0, 10, 0}, {1, 16, D3DDECLTYPE_FLOAT2, 0, 5, 1},
        D3DDECL_END(),
    };
    const std::vector<D3DVERTEXELEMENT9> elements = VertexDescriptor_Dx9::elementsOf(streams);
    // The size includes the end marker, and a mismatch stops here before the loop can index past
    // the shorter array.
    ASSERT_EQ(elements.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(sameElement(elements[i], expected[i])) << i;
    }
    EXPECT_TRUE(VertexDescriptor_Dx9::elementsOf({}).empty());
}

TEST_F(VertexDescriptorTest, IdenticalLayoutsShareOneDeclarationAndAnotherLayoutGetsItsOwn)
{
    makeDevice(nullptr);
    const VertexDescriptor::Streams layout = {{0x0002, 0x0302}, {0x0501}};
    const auto first = make();
    const auto second = make();
    const auto other = make();
    ASSERT_TRUE(first && second && other);

    EXPECT_TRUE(first->create(device.get(), layout));
    EXPECT_FALSE(second->create(device.get(), layout)) << "no new declaration for the same layout";
    // The same three codes in one stream instead of two: the split into streams is part of what
    // makes layouts identical.
    EXPECT_TRUE(other->create(device.get(), {{0x0002, 0x0302, 0x0501}}));
    ASSERT_NE(first->declaration(), nullptr);
    EXPECT_EQ(second->declaration(), first->declaration());
    EXPECT_NE(other->declaration(), first->declaration());
    EXPECT_EQ(d3d::callLog().matching("CreateVertexDeclaration").size(), 2u);
    // One reference for each descriptor that holds it.
    EXPECT_EQ(first->declaration()->referenceCount(), 2u);

    // The declaration holds the stream-relative elements.
    UINT count = 0;
    // The first call asks for the count alone, which sizes the buffer for the second. Three
    // elements and the end marker make 4.
    ASSERT_EQ(second->declaration()->GetDeclaration(nullptr, &count), S_OK);
    std::vector<D3DVERTEXELEMENT9> stored(count);
    ASSERT_EQ(second->declaration()->GetDeclaration(stored.data(), &count), S_OK);
    ASSERT_EQ(count, 4u);
    EXPECT_TRUE(sameElement(stored[2], D3DVERTEXELEMENT9{1, 0, D3DDECLTYPE_FLOAT2, 0, 5, 0}));
}

TEST_F(VertexDescriptorTest, AnEmptyLayoutCreatesNothing)
{
    makeDevice(nullptr);
    const auto descriptor = make();
    // As with a shared layout, false means that no declaration was created; here the pointer stays
    // null too.
    EXPECT_FALSE(descriptor->create(device.get(), {}));
    EXPECT_EQ(descriptor->declaration(), nullptr);
    EXPECT_TRUE(d3d::callLog().matching("CreateVertexDeclaration").empty());
}

} // namespace
