#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace L10nCompile {

// One text of a string-table source.
struct SourceEntry {
    std::string id;
    std::u16string text;
    int line = 0;
};

struct SourceError {
    int line = 0;
    std::string message;
};

struct ParsedSource {
    std::vector<SourceEntry> entries; // in source order
    std::vector<SourceError> errors;
};

// Reads a string-table source (UTF-8): one "ID = text" per line. Blank lines and lines that
// start with "#" are skipped; the id is ASCII letters, digits and "_"; blanks around the id,
// the "=" and the text are dropped. In the text, "\n" is a line feed, "\t" a tab, "\s" a
// blank (to keep one at either end) and "\\" a backslash; other escapes are errors, and so
// are a repeated id and text that is not UTF-8.
ParsedSource parseTableSource(std::string_view source);

} // namespace L10nCompile
