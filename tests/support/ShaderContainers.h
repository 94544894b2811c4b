/*
 * Chained calls collect constant records and instruction tokens, and nothing is laid out until
 * bytes are asked for. tableBytes() turns the records into a table with its offsets worked out,
 * and bytesWithTable() wraps a table and the collected code between the version and end tokens.
 * bytes() joins the two. Tokens come out in the order of the calls that added them, while records
 * always go to the table. The output methods are const, so a container can be written, extended
 * and written again.
 */
#pragma once
// Hand-built shader containers: a version token, a "CTAB" comment with the given records, the
// given instructions and the end token, in the token layout of platform/render/D3dxShader.h.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace TestSupport {

class ShaderContainer {
public:
    static constexpr std::uint32_t kVertex20 = 0xFFFE0200u;
    static constexpr std::uint32_t kPixel20 = 0xFFFF0200u;
    static constexpr std::uint16_t kFloat4 = 2;
    static constexpr std::uint16_t kSampler = 3;

    // Parameter tokens: constant register c<n> (type 2), sampler register s<n> (type 10), a
    // temporary register r<n> (type 0), and an input register v<n> (type 1).
    static constexpr std::uint32_t c(std::uint32_t n) { return 0x80000000u | (2u << 28) | 0xE40000u | n; }
    // The type number is split: its low three bits sit at bit 28 and the rest at bit 11. Type 10
    // is 8 + 2, hence the 2 at bit 28 and the single bit 11. The number is not masked, so an n
    // above 0x7FF would run into these type bits.
    static constexpr std::uint32_t s(std::uint32_t n) { return 0x80000000u | (2u << 28) | (1u << 11) | 0xE40000u | n; }
    static constexpr std::uint32_t r(std::uint32_t n) { return 0x80000000u | 0xE40000u | n; }
    static constexpr std::uint32_t v(std::uint32_t n) { return 0x80000000u | (1u << 28) | 0xE40000u | n; }
    static constexpr std::uint32_t registerOf(std::uint32_t token) { return token & 0x7FFu; }
    // Joins the two halves of the type again: for s(0), bits 28..30 give 2 and bit 11 shifted down
    // by 8 gives 8, together 10.
    static constexpr std::uint32_t typeOf(std::uint32_t token) { return ((token >> 28) & 7u) | ((token >> 8) & 0x18u); }

    explicit ShaderContainer(std::uint32_t version) : m_version(version) {}

    ShaderContainer& constant(const std::string& name, std::uint16_t set, std::uint16_t index, std::uint16_t count,
                              std::vector<float> defaults = {})
    {
        m_records.push_back({name, set, index, count, std::move(defaults)});
        return *this;
    }
    // Writes no "CTAB" comment at all.
    ShaderContainer& withoutTable()
    {
        m_table = false;
        return *this;
    }
    // Writes the "CTAB" comment after the instructions instead of before them.
    ShaderContainer& tableLast()
    {
        m_tableLast = true;
        return *this;
    }
    // An instruction: the opcode with the count of the tokens that follow in bits 24..27.
    ShaderContainer& instruction(std::uint32_t opcode, std::initializer_list<std::uint32_t> tokens)
    {
        // The count has four bits, so at most 15 tokens may follow; a sixteenth would spill into
        // bit 28.
        m_code.push_back(opcode | (static_cast<std::uint32_t>(tokens.size()) << 24));
        m_code.insert(m_code.end(), tokens);
        return *this;
    }
    // def c<n>, x, y, z, w
    ShaderContainer& def(std::uint32_t n, float x, float y, float z, float w)
    {
        // The floats go in as raw bit patterns. With the register token that makes five tokens, so
        // the first word is 0x05000051.
        return instruction(81, {c(n), bits(x), bits(y), bits(z), bits(w)});
    }
    // dcl_2d s<n>
    ShaderContainer& dclSampler(std::uint32_t n) { return instruction(31, {0x90000000u, s(n)}); }
    // A comment of the tag and payload words.
    ShaderContainer& comment(std::uint32_t tag, std::initializer_list<std::uint32_t> words)
    {
        // The length in the upper half counts the tag as well as the payload: two words give
        // 0x0003FFFE. The comment joins the instruction stream, so it lands between the
        // instructions added before and after it.
        m_code.push_back(0xFFFEu | (static_cast<std::uint32_t>(words.size() + 1) << 16));
        m_code.push_back(tag);
        m_code.insert(m_code.end(), words);
        return *this;
    }

    // The bytes of the "CTAB" comment's table (header first).
    std::vector<std::uint8_t> tableBytes() const
    {
        std::vector<std::uint8_t> out;
        const auto count = static_cast<std::uint32_t>(m_records.size());
        // Offsets count from the start of the table: 28 bytes of header, 20 per record, then all
        // defaults, then all names. One record "a" with four default floats has its defaults at 48
        // and its name at 64; the end at 66 is padded to 68.
        std::uint32_t at = 28 + count * 20;
        std::vector<std::uint32_t> names;
        std::vector<std::uint32_t> defaults;
        for (const Record& record : m_records) {
            // Offset 0 can stand for "no defaults" because the header occupies that place.
            defaults.push_back(record.defaults.empty() ? 0 : at);
            at += static_cast<std::uint32_t>(record.defaults.size() * 4);
        }
        // This pass goes on from where the defaults ended, so the writing loops below must keep
        // the same order or the offsets point at the wrong bytes.
        for (const Record& record : m_records) {
            names.push_back(at);
            at += static_cast<std::uint32_t>(record.name.size() + 1);
        }
        put(out, 28u);
        put(out, 0u);
        put(out, m_version);
        put(out, count);
        // The records follow the header directly, so their offset equals the header's size.
        put(out, 28u);
        put(out, 0u);
        put(out, 0u);
        for (std::uint32_t i = 0; i < count; ++i) {
            // The fields of one record must add up to the 20 bytes reserved above: 4 for the name,
            // four times 2, then 4 and 4.
            put(out, names[i]);
            put16(out, m_records[i].set);
            put16(out, m_records[i].index);
            put16(out, m_records[i].count);
            put16(out, 0);
            put(out, 0u);
            put(out, defaults[i]);
        }
        for (const Record& record : m_records) {
            for (float value : record.defaults) {
                put(out, bits(value));
            }
        }
        for (const Record& record : m_records) {
            out.insert(out.end(), record.name.begin(), record.name.end());
            out.push_back(0);
        }
        // The comment around the table measures its length in whole words, so the names' odd
        // lengths are rounded up with zeros.
        out.resize((out.size() + 3) / 4 * 4, 0);
        return out;
    }

    std::vector<std::uint8_t> bytes() const { return bytesWithTable(tableBytes()); }

    // The container around other table bytes (for malformed tables).
    std::vector<std::uint8_t> bytesWithTable(std::vector<std::uint8_t> table) const
    {
        // A table from a caller may have any length. Five bytes become eight here; without this,
        // the word count in putTable() would come out short and the following tokens would be
        // misaligned.
        table.resize((table.size() + 3) / 4 * 4, 0);
        std::vector<std::uint8_t> out;
        put(out, m_version);
        // withoutTable() wins over tableLast(): with m_table false neither branch writes the
        // table.
        if (m_table && !m_tableLast) {
            putTable(out, table);
        }
        for (std::uint32_t token : m_code) {
            put(out, token);
        }
        if (m_table && m_tableLast) {
            putTable(out, table);
        }
        put(out, 0x0000FFFFu);
        return out;
    }

    // Copies the float's representation instead of converting its value, so 1.0f gives 0x3F800000.
    static std::uint32_t bits(float value)
    {
        std::uint32_t result = 0;
        std::memcpy(&result, &value, 4);
        return result;
    }
    // The index counts words, not bytes, with the version token at 0. Nothing checks the range, so
    // the caller must keep index * 4 + 4 within the bytes.
    static std::uint32_t token(const std::vector<std::uint8_t>& bytes, std::size_t index)
    {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes.data() + index * 4, 4);
        return value;
    }

private:
    struct Record {
        std::string name;
        std::uint16_t set;
        std::uint16_t index;
        std::uint16_t count;
        std::vector<float> defaults;
    };

    // Shifts the value out low byte first, so the layout does not depend on the byte order of the
    // host.
    static void put(std::vector<std::uint8_t>& out, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    }
    static void putTable(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& table)
    {
        // The extra word is the tag: a table of 68 bytes is 17 words, giving 0x0012FFFE.
        put(out, 0xFFFEu | (static_cast<std::uint32_t>(table.size() / 4 + 1) << 16));
        put(out, 0x42415443u); // "CTAB"
        out.insert(out.end(), table.begin(), table.end());
    }
    static void put16(std::vector<std::uint8_t>& out, std::uint16_t value)
    {
        out.push_back(static_cast<std::uint8_t>(value));
        out.push_back(static_cast<std::uint8_t>(value >> 8));
    }

    std::uint32_t m_version;
    bool m_table = true;
    bool m_tableLast = false;
    std::vector<Record> m_records;
    // Holds instructions and extra comments only; the version, the table and the end token are
    // added on output.
    std::vector<std::uint32_t> m_code;
};

} // namespace TestSupport
