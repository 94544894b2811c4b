#pragma once
#include <cstdarg>
#include <string>
#include <string_view>
#include <vector>

namespace Core {

// The system's UTF-16 text. Its size counts the code units in use including the terminating
// zero, so the empty text has size 1.
class WideString {
public:
    WideString();
    explicit WideString(std::u16string_view text);

    // Replaces the content; count may or may not include a terminating zero. Null gives the
    // empty text.
    void assignChars(const char16_t* units, int count);
    // Appends count units at the current size; the caller keeps the terminator right.
    void appendChars(const char16_t* units, int count);
    void assign(const WideString& other);
    // Replaces the content with the converted text; null, empty or unconvertible input
    // gives the empty text.
    void assignUtf8(const char* utf8);
    // Replaces the content with the formatted text (see wideFormatV for the conversions).
    void format(const char16_t* format, ...);
    void formatV(const char16_t* format, va_list args);

    // First position at or after start, before the terminator, that holds the unit; -1 when
    // none or when the text is empty.
    int findChar(int start, char16_t unit) const;

    // UTF-8 of the text without its terminator.
    std::string toUtf8Buffer() const;
    void toUtf8(std::string& out) const;

    const char16_t* data() const { return m_units.data(); }
    char16_t* data() { return m_units.data(); }
    int size() const { return static_cast<int>(m_units.size()); }
    // The text before the terminator.
    std::u16string_view view() const;
    bool isEmpty() const { return m_units.size() <= 1; }

    // Raw unit access for the text utilities: resizing keeps the units in front.
    std::vector<char16_t>& units() { return m_units; }
    const std::vector<char16_t>& units() const { return m_units; }

    bool operator==(const WideString& other) const { return m_units == other.m_units; }

private:
    void makeEmpty();

    std::vector<char16_t> m_units;
};

} // namespace Core
