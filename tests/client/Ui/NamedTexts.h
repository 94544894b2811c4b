#pragma once
// A string table made of the given texts and name tables that counted the names among them.
// The name tables are not the process's (that stays empty while they live), so a name text
// comes only from the tables handed over.
#include "l10n/L10nLib.h"
#include "l10n/TableFixtures.h"
#include "shared/Names/NameMgr.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace ClientTest {

class NamedTexts {
public:
    explicit NamedTexts(const std::vector<l10ntest::Text>& texts)
    {
        NL10nIntern::shutdown();
        const auto table = l10ntest::buildTable(l10ntest::Layout::Wide, texts);
        EXPECT_NE(NL10nIntern::CL10nLib::instance().loadMemory(table.data(), table.size()), nullptr);
        std::set<std::string> keys;
        for (const auto& text : texts) {
            keys.insert(text.id);
        }
        m_names->init([keys](const char* key) { return keys.contains(key); });
    }
    ~NamedTexts() { NL10nIntern::shutdown(); }
    NamedTexts(const NamedTexts&) = delete;
    NamedTexts& operator=(const NamedTexts&) = delete;

    const Shared::NameMgr* names() const { return m_names.get(); }

private:
    Core::RefPtr<Shared::NameMgr> m_names = Core::makeRef<Shared::NameMgr>();
    TestSupport::ReplacedInstance<Shared::NameMgr> m_noInstance{nullptr};
};

} // namespace ClientTest
