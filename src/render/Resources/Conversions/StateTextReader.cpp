/*
 * Turns the text of a state source into lower-cased key and value pairs, and values into numbers.
 * A caller builds the reader over a text and calls next() until it returns false; m_at carries the
 * position from call to call. The reader keeps a view, not a copy, so the text must outlive it.
 * The two number conversions are static and independent of that position.
 */
#include "render/Resources/Conversions/StateTextReader.h"

#include <algorithm>
#include <cstdlib>

namespace Render {

namespace {

void toLower(std::string& text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
}

void eraseAll(std::string& text, std::string_view piece)
{
    // The search resumes at the cut, where the following text has moved up, so "////" vanishes in
    // two rounds while "///" leaves one slash.
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) {
        text.erase(at, piece.size());
    }
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int digitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A' + 10;
    }
    // 99 lies above each base used here, so a character that is no digit ends the digit loop in
    // toUnsigned.
    return 99;
}

} // namespace

StateTextReader::StateTextReader(std::string_view text, bool stripComments)
    : m_text(text)
    , m_stripComments(stripComments)
{
}

bool StateTextReader::next(Assignment& assignment)
{
    while (m_at < m_text.size()) {
        // The min turns "not found" into the text's length, so a last line without a newline is
        // still read; m_at then ends one past the size, which stops the loop.
        const std::size_t end = std::min(m_text.find('\n', m_at), m_text.size());
        const std::string_view line = m_text.substr(m_at, end - m_at);
        m_at = end + 1;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::size_t valueEnd = std::min(line.find('=', equals + 1), line.size());

        std::string key(line.substr(0, equals));
        toLower(key);
        key.resize(std::min(key.find_first_of(" \t\r"), key.size()));

        std::string value(line.substr(equals + 1, valueEnd - equals - 1));
        toLower(value);
        value.resize(std::min(value.find(';'), value.size()));

        // Runs after the cuts above: "//ZEnable = TRUE;" gives the key "zenable" and the value
        // "true".
        if (m_stripComments) {
            eraseAll(key, "//");
            eraseAll(value, "//");
        }
        eraseAll(value, " ");
        assignment.key = std::move(key);
        assignment.value = std::move(value);
        return true;
    }
    return false;
}

std::uint32_t StateTextReader::toUnsigned(const std::string& value)
{
    std::size_t at = 0;
    while (at < value.size() && isSpace(value[at])) {
        ++at;
    }
    bool negative = false;
    if (at < value.size() && (value[at] == '+' || value[at] == '-')) {
        negative = value[at] == '-';
        ++at;
    }
    int base = 10;
    if (at < value.size() && value[at] == '0') {
        base = 8;
        // The prefix counts only with a hexadecimal digit behind it; "0x" alone is read as octal 0
        // and stops at the "x".
        const bool hexadecimal = at + 2 < value.size() && (value[at + 1] == 'x' || value[at + 1] == 'X') &&
                                 digitValue(value[at + 2]) < 16;
        if (hexadecimal) {
            base = 16;
            at += 2;
        }
    }
    std::uint64_t magnitude = 0;
    bool tooLarge = false;
    for (; at < value.size() && digitValue(value[at]) < base; ++at) {
        magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digitValue(value[at]));
        // Clamping at each digit keeps the 64-bit product from overflowing however long the text
        // is. The flag is kept apart so that a minus sign cannot turn the clamped value into 1.
        if (magnitude > 0xFFFFFFFFu) {
            tooLarge = true;
            magnitude = 0xFFFFFFFFu;
        }
    }
    if (tooLarge) {
        return 0xFFFFFFFFu;
    }
    const auto number = static_cast<std::uint32_t>(magnitude);
    // A negative number wraps modulo 2^32, so "-1" gives 0xFFFFFFFF.
    return negative ? 0u - number : number;
}

float StateTextReader::toFloat(const std::string& value) { return std::strtof(value.c_str(), nullptr); }

} // namespace Render
