// Every text id that the program's sources name as a whole string literal ("ID_...") stands in
// every locale table under data/ui/locale, read as the table compiler reads it. A literal that
// holds a format ("ID_GUI_TOWN_%02d") or ends in "_" is a stem the program completes at run time
// and is not an id of its own; the tests of the screens that complete them look their ids up.
#include "l10ncompile/TableSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool isIdChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '%';
}

// The literals of the text that are "ID_" and id characters between two quotes, each with the
// place it first stands at.
void collectLiterals(const std::string& text, const std::string& where, std::map<std::string, std::string>& found)
{
    constexpr std::string_view kStart = "\"ID_";
    for (std::size_t at = text.find(kStart); at != std::string::npos; at = text.find(kStart, at + 1)) {
        std::size_t end = at + 1;
        while (end < text.size() && isIdChar(text[end])) {
            ++end;
        }
        if (end < text.size() && text[end] == '"') {
            const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
            found.emplace(text.substr(at + 1, end - at - 1), where + ":" + std::to_string(line));
        }
    }
}

// Ids of the sources under the folder, with where each first stands.
std::map<std::string, std::string> literalIdsUnder(const fs::path& folder)
{
    std::map<std::string, std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const fs::path& path = entry.path();
        if (entry.is_regular_file() && (path.extension() == ".cpp" || path.extension() == ".h")) {
            collectLiterals(contentOf(path), fs::relative(path, folder.parent_path()).string(), found);
        }
    }
    return found;
}

bool isStem(const std::string& id) { return id.ends_with('_') || id.find('%') != std::string::npos; }

TEST(SourceTextIds, TheLiteralsAreFoundWithTheirPlacesAndStemsAreTold)
{
    std::map<std::string, std::string> found;
    collectLiterals("a(\"ID_GUI_OK\");\n"
                    "b(\"ID_GUI_TOWN_%02d\", \"ID_NAME_FIRST_\");\n"
                    "c(\"ID_GUI_OK\"); d(\"ID_ODD TEXT\"); e(\"NOT_ID_X\"); f(\"ID_END",
                    "x.cpp", found);
    EXPECT_EQ(found, (std::map<std::string, std::string>{{"ID_GUI_OK", "x.cpp:1"},
                                                         {"ID_GUI_TOWN_%02d", "x.cpp:2"},
                                                         {"ID_NAME_FIRST_", "x.cpp:2"}}));
    EXPECT_FALSE(isStem("ID_GUI_OK"));
    EXPECT_TRUE(isStem("ID_GUI_TOWN_%02d"));
    EXPECT_TRUE(isStem("ID_NAME_FIRST_"));
}

TEST(SourceTextIds, EveryLocaleTableHoldsEveryIdTheSourcesName)
{
    const fs::path root(MERCHANT_SOURCE_DIR);
    const std::map<std::string, std::string> literals = literalIdsUnder(root / "src");
    ASSERT_TRUE(literals.contains("ID_GUI_OK")) << "the sources were read";

    std::vector<fs::path> tables;
    for (const fs::directory_entry& locale : fs::directory_iterator(root / "data" / "ui" / "locale")) {
        if (fs::exists(locale.path() / "global.txt")) {
            tables.push_back(locale.path() / "global.txt");
        }
    }
    ASSERT_GE(tables.size(), 2u) << "the English and the German tables at least";

    for (const fs::path& table : tables) {
        const std::string name = table.parent_path().filename().string();
        const L10nCompile::ParsedSource parsed = L10nCompile::parseTableSource(contentOf(table));
        EXPECT_TRUE(parsed.errors.empty()) << name << " does not compile";
        std::set<std::string> ids;
        for (const L10nCompile::SourceEntry& entry : parsed.entries) {
            ids.insert(entry.id);
        }
        std::string missing;
        for (const auto& [id, where] : literals) {
            if (!isStem(id) && !ids.contains(id)) {
                missing += "\n  " + id + " (" + where + ")";
            }
        }
        EXPECT_TRUE(missing.empty()) << name << " lacks:" << missing;
    }
}

} // namespace
