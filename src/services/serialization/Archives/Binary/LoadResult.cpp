/*
 * Gives each load error a short fixed text for messages; the texts are string literals, so callers
 * may keep the pointer and must not free it.
 */
#include "services/serialization/Archives/Binary/LoadResult.h"

namespace Serialization {

const char* LoadResult::describe() const
{
    switch (m_error) {
    case LoadError::None:
        return "loaded";
    case LoadError::ShortRead:
        return "the data ends early";
    case LoadError::UnknownType:
        return "unknown object type";
    case LoadError::UnregisteredImport:
        return "reference to an import that is not registered";
    case LoadError::CountTooLarge:
        return "count larger than the data left";
    case LoadError::StringLengthWraps:
        return "text length out of range";
    case LoadError::WrongClass:
        return "reference to an object of another class";
    case LoadError::Malformed:
        return "malformed data";
    case LoadError::TooDeep:
        return "objects nested too deeply";
    case LoadError::TargetInUse:
        return "the target already holds an object";
    case LoadError::NewerVersion:
        return "written by a newer version of the game";
    }
    // Reached only by a value outside the enumerators. With no default case in the switch,
    // compilers can warn when a new LoadError has no text here.
    return "unknown error";
}

} // namespace Serialization
