/*
 * Turns the source text into entries with UTF-16 texts. Each line is cut off the front of the
 * view, trimmed, split at its first '=', and has its id checked, its escapes resolved and its text
 * converted. A bad line adds one error and is skipped, so a single run reports the mistakes of all
 * lines. Entries from good lines are kept beside the errors, so a caller must check the errors
 * before using them.
 */
#include "l10ncompile/TableSource.h"

#include "platform/os/Utf.h"

#include <unordered_map>

namespace L10nCompile {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Dropping '\r' lets files with CRLF line ends read like those with LF. The result is a view into
// the same memory, not a copy.
std::string_view trim(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Spelled out as ASCII ranges so that the locale has no say; the bytes of a non-ASCII UTF-8
// character are refused.
bool isIdChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The text with its escapes resolved; empty with an error message when an escape is wrong.
std::string unescape(std::string_view text, std::string& error)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        // Moves on to the character after the backslash, which the switch then consumes: "a\sb"
        // becomes "a b".
        if (++i == text.size()) {
            error = "a backslash ends the line";
            return {};
        }
        switch (text[i]) {
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case 's': out.push_back(' '); break;
        case '\\': out.push_back('\\'); break;
        default:
            error = std::string("unknown escape \\") + text[i];
            return {};
        }
    }
    return out;
}

} // namespace

ParsedSource parseTableSource(std::string_view source)
{
    ParsedSource parsed;
    // Left in place, the mark would become part of the first line, which would spoil its id or
    // hide a leading '#'.
    if (source.starts_with(kByteOrderMark)) {
        source.remove_prefix(kByteOrderMark.size());
    }
    std::unordered_map<std::string, int> seen;
    int lineNumber = 0;
    while (!source.empty()) {
        ++lineNumber;
        const std::size_t end = source.find('\n');
        const std::string_view line = trim(source.substr(0, end));
        // Also steps over the line feed. A last line without one takes all that is left, so the
        // loop ends.
        source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const auto fail = [&](std::string message) { parsed.errors.push_back({lineNumber, std::move(message)}); };
        // Only the first '=' separates, so "A = b=c" has the text "b=c".
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            fail("expected \"ID = text\"");
            continue;
        }
        const std::string_view id = trim(line.substr(0, equals));
        if (id.empty()) {
            fail("the id is missing");
            continue;
        }
        bool idValid = true;
        for (char c : id) {
            idValid = idValid && isIdChar(c);
        }
        if (!idValid) {
            fail("the id \"" + std::string(id) + "\" may hold only letters, digits and \"_\"");
            continue;
        }
        std::string error;
        // Trimming comes before unescaping, so a blank written as "\s" at either end survives.
        const std::string text = unescape(trim(line.substr(equals + 1)), error);
        // The message, not an empty text, marks failure: "ID =" is a valid entry with an empty
        // text.
        if (!error.empty()) {
            fail(error);
            continue;
        }
        const auto wide = os::utf8ToUtf16(text);
        if (!wide) {
            fail("the text is not valid UTF-8");
            continue;
        }
        // The id is recorded only once the rest of the line has passed, so a faulty line does not
        // claim it. On a repeat, emplace keeps the first line's number, and that is the one
        // reported.
        const auto [previous, inserted] = seen.emplace(id, lineNumber);
        if (!inserted) {
            fail("the id " + std::string(id) + " was already given on line " + std::to_string(previous->second));
            continue;
        }
        parsed.entries.push_back({std::string(id), *wide, lineNumber});
    }
    return parsed;
}

} // namespace L10nCompile
