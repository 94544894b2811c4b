#pragma once
#include <cstdint>

namespace Shared {

// Why a peer's action stream was refused.
enum class ActionStreamError : std::uint8_t {
    None,
    UnknownType,  // a number without a creator, or one a peer may not send
    IdInUse,      // a created record's id already maps another record
    IdOutOfRange, // a created record's id is 0 or leaves no next id
    WrongClass,   // a reference to a record of another class than the field's
    CountTooLarge, // a count beyond the bytes left, or negative
    ShortRead,    // the stream ends inside an action
    Malformed,    // a value no writer produces
    UnknownRecord, // a record id the reader does not map, where only a mapped one can be read
    IndexOutOfRange, // an index beyond the list it names
    StreamTooLong,   // more bytes than a peer may send in one stream
    TooManyActions,  // more actions than the reader may take from the peer
};

// The outcome of reading a peer's stream: the reason, the number of the action being read and
// the bytes consumed when it was found.
class ActionStreamResult {
public:
    ActionStreamResult() = default;
    ActionStreamResult(ActionStreamError error, std::uint32_t type, std::uint64_t offset)
        : m_error(error), m_type(type), m_offset(offset)
    {
    }

    bool ok() const { return m_error == ActionStreamError::None; }
    ActionStreamError error() const { return m_error; }
    std::uint32_t type() const { return m_type; }
    std::uint64_t offset() const { return m_offset; }
    const char* describe() const;

private:
    ActionStreamError m_error = ActionStreamError::None;
    std::uint32_t m_type = 0;
    std::uint64_t m_offset = 0;
};

} // namespace Shared
