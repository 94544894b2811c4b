/*
 * Parses the icon list line by line into entries and stops at the first line that breaks a rule. A
 * line first loses its comment, is then split into words at blanks, and each word is checked
 * before an entry is stored. Entries read before a bad line stay in the result, so a caller has to
 * look at the error before using them. Whether an icon really exists is not decided here, only
 * whether its name is well formed.
 */
#include "IconList.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace IconGen {
namespace {

// An empty text is refused, and so are '/' and '.', so a group or id cannot add a folder level
// when it becomes part of the output path.
bool isName(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::islower(c) || std::isdigit(c) || c == '_' || c == '-';
    });
}

// Takes exactly '#' and six hex digits in either case; a short form such as "#fff" gives nothing.
std::optional<std::uint32_t> parseColour(const std::string& text)
{
    if (text.size() != 7 || text[0] != '#') {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!std::isxdigit(c)) {
            return std::nullopt;
        }
        // Shifts the digits so far by one hex place and adds the new one: "#00010A" goes 1, 16,
        // then 16 * 16 + 10 = 266.
        value = value * 16 + static_cast<std::uint32_t>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    return value;
}

// Whether the '#' at the position begins a word of six hex digits (a colour), not a comment.
bool beginsColour(const std::string& line, std::size_t at)
{
    // A '#' that is the first visible character always opens a comment, even before six hex
    // digits, and so does one glued to the end of a word.
    if (line.find_first_not_of(" \t") == at || (at > 0 && !std::isspace(static_cast<unsigned char>(line[at - 1])))) {
        return false;
    }
    std::size_t end = at + 1;
    while (end < line.size() && std::isxdigit(static_cast<unsigned char>(line[end]))) {
        ++end;
    }
    // Exactly six digits must lie between the '#' and a blank, a ';' or the line's end. "#ff00001"
    // therefore counts as a comment, and its line fails for want of a colour.
    return end == at + 7 && (end == line.size() || std::isspace(static_cast<unsigned char>(line[end])) || line[end] == ';');
}

// The line without its comment: from ';', or from a '#' that does not begin a colour.
std::string stripComment(const std::string& line)
{
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ';' || (line[i] == '#' && !beginsColour(line, i))) {
            return line.substr(0, i);
        }
    }
    return line;
}

} // namespace

IconListResult readIconList(std::istream& in)
{
    IconListResult result;
    std::set<std::string> seen;
    std::string raw;
    int number = 0;
    auto fail = [&](std::string message) {
        result.error = ListError{number, std::move(message)};
        return result;
    };
    while (std::getline(in, raw)) {
        ++number;
        std::istringstream words(stripComment(raw));
        std::string key;
        if (!(words >> key)) {
            continue;
        }
        std::string equals, source, colourText;
        // The words are split at blanks only, so "goods/holz=wood" is one word and fails here; the
        // '=' needs a blank on both sides.
        if (!(words >> equals >> source >> colourText) || equals != "=") {
            return fail("expected \"<group>/<id> = <icon> <#RRGGBB>\"");
        }
        const auto slash = key.find('/');
        // The split is at the first '/', and a second one lands in the id, where isName refuses
        // it.
        if (slash == std::string::npos || !isName(key.substr(0, slash)) || !isName(key.substr(slash + 1))) {
            return fail("\"" + key + "\" is not <group>/<id> in lower case");
        }
        const bool ownMark = source.size() > 1 && source[0] == ':' && isName(source.substr(1));
        if (!ownMark && !isName(source)) {
            return fail("\"" + source + "\" is not an icon name");
        }
        const auto colour = parseColour(colourText);
        if (!colour) {
            return fail("\"" + colourText + "\" is not a colour #RRGGBB");
        }
        IconEntry entry{key.substr(0, slash), key.substr(slash + 1), source, *colour, 0, number};
        std::string word;
        if (words >> word) {
            int degrees = -1;
            if (word != "rotate" || !(words >> degrees) || degrees < 0 || degrees >= 360 || degrees % 90 != 0) {
                return fail("expected nothing after the colour but \"rotate <0|90|180|270>\"");
            }
            entry.rotation = degrees;
            // Also catches a unit glued to the number: "rotate 90deg" reads 90 and leaves "deg" as
            // the next word.
            if (words >> word) {
                return fail("unexpected \"" + word + "\" after the rotation");
            }
        }
        // The whole key is compared, so two groups may use the same id.
        if (!seen.insert(key).second) {
            return fail("\"" + key + "\" is listed twice");
        }
        result.entries.push_back(std::move(entry));
    }
    return result;
}

} // namespace IconGen
