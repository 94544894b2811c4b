#pragma once
// A text table of the given texts, built in the wide layout and loaded into the text library
// while the object lives: the texts a test's screens and proxies look up by id.
#include "core/WideString.h"
#include "l10n/L10nLib.h"
#include "l10n/TableFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace l10ntest {

class LoadedTable {
public:
    explicit LoadedTable(const std::vector<Text>& texts) : m_table(buildTable(Layout::Wide, texts))
    {
        m_handle = NL10nIntern::CL10nLib::instance().loadMemory(m_table.data(), m_table.size());
        EXPECT_NE(m_handle, nullptr);
    }
    ~LoadedTable()
    {
        if (m_handle != nullptr) {
            NL10nIntern::CL10nLib::instance().unload(m_handle);
        }
    }
    LoadedTable(const LoadedTable&) = delete;
    LoadedTable& operator=(const LoadedTable&) = delete;

private:
    Bytes m_table;
    NL10nIntern::TableHandle m_handle = nullptr;
};

// The texts of the bundled table of the locale ("enus"): data/ui/locale/<locale>/global.txt.
inline std::vector<Text> bundledTexts(const std::string& locale)
{
    std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/ui/locale/" + locale + "/global.txt");
    std::vector<Text> texts;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t at = line.find(" = ");
        if (line.empty() || line[0] == '#' || at == std::string::npos) {
            continue;
        }
        Core::WideString text;
        text.assignUtf8(line.substr(at + 3).c_str());
        texts.push_back({line.substr(0, at), std::u16string(text.view())});
    }
    return texts;
}

// The bundled English table, loaded while the object lives.
// Every id stands in both bundled locale tables, "enus" and "dede" (as "<id> = " at a line start).
template <class Ids>
void expectInBothLocaleTables(const Ids& ids)
{
    for (const char* locale : {"enus", "dede"}) {
        std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/ui/locale/" + locale + "/global.txt");
        const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(table.empty()) << locale;
        for (const char* id : ids) {
            EXPECT_NE(table.find("\n" + std::string(id) + " = "), std::string::npos) << locale << ": " << id;
        }
    }
}

class BundledTexts : public LoadedTable {
public:
    BundledTexts() : LoadedTable(bundledTexts("enus")) {}
};

} // namespace l10ntest
