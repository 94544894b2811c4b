/*
 * Turns lobby records into packets and packets into records, both ways following one table.
 * shapeOf gives the fields a message number carries; encode writes them through a Writer and
 * decode reads them through a Reader, in the same order. Nothing on the wire says which field
 * comes next, so a field added or moved on one side must move on the other too. The writing side
 * cuts or fills what does not fit, while the reading side gives up the whole packet at the first
 * thing out of place.
 */
#include "platform/net/lobby/Lobby2Wire.h"

#include "platform/net/MessageIdentifiers.h"
#include "platform/net/WireBytes.h"

#include <bit>

namespace net::lobby2 {

namespace {

class Writer {
public:
    void u8(std::uint8_t v) { m_out.push_back(v); }
    void u16(std::uint16_t v)
    {
        unsigned char b[2];
        writeU16Le(b, v);
        m_out.insert(m_out.end(), b, b + 2);
    }
    void u32(std::uint32_t v)
    {
        unsigned char b[4];
        writeU32Le(b, v);
        m_out.insert(m_out.end(), b, b + 4);
    }
    void u64(std::uint64_t v)
    {
        unsigned char b[8];
        writeU64Le(b, v);
        m_out.insert(m_out.end(), b, b + 8);
    }
    // Cut to the limit: the reader refuses anything longer.
    void bytes(const void* data, std::size_t size, std::size_t limit)
    {
        const std::size_t count = size < limit ? size : limit;
        // The limits passed in are 256 and 1024, so the count fits the 16-bit length. An empty
        // vector may hand over a null pointer; with a count of 0 nothing is read from it.
        u16(static_cast<std::uint16_t>(count));
        const auto* first = static_cast<const unsigned char*>(data);
        m_out.insert(m_out.end(), first, first + count);
    }
    void text(const std::string& v) { bytes(v.data(), v.size(), kMaxTextBytes); }

    std::vector<unsigned char> take() { return std::move(m_out); }

private:
    std::vector<unsigned char> m_out;
};

// A cursor over bytes it does not own: the packet must stay in place while it reads. After a
// failed read the position may already be past a length, so the caller has to stop there.
class Reader {
public:
    Reader(const unsigned char* bytes, std::size_t length) : m_at(bytes), m_left(length) {}

    // The assignment runs only once take has the bytes, and the comma's true keeps a value of 0
    // from counting as a failure.
    bool u8(std::uint8_t& v) { return take(1) && (v = m_last[0], true); }
    bool u16(std::uint16_t& v) { return take(2) && (v = readU16Le(m_last), true); }
    bool u32(std::uint32_t& v) { return take(4) && (v = readU32Le(m_last), true); }
    bool u64(std::uint64_t& v) { return take(8) && (v = readU64Le(m_last), true); }
    bool flag(bool& v)
    {
        std::uint8_t b = 0;
        if (!u8(b) || b > 1) {
            return false;
        }
        v = b != 0;
        return true;
    }
    // Checks a count before anyone makes room for it: with a limit of 256, a packet claiming 300
    // matches fails here.
    bool count(std::size_t& v, std::size_t limit)
    {
        std::uint16_t n = 0;
        if (!u16(n) || n > limit) {
            return false;
        }
        v = n;
        return true;
    }
    bool text(std::string& v)
    {
        std::size_t n = 0;
        // The length must pass its limit and then the bytes left: a text claiming 10 bytes with 4
        // remaining fails in take. Length 0 gives an empty text.
        if (!count(n, kMaxTextBytes) || !take(n)) {
            return false;
        }
        v.assign(reinterpret_cast<const char*>(m_last), n);
        return true;
    }
    bool data(std::vector<std::uint8_t>& v)
    {
        std::size_t n = 0;
        if (!count(n, kMaxMatchData) || !take(n)) {
            return false;
        }
        v.assign(m_last, m_last + n);
        return true;
    }
    bool atEnd() const { return m_left == 0; }

private:
    // Compares before moving, so the cursor cannot pass the end. m_last then marks the start of
    // the bytes just taken, until the next take.
    bool take(std::size_t n)
    {
        if (n > m_left) {
            return false;
        }
        m_last = m_at;
        m_at += n;
        m_left -= n;
        return true;
    }

    const unsigned char* m_at;
    std::size_t m_left;
    const unsigned char* m_last = nullptr;
};

void writeMatch(Writer& out, const Match& match)
{
    out.u32(match.id);
    out.u64(match.hostGuid);
    out.u32(match.value0);
    out.u32(match.value1);
    out.u64(std::bit_cast<std::uint64_t>(match.value));
    out.text(match.text0);
    out.text(match.text1);
    out.bytes(match.data.data(), match.data.size(), kMaxMatchData);
    // The number written is the one after the cut, as the reader expects just that many names.
    // Names are dropped from the end, so the owner at index 0 stays.
    const std::size_t count = match.participants.size() < kMaxParticipants ? match.participants.size()
                                                                            : kMaxParticipants;
    out.u16(static_cast<std::uint16_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        out.text(match.participants[i]);
    }
}

// Mirrors writeMatch field by field. On false the match may be half filled; decode then drops the
// whole record.
bool readMatch(Reader& in, Match& match)
{
    std::uint64_t bits = 0;
    std::size_t count = 0;
    if (!in.u32(match.id) || !in.u64(match.hostGuid) || !in.u32(match.value0) || !in.u32(match.value1) ||
        !in.u64(bits) || !in.text(match.text0) || !in.text(match.text1) || !in.data(match.data) ||
        !in.count(count, kMaxParticipants)) {
        return false;
    }
    match.value = std::bit_cast<double>(bits);
    match.participants.resize(count);
    for (std::string& name : match.participants) {
        if (!in.text(name)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<Shape> shapeOf(std::uint8_t messageId)
{
    switch (messageId) {
    case kClientLogin:
        return Shape{.texts = 4}; // title, title key, handle, password
    case kClientLogoff:
        // No fields: a logoff packet is the 7 bytes of the header alone (1 + 1 + 1 + 4).
        return Shape{};
    case kClientRegisterAccount:
        return Shape{.texts = 2}; // handle, password
    case kClientChangeHandle:
        return Shape{.texts = 2}; // current and new handle
    case kRankingSubmitMatch:
        return Shape{.texts = 4, .flag = true, .values = 5, .data = true};
    case kRankingGetMatches:
    case kRankingGetUserMatch:
    case kRankingGetMatchesBySubstring:
        return Shape{.texts = 2, .values = 2, .matches = true};
    case kRankingWipeUserMatches:
        return Shape{.texts = 1};
    case kRankingUpdateMatchData:
        return Shape{.texts = 3, .flag = true, .data = true};
    case kRankingJoinMatch:
    case kRankingLeaveMatch:
        return Shape{.texts = 2};
    default:
        return std::nullopt;
    }
}

std::vector<unsigned char> encode(const Record& record, bool answer)
{
    const std::optional<Shape> shape = shapeOf(record.messageId);
    if (!shape) {
        return {};
    }
    Writer out;
    out.u8(ID_LOBBY2_SEND_MESSAGE);
    out.u8(record.messageId);
    out.u8(record.callbackId);
    out.u32(record.resultCode);
    static const std::string kEmpty;
    for (std::size_t i = 0; i < shape->texts; ++i) {
        // A login record with three texts still sends four, the last with length 0, because the
        // reader counts on the table's number.
        out.text(i < record.texts.size() ? record.texts[i] : kEmpty);
    }
    if (shape->flag) {
        out.u8(record.flag ? 1 : 0);
    }
    for (std::size_t i = 0; i < shape->values; ++i) {
        out.u32(i < record.values.size() ? record.values[i] : 0);
    }
    if (shape->data) {
        out.bytes(record.data.data(), record.data.size(), kMaxMatchData);
    }
    // Both ends must agree on the direction: an answer read as a request has at least the two
    // bytes of this count left over and is refused.
    if (answer && shape->matches) {
        const std::size_t count = record.matches.size() < kMaxMatches ? record.matches.size() : kMaxMatches;
        out.u16(static_cast<std::uint16_t>(count));
        for (std::size_t i = 0; i < count; ++i) {
            writeMatch(out, record.matches[i]);
        }
    }
    return out.take();
}

std::optional<Record> decode(const unsigned char* bytes, std::size_t length, bool answer)
{
    Reader in(bytes, length);
    Record record;
    std::uint8_t identifier = 0;
    if (!in.u8(identifier) || identifier != ID_LOBBY2_SEND_MESSAGE || !in.u8(record.messageId) ||
        !in.u8(record.callbackId) || !in.u32(record.resultCode)) {
        return std::nullopt;
    }
    const std::optional<Shape> shape = shapeOf(record.messageId);
    if (!shape) {
        return std::nullopt;
    }
    record.texts.resize(shape->texts);
    for (std::string& text : record.texts) {
        if (!in.text(text)) {
            return std::nullopt;
        }
    }
    if (shape->flag && !in.flag(record.flag)) {
        return std::nullopt;
    }
    record.values.resize(shape->values);
    for (std::uint32_t& value : record.values) {
        if (!in.u32(value)) {
            return std::nullopt;
        }
    }
    if (shape->data && !in.data(record.data)) {
        return std::nullopt;
    }
    if (answer && shape->matches) {
        std::size_t count = 0;
        if (!in.count(count, kMaxMatches)) {
            return std::nullopt;
        }
        record.matches.resize(count);
        for (Match& match : record.matches) {
            if (!readMatch(in, match)) {
                return std::nullopt;
            }
        }
    }
    // Left-over bytes mean the two ends disagree about the shape, so the fields already read
    // cannot be relied on either.
    if (!in.atEnd()) {
        return std::nullopt;
    }
    return record;
}

} // namespace net::lobby2
