/*
 * Estimates the room a text takes from character counts alone, and turns field HTML into the plain
 * text such a measurement expects. Measuring splits the text into paragraphs, wraps them into line
 * lengths when there is a usable width, then scales the longest line and the number of lines by
 * fixed fractions of the font size. The HTML conversion is a separate single pass over the markup
 * that can report a font size on the side. Nothing is remembered between calls.
 */
#include "platform/movie/TextMetrics.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace movie {

namespace {

// The paragraphs of a text: "\r\n", '\r' and '\n' each end one.
std::vector<std::u16string_view> paragraphs(std::u16string_view text)
{
    std::vector<std::u16string_view> result;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            result.push_back(text.substr(start, i - start));
            // The pair counts as one break; without the skip "a\r\nb" would gain an empty
            // paragraph in the middle.
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    // The rest is added even when empty, so there is at least one paragraph and a closing break
    // opens another line: "a\n" gives "a" and "".
    result.push_back(text.substr(start));
    return result;
}

// Greedy wrapping at spaces into lines of at most `room` characters (a longer word is cut);
// each line's length without the space it was broken at.
void wrap(std::u16string_view paragraph, std::size_t room, std::vector<std::size_t>& lines)
{
    // The loop below adds nothing for an empty paragraph, yet it still takes up a line.
    if (paragraph.empty()) {
        lines.push_back(0);
        return;
    }
    while (!paragraph.empty()) {
        if (paragraph.size() <= room) {
            lines.push_back(paragraph.size());
            return;
        }
        // The search begins at index room, one past the last character that fits, because a space
        // there needs no width. With room 5, "hello world" is cut at 5 and "world" is left.
        std::size_t cut = paragraph.rfind(u' ', room);
        std::size_t next = cut + 1;
        // With no space in reach, or just one at the very front, the line is filled to room and no
        // character is dropped. room must be at least 1: with 0 nothing would be removed and the
        // loop would not end.
        if (cut == std::u16string_view::npos || cut == 0) {
            cut = room;
            next = room;
        }
        lines.push_back(cut);
        paragraph.remove_prefix(next);
    }
}

} // namespace

TextExtent FixedTextMetrics::measure(const TextLayout& layout) const
{
    TextExtent extent;
    if (layout.text.empty()) {
        return extent;
    }
    const double character = layout.size * kCharacterWidth;
    std::vector<std::size_t> lines;
    if (!layout.multiline) {
        const auto breaks = std::count_if(layout.text.begin(), layout.text.end(),
                                          [](char16_t c) { return c == u'\r' || c == u'\n'; });
        // Break characters take no width in a single-line field: "ab\r\ncd" counts 4 characters,
        // at size 12 an extent of 24 by 14.4.
        lines.push_back(layout.text.size() - static_cast<std::size_t>(breaks));
    } else {
        const bool wraps = layout.width > 0.0 && character > 0.0;
        // Rounded down to whole characters: width 33 at size 12 is 33 / 6 = 5.5, so 5. The minimum
        // of 1 keeps wrap moving when the field is narrower than a character.
        const std::size_t room =
            wraps ? std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(layout.width / character))) : 0;
        for (const std::u16string_view paragraph : paragraphs(layout.text)) {
            if (wraps) {
                wrap(paragraph, room, lines);
            } else {
                lines.push_back(paragraph.size());
            }
        }
    }
    // lines can't be empty here, since each branch adds at least one entry for a text that isn't
    // empty.
    const std::size_t widest = *std::max_element(lines.begin(), lines.end());
    extent.width = static_cast<double>(widest) * character;
    extent.height = static_cast<double>(lines.size()) * layout.size * kLineHeight;
    return extent;
}

const TextMetrics& fixedTextMetrics()
{
    static const FixedTextMetrics metrics;
    return metrics;
}

namespace {

// Only the text is lowered, and only A to Z, so the prefix must be given in lower case.
bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix)
{
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

// The size of a "<font ... size='N' ...>" tag (quotes single, double or none), or -1.
double fontSizeOf(std::u16string_view tag)
{
    const std::size_t at = tag.find(u"size=");
    if (at == std::u16string_view::npos) {
        return -1.0;
    }
    std::size_t i = at + 5;
    if (i < tag.size() && (tag[i] == u'\'' || tag[i] == u'"')) {
        ++i;
    }
    double value = 0.0;
    int digits = 0;
    // Reading stops at the first other character or after six digits, so "12.5" counts as 12,
    // while "+2" has no leading digit and gives -1.
    while (i < tag.size() && tag[i] >= u'0' && tag[i] <= u'9' && digits < 6) {
        value = value * 10.0 + (tag[i] - u'0');
        ++i;
        ++digits;
    }
    return digits > 0 && value > 0.0 ? value : -1.0;
}

} // namespace

std::u16string plainTextOfHtml(std::u16string_view html, double* size)
{
    static constexpr struct {
        std::u16string_view name;
        char16_t character;
    } kEntities[] = {{u"&amp;", u'&'}, {u"&lt;", u'<'},   {u"&gt;", u'>'},
                     {u"&quot;", u'"'}, {u"&apos;", u'\''}, {u"&nbsp;", u'\u00A0'}};
    std::u16string text;
    bool sizeFound = false;
    bool paragraphEnded = false;
    std::size_t i = 0;
    while (i < html.size()) {
        const char16_t c = html[i];
        if (c == u'<') {
            const std::size_t end = html.find(u'>', i);
            if (end == std::u16string_view::npos) {
                break; // an unclosed tag ends the text
            }
            const std::u16string_view tag = html.substr(i + 1, end - i - 1);
            if (startsWithNoCase(tag, u"br")) {
                text += u'\n';
            } else if (startsWithNoCase(tag, u"/p")) {
                // The break waits for more text: "<p>a</p><p>b</p>" becomes "a\nb" without one at
                // the end, and several closing tags in a row add a single break.
                paragraphEnded = true;
            } else if (startsWithNoCase(tag, u"font") && !sizeFound) {
                const double found = fontSizeOf(tag);
                // A font tag without a usable size leaves the flag clear, so a later one can still
                // supply it.
                if (found > 0.0) {
                    sizeFound = true;
                    if (size != nullptr) {
                        *size = found;
                    }
                }
            }
            i = end + 1;
            continue;
        }
        // Done before the entity check, so that an entity following a closed paragraph also lands
        // on the new line.
        if (paragraphEnded) {
            text += u'\n';
            paragraphEnded = false;
        }
        if (c == u'&') {
            bool decoded = false;
            for (const auto& entity : kEntities) {
                if (html.substr(i, entity.name.size()) == entity.name) {
                    text += entity.character;
                    i += entity.name.size();
                    decoded = true;
                    break;
                }
            }
            // The index is already past the entity, so its result isn't decoded again: "&amp;lt;"
            // ends up as "&lt;". An unknown entity falls through and keeps its '&'.
            if (decoded) {
                continue;
            }
        }
        text += c;
        ++i;
    }
    return text;
}

} // namespace movie
