/*
 * Translates the outcome of reading an action stream into a short fixed English phrase.
 */
#include "shared/DbAction/ActionStreamResult.h"

namespace Shared {

// The phrases are string literals, so the caller must not free them and may keep the pointer after
// the result object is gone.
const char* ActionStreamResult::describe() const
{
    switch (m_error) {
    case ActionStreamError::None:
        return "read";
    case ActionStreamError::UnknownType:
        return "action type without a creator";
    case ActionStreamError::IdInUse:
        return "created record under an id already in use";
    case ActionStreamError::IdOutOfRange:
        return "created record under an id out of range";
    case ActionStreamError::WrongClass:
        return "reference to a record of another class";
    case ActionStreamError::CountTooLarge:
        return "count larger than the data left";
    case ActionStreamError::ShortRead:
        return "the stream ends inside an action";
    case ActionStreamError::Malformed:
        return "malformed action";
    case ActionStreamError::UnknownRecord:
        return "a record the reader does not know";
    case ActionStreamError::IndexOutOfRange:
        return "an index beyond its list";
    case ActionStreamError::StreamTooLong:
        return "a stream longer than a peer may send";
    case ActionStreamError::TooManyActions:
        return "more actions than a peer may queue";
    }
    // Reached only when m_error holds a value without a case above, such as a newly added reason;
    // the caller still gets a valid string then, not a null pointer.
    return "unknown error";
}

} // namespace Shared
