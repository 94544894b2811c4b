#pragma once
// A string database and type library of the test's own, and ini documents parsed from text.
#include "core/IniDocument.h"
#include "core/StringDatabase.h"
#include "database/TownSiteSet.h"
#include "shared/Data/Files/IniValues.h"
#include "support/Singletons.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

namespace SharedTest {

class SharedFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The number of town sites is one value for the process and the first publication wins:
        // every test of this binary takes the largest, so that town lists of any length keep
        // their neighbours.
        Database::TownSiteSet::setSiteCount(Database::TownSiteSet::kMaxSites);
        m_singletons = std::make_unique<TestSupport::FreshSingletons>();
    }
    void TearDown() override
    {
        m_documents.clear();
        m_singletons.reset();
    }

    // The values of an ini text; valid for the test.
    const Shared::IniValues& ini(const std::string& text)
    {
        auto& document = m_documents.emplace_back(std::make_unique<Core::IniDocument>());
        document->parse(text.size(), text.c_str());
        return m_values.emplace_back(*document);
    }

    static const char* intern(const char* text) { return Core::StringDatabase::instance()->intern(text); }

private:
    std::unique_ptr<TestSupport::FreshSingletons> m_singletons;
    std::deque<std::unique_ptr<Core::IniDocument>> m_documents;
    std::deque<Shared::IniValues> m_values;
};

} // namespace SharedTest
