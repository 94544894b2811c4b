// The texts the bundled movies take from the string tables: every "<$ID>" a movie of data/ui
// holds stands in both locale tables (a missing one shows as an empty caption).
#include "l10n/LoadedTable.h"
#include "support/MovieChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// The ids of the "&lt;$ID&gt;" tokens of the text.
std::set<std::string> tableIds(const std::string& text)
{
    static const std::string kStart = "&lt;$";
    static const std::string kEnd = "&gt;";
    std::set<std::string> ids;
    for (std::size_t at = text.find(kStart); at != std::string::npos; at = text.find(kStart, at + 1)) {
        const std::size_t end = text.find(kEnd, at);
        if (end != std::string::npos) {
            ids.insert(text.substr(at + kStart.size(), end - at - kStart.size()));
        }
    }
    return ids;
}

std::vector<std::string> bundledMovieFiles()
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(MERCHANT_SOURCE_DIR) + "/data/ui")) {
        if (entry.path().extension() == ".swf") {
            files.push_back(entry.path().filename().string());
        }
    }
    return files;
}

TEST(MovieTextIds, EveryTableTextOfTheMoviesStandsInBothLocaleTables)
{
    std::set<std::string> ids;
    for (const std::string& file : bundledMovieFiles()) {
        const std::set<std::string> found = tableIds(ScreenTest::bundledMovie(file));
        ids.insert(found.begin(), found.end());
    }
    ASSERT_FALSE(ids.empty());
    std::vector<const char*> names;
    for (const std::string& id : ids) {
        names.push_back(id.c_str());
    }
    l10ntest::expectInBothLocaleTables(names);
}

} // namespace
