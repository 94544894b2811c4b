#pragma once
#include <cstdint>

namespace Serialization {

// Why a checked load refused its input.
enum class LoadError : std::uint8_t {
    None,
    ShortRead,          // the data ends before a value
    UnknownType,        // a type key that nothing is registered under
    UnregisteredImport, // an import reference that the reader did not register
    CountTooLarge,      // a count larger than the bytes left could hold
    StringLengthWraps,  // a text length that leaves no room for its terminator
    WrongClass,         // a reference to an object of another class than the one expected
    Malformed,          // a value that no writer produces (a fixed array longer than its member)
    TooDeep,            // objects nested deeper than any writer of this game produces
    TargetInUse,        // the counted pointer to load into already holds an object
    NewerVersion,       // a type or structure layout newer than this program reads
};

// The outcome of a checked load: the first reason it failed and the stream offset where it did.
class LoadResult {
public:
    LoadResult() = default;
    LoadResult(LoadError error, std::uint64_t offset) : m_error(error), m_offset(offset) {}

    bool ok() const { return m_error == LoadError::None; }
    LoadError error() const { return m_error; }
    // Bytes of the stream consumed when the failure was found.
    std::uint64_t offset() const { return m_offset; }
    const char* describe() const;

private:
    LoadError m_error = LoadError::None;
    std::uint64_t m_offset = 0;
};

} // namespace Serialization
