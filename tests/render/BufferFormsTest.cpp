/*
 * Checks the byte form in which vertex and index buffers are stored. The write method appends to a
 * byte vector, and read returns null on success or the reason for refusing. Expected bytes are
 * built by hand with put, so the layout is checked independently of read. The refusals are then
 * tried by cutting a good form short and by changing one field at a time. No device is needed.
 */
#include "render/Resources/BufferForms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Render::IndexBufferForm;
using Render::VertexBufferForm;

// Appends the value's bytes in the machine's order, without padding. The type decides how many
// bytes are added, so calls with plain literals name it.
template <class T>
void put(std::vector<char>& bytes, T value)
{
    const std::size_t at = bytes.size();
    bytes.resize(at + sizeof(T));
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

VertexBufferForm sampleVertexForm()
{
    VertexBufferForm form;
    form.description = {0, D3DRTYPE_VERTEXBUFFER, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED, 8, 0x42};
    form.bounds = {-1.0f, -2.0f, -3.0f, 0.0f, 4.0f, 5.0f, 6.0f, 0.0f};
    form.channels = {0x0001, 0x0A04}; // FLOAT2 position, D3DCOLOR colour
    // The stride is the sum of the channels: 8 bytes for FLOAT2 and 4 for D3DCOLOR. The buffer
    // size of 8 is less than one such vertex, and read accepts that.
    form.stride = 12;
    return form;
}

TEST(BufferForms, AVertexBufferIsWrittenFieldByFieldWithAZeroByteBeforeEachSubRecord)
{
    const VertexBufferForm form = sampleVertexForm();
    const char vertices[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<char> written;
    form.write(written, vertices);

    std::vector<char> expected;
    put<std::uint32_t>(expected, 0x165BA071u);
    put<std::uint8_t>(expected, 0);
    // In order: format, type, usage, pool, size in bytes and vertex format code.
    for (const std::uint32_t word : {0u, 6u, 8u, 1u, 8u, 0x42u}) {
        put(expected, word);
    }
    // Two zero bytes follow each other: one opens the bounds as a whole, the other the first of
    // its two vectors.
    put<std::uint8_t>(expected, 0);
    put<std::uint8_t>(expected, 0);
    for (const float f : {-1.0f, -2.0f, -3.0f, 0.0f}) {
        put(expected, f);
    }
    put<std::uint8_t>(expected, 0);
    for (const float f : {4.0f, 5.0f, 6.0f, 0.0f}) {
        put(expected, f);
    }
    put<std::uint8_t>(expected, 0);
    put<std::uint32_t>(expected, 2);
    // Each channel is a zero byte and then its 16-bit value, low byte first: 0x0001 gives 0, 1, 0
    // and 0x0A04 gives 0, 4, 10.
    for (const std::uint8_t b : {0, 1, 0, 0, 4, 10}) {
        put(expected, b);
    }
    put<std::uint32_t>(expected, 12);
    // The contents flag comes just before the raw bytes. Their length is not written again, as the
    // description's size already gives it.
    put<std::uint32_t>(expected, 1);
    expected.insert(expected.end(), vertices, vertices + 8);
    EXPECT_EQ(written, expected);

    VertexBufferForm read;
    ASSERT_EQ(read.read(written.data(), written.size()), nullptr);
    EXPECT_EQ(read.description.Size, 8u);
    EXPECT_EQ(read.description.FVF, 0x42u);
    EXPECT_EQ(read.bounds, form.bounds);
    EXPECT_EQ(read.channels, form.channels);
    EXPECT_EQ(read.stride, 12u);
    EXPECT_EQ(read.hasData, 1u);
    ASSERT_NE(read.contents, nullptr);
    EXPECT_EQ(std::memcmp(read.contents, vertices, 8), 0);

    // Without contents the flag is 0 and nothing follows it.
    std::vector<char> bare;
    form.write(bare, nullptr);
    EXPECT_EQ(bare.size(), written.size() - 8);
    // The same form object is read into again, so this also shows that the contents pointer of the
    // earlier read is cleared.
    ASSERT_EQ(read.read(bare.data(), bare.size()), nullptr);
    EXPECT_EQ(read.hasData, 0u);
    EXPECT_EQ(read.contents, nullptr);
}

TEST(BufferForms, EveryCutOfAVertexBufferIsRefusedWithoutReadingPastIt)
{
    std::vector<char> whole;
    const char vertices[8] = {};
    sampleVertexForm().write(whole, vertices);
    // The full length is left out, being the one that is valid. Length 0 passes a null pointer, so
    // the size has to be checked before the data is touched.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        // A copy of exactly the cut length, so that a read past it is caught by the sanitizer.
        const std::vector<char> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        VertexBufferForm form;
        EXPECT_NE(form.read(cut.empty() ? nullptr : cut.data(), cut.size()), nullptr) << length;
    }
}

TEST(BufferForms, VertexBuffersWhoseFieldsDoNotFitAreRefused)
{
    struct Case {
        const char* name;
        std::size_t offset; // of the u32 to replace within the form without contents
        std::uint32_t value;
        const char* reason;
    };
    // Offsets: magic 0, description 5..28 (size at 21), bounds 29..64, channel count 65, the two
    // channels 69..74, stride 75, contents flag 79.
    const Case cases[] = {
        {"wrong magic", 0, 0xC89B1619u, "not a vertex buffer"},
        {"no bytes of the buffer", 21, 0, "the buffer is empty"},
        {"more bytes than a resource counts", 21, 0x04000000u, "the buffer is larger than a resource counts"},
        {"more channels than bytes", 65, 0x40000000u, "the channel count exceeds the bytes"},
        {"a stride that is not the channels' sum", 75, 16, "the stride is not the sum of the channels"},
        {"contents announced but missing", 79, 1, "the vertex bytes exceed the bytes"},
    };
    std::vector<char> good;
    sampleVertexForm().write(good, nullptr);
    for (const Case& c : cases) {
        std::vector<char> bytes = good;
        // Every case starts from a fresh copy of the good form and spoils one word, so the reason
        // belongs to that field. The copy goes through memcpy because offsets such as 21 are not
        // aligned. For the stride, 16 is set against a channel sum of 8 + 4 = 12.
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        VertexBufferForm form;
        const char* reason = form.read(bytes.data(), bytes.size());
        ASSERT_NE(reason, nullptr) << c.name;
        EXPECT_STREQ(reason, c.reason) << c.name;
    }
}

TEST(BufferForms, AnIndexBufferRoundTripsAndEveryCutIsRefused)
{
    IndexBufferForm form;
    form.description = {D3DFMT_INDEX16, D3DRTYPE_INDEXBUFFER, 0, D3DPOOL_MANAGED, 6};
    const std::uint16_t indices[3] = {0, 1, 2};
    std::vector<char> written;
    form.write(written, indices);

    std::vector<char> expected;
    put<std::uint32_t>(expected, 0xC89B1619u);
    put<std::uint8_t>(expected, 0);
    // The last word is the contents flag; the five before it are the description, ending with the
    // size of 6 bytes for three 16-bit indices.
    for (const std::uint32_t word : {101u, 7u, 0u, 1u, 6u, 1u}) {
        put(expected, word);
    }
    for (const std::uint16_t index : indices) {
        put(expected, index);
    }
    EXPECT_EQ(written, expected);

    IndexBufferForm read;
    ASSERT_EQ(read.read(written.data(), written.size()), nullptr);
    EXPECT_EQ(read.description.Format, D3DFMT_INDEX16);
    EXPECT_EQ(read.description.Size, 6u);
    ASSERT_NE(read.contents, nullptr);
    EXPECT_EQ(std::memcmp(read.contents, indices, 6), 0);

    for (std::size_t length = 0; length < written.size(); ++length) {
        const std::vector<char> cut(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_NE(read.read(cut.empty() ? nullptr : cut.data(), cut.size()), nullptr) << length;
    }
    std::vector<char> vertexMagic = written;
    // The four extra bytes at the end do not matter here. The next line overwrites the first four
    // with the vertex buffer's magic, 0x165BA071, low byte first.
    put<std::uint32_t>(vertexMagic, 0);
    std::memcpy(vertexMagic.data(), "\x71\xA0\x5B\x16", 4);
    EXPECT_STREQ(read.read(vertexMagic.data(), vertexMagic.size()), "not an index buffer");

    // Without contents only the size limits what the device is asked to make.
    IndexBufferForm huge;
    huge.description = {D3DFMT_INDEX32, D3DRTYPE_INDEXBUFFER, 0, D3DPOOL_MANAGED, 0xFFFFFFFFu};
    std::vector<char> bare;
    huge.write(bare, nullptr);
    EXPECT_STREQ(read.read(bare.data(), bare.size()), "the buffer is larger than a resource counts");
    // The limit itself is still accepted, so the bound is inclusive.
    huge.description.Size = Render::kMaxBufferBytes;
    // The vector has to be emptied, since write appends and read would otherwise meet the refused
    // form first.
    bare.clear();
    huge.write(bare, nullptr);
    EXPECT_EQ(read.read(bare.data(), bare.size()), nullptr);
}

} // namespace
