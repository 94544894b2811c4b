/*
 * Turns vertex and index buffer descriptions into bytes and back. Each write appends its fields
 * through a FormWriter, and each read takes the same fields in the same order through a
 * FormReader. The reader remembers its first failure, so a read can take a run of fields and check
 * once at the end. Both forms share the head and the contents at the tail; the vertex form puts
 * its FVF, bounds, channels and stride between them. No field carries a tag or length of its own,
 * so a change to the order or width on one side must be made on the other too.
 */
#include "render/Resources/BufferForms.h"

#include "services/serialization/Archives/Binary/LittleEndian.h"

#include <cstring>

namespace Render {

namespace {

// Appends to the caller's vector and does not clear it, so a form can follow bytes that are
// already there. The vector must outlive the writer.
class FormWriter {
public:
    explicit FormWriter(std::vector<char>& out) : m_out(out) {}

    // The type of the argument decides how many bytes are written, so callers must pass a value
    // exactly as wide as the one the reader asks for.
    template <class T>
    void scalar(T value)
    {
        unsigned char bytes[sizeof(T)];
        Serialization::encodeLittleEndian(value, bytes);
        m_out.insert(m_out.end(), reinterpret_cast<const char*>(bytes), reinterpret_cast<const char*>(bytes) + sizeof(T));
    }
    void zero() { scalar(std::uint8_t{0}); }
    void bytes(const void* data, std::size_t size)
    {
        const char* p = static_cast<const char*>(data);
        m_out.insert(m_out.end(), p, p + size);
    }

private:
    std::vector<char>& m_out;
};

// Reads within the bytes only; the first value that does not fit stops every later read.
class FormReader {
public:
    // Null bytes count as a size of 0, so the first read fails instead of touching the pointer.
    FormReader(const char* bytes, std::size_t size) : m_bytes(bytes), m_size(bytes != nullptr ? size : 0) {}

    template <class T>
    T scalar()
    {
        // Starts as zeros, so a read that fails returns 0 rather than leftover memory.
        unsigned char raw[sizeof(T)] = {};
        if (!m_failed && sizeof(T) <= left()) {
            std::memcpy(raw, m_bytes + m_position, sizeof(T));
            m_position += sizeof(T);
        } else {
            // The position stays where it was, but the flag blocks what follows: with 3 bytes left
            // a 4-byte read fails, and a 1-byte read after it fails too although it would fit.
            m_failed = true;
        }
        return Serialization::decodeLittleEndian<T>(raw);
    }
    // Steps over the byte without checking its value; running out of bytes still counts as a
    // failure.
    void skipZero() { scalar<std::uint8_t>(); }
    // The next size bytes in place, or null when fewer are left.
    const char* take(std::size_t size)
    {
        // The size is compared with what is left, not added to the position, so a huge size cannot
        // wrap around and pass.
        if (m_failed || size > left()) {
            m_failed = true;
            return nullptr;
        }
        const char* at = m_bytes + m_position;
        m_position += size;
        return at;
    }
    // Cannot go below zero, because the position only advances after a check against this value.
    std::size_t left() const { return m_size - m_position; }
    bool failed() const { return m_failed; }

private:
    const char* m_bytes;
    std::size_t m_size;
    std::size_t m_position = 0;
    bool m_failed = false;
};

constexpr const char* kShort = "the bytes end early";
constexpr const char* kTooLarge = "the buffer is larger than a resource counts";

// The head both forms start with: the magic, a zero byte and the description fields they share.
template <class Description>
void writeHead(FormWriter& w, std::uint32_t magic, const Description& description)
{
    w.scalar(magic);
    w.zero();
    w.scalar(description.Format);
    w.scalar(description.Type);
    w.scalar(description.Usage);
    w.scalar(description.Pool);
    w.scalar(description.Size);
}

// False when the magic is not the form's.
template <class Description>
bool readHead(FormReader& r, std::uint32_t magic, Description& description)
{
    // Input shorter than four bytes ends here as well, so it is reported as the wrong kind of
    // buffer and not as ending early.
    if (r.scalar<std::uint32_t>() != magic || r.failed()) {
        return false;
    }
    r.skipZero();
    // These fields are not checked here. After a short read they are 0 and the result is still
    // true, so the caller must ask failed() before relying on them.
    description.Format = r.scalar<std::uint32_t>();
    description.Type = r.scalar<std::uint32_t>();
    description.Usage = r.scalar<std::uint32_t>();
    description.Pool = r.scalar<std::uint32_t>();
    description.Size = r.scalar<std::uint32_t>();
    return true;
}

// The contents flag, then the size bytes of contents when there are any.
void writeContents(FormWriter& w, const void* contents, std::uint32_t size)
{
    w.scalar(std::uint32_t{contents != nullptr ? 1u : 0u});
    if (contents != nullptr) {
        w.bytes(contents, size);
    }
}

// Checks the described size and, when the flag is set, finds the size bytes of contents.
// Null when they hold; otherwise why not, with exceeds for contents the bytes do not hold.
const char* readContents(FormReader& r, std::uint32_t size, std::uint32_t hasData, const char*& contents,
                         const char* exceeds)
{
    // A form written with a Size of 0 is therefore refused when it is read back.
    if (size == 0) {
        return "the buffer is empty";
    }
    // Tested before the flag is looked at, so the limit also holds for a form without contents.
    if (size > kMaxBufferBytes) {
        return kTooLarge;
    }
    contents = nullptr;
    if (hasData != 0) {
        // Points into the caller's bytes without copying, so those bytes must stay alive as long
        // as contents is used. Bytes left over after the contents are not refused.
        contents = r.take(size);
        if (contents == nullptr) {
            return exceeds;
        }
    }
    return nullptr;
}

} // namespace

// The caller must supply description.Size bytes at vertexBytes, or null for a form without
// contents.
void VertexBufferForm::write(std::vector<char>& out, const void* vertexBytes) const
{
    FormWriter w(out);
    writeHead(w, kMagic, description);
    w.scalar(description.FVF);
    w.zero();
    w.zero();
    for (std::size_t i = 0; i < 4; ++i) {
        w.scalar(bounds[i]);
    }
    w.zero();
    for (std::size_t i = 4; i < 8; ++i) {
        w.scalar(bounds[i]);
    }
    w.zero();
    w.scalar(static_cast<std::uint32_t>(channels.size()));
    for (const std::uint16_t channel : channels) {
        w.zero();
        // Low byte first: the code 0x0302 is written as 2, then 3, and read() joins them again as
        // 2 | (3 << 8).
        w.scalar(static_cast<std::uint8_t>(channel & 0xFFu));
        w.scalar(static_cast<std::uint8_t>(channel >> 8));
    }
    // Written as it stands, not worked out from the channels; read() refuses the form if the two
    // disagree.
    w.scalar(stride);
    writeContents(w, vertexBytes, description.Size);
}

// Fills the members while it reads, so after a refusal the form may hold a mix of new and old
// values and should not be used.
const char* VertexBufferForm::read(const char* bytes, std::size_t size)
{
    FormReader r(bytes, size);
    if (!readHead(r, kMagic, description)) {
        return "not a vertex buffer";
    }
    description.FVF = r.scalar<std::uint32_t>();
    r.skipZero();
    r.skipZero();
    for (std::size_t i = 0; i < 4; ++i) {
        bounds[i] = r.scalar<float>();
    }
    r.skipZero();
    for (std::size_t i = 4; i < 8; ++i) {
        bounds[i] = r.scalar<float>();
    }
    r.skipZero();
    const std::uint32_t count = r.scalar<std::uint32_t>();
    // One check covers the head, FVF, bounds and count, because a failure anywhere among them is
    // remembered.
    if (r.failed()) {
        return kShort;
    }
    // Three bytes a channel: a count the bytes cannot hold is refused before anything is made.
    if (count > r.left() / 3) {
        // Dividing the bytes left, instead of multiplying the count, cannot overflow. With 10
        // bytes left, 3 channels pass and 4 are refused.
        return "the channel count exceeds the bytes";
    }
    channels.clear();
    channels.reserve(count);
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        r.skipZero();
        const std::uint8_t type = r.scalar<std::uint8_t>();
        const std::uint8_t usage = r.scalar<std::uint8_t>();
        channels.push_back(static_cast<std::uint16_t>(type | (usage << 8)));
        sum += d3dDeclTypeSize(type);
    }
    stride = r.scalar<std::uint32_t>();
    hasData = r.scalar<std::uint32_t>();
    // The channels are known to fit by now, so this catches a missing stride or flag.
    if (r.failed()) {
        return kShort;
    }
    // Channels must be packed without padding: sizes of 12 and 8 need a stride of exactly 20.
    if (stride != sum) {
        return "the stride is not the sum of the channels";
    }
    return readContents(r, description.Size, hasData, contents, "the vertex bytes exceed the bytes");
}

void IndexBufferForm::write(std::vector<char>& out, const void* indexBytes) const
{
    FormWriter w(out);
    writeHead(w, kMagic, description);
    writeContents(w, indexBytes, description.Size);
}

// The flag follows the head directly: 4 bytes of magic, 1 zero byte, five 4-byte fields and the
// 4-byte flag put the contents at offset 29.
const char* IndexBufferForm::read(const char* bytes, std::size_t size)
{
    FormReader r(bytes, size);
    if (!readHead(r, kMagic, description)) {
        return "not an index buffer";
    }
    hasData = r.scalar<std::uint32_t>();
    if (r.failed()) {
        return kShort;
    }
    return readContents(r, description.Size, hasData, contents, "the index bytes exceed the bytes");
}

} // namespace Render
