/*
 * Refuses a path by its text alone, without asking the disk, and gives the reason as a value that
 * describe turns into words for a message.
 */
#include "core/Vfs/FsRelativePath.h"

namespace Core {

FsRelativePath::Check FsRelativePath::check(std::string_view path)
{
    // Has to come first: front() below needs at least one character.
    if (path.empty()) {
        return Check::Empty;
    }
    if (path.find('\0') != std::string_view::npos) {
        return Check::NulByte;
    }
    if (path.front() == '/' || path.front() == '\\') {
        return Check::Absolute;
    }
    // Both separators count, so that a name written for either convention cannot climb out.
    std::size_t start = 0;
    // A trailing separator makes start equal to the size; the last part is then empty and the loop
    // ends.
    while (start <= path.size()) {
        const std::size_t end = path.find_first_of("/\\", start);
        const std::string_view part =
            path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Compares whole parts, so "a..b" passes while "saves\..\x" is refused at its second part.
        if (part == "..") {
            return Check::ParentStep;
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return Check::Ok;
}

const char* FsRelativePath::describe(Check result)
{
    switch (result) {
    case Check::Ok: return "ok";
    case Check::Empty: return "the path is empty";
    case Check::Absolute: return "the path is absolute";
    case Check::ParentStep: return "the path steps out with \"..\"";
    case Check::NulByte: return "the path holds a NUL byte";
    }
    return "unknown";
}

} // namespace Core
