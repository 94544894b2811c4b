/*
 * Tests the game-side text lookup, which copies library texts into wide strings, and the rule that
 * maps a language to its main table file. The lookup tests load two tables of different layouts
 * and read them by id through one call. The path tests need no library: a predicate over a set of
 * path hashes plays the part of the file tree.
 */
#include "TableFixtures.h"

#include "core/Hash.h"
#include "l10n/L10n.h"
#include "l10n/L10nLib.h"

#include <set>

namespace {

using namespace l10ntest;
using Core::L10n;

using Lookup = LibraryTest;

TEST_F(Lookup, LookupIntoAndFromTextId)
{
    // The length 2 is given so that the zero becomes part of the stored text; without it the
    // string would end at the z.
    const Bytes first = buildTable(Layout::Wide, {{"ID_TEST", u"first"}, {"ID_ZERO", std::u16string(u"z\0", 2)}});
    const Bytes second = buildTable(Layout::Older, {{"ID_TEST", u"second"}, {"ID_OTHER", u"other"}});
    ASSERT_NE(NL10nIntern::CL10nLib::instance().loadMemory(first.data(), first.size()), nullptr);
    ASSERT_NE(NL10nIntern::CL10nLib::instance().loadMemory(second.data(), second.size()), nullptr);

    Core::WideString text(u"before");
    L10n::lookupInto(text, "ID_TEST");
    EXPECT_EQ(text.view(), u"first");
    L10n::lookupInto(text, "ID_OTHER");
    EXPECT_EQ(text.view(), u"other");
    L10n::lookupInto(text, "ID_MISSING");
    EXPECT_TRUE(text.isEmpty());
    // The size includes the terminating zero, so an empty string has size 1.
    EXPECT_EQ(text.size(), 1);
    L10n::lookupInto(text, "ID_ZERO"); // a text whose count includes its zero
    EXPECT_EQ(text.view(), u"z");
    // The stored zero serves as the terminator and is not added a second time.
    EXPECT_EQ(text.size(), 2);

    EXPECT_EQ(Core::fromTextId("ID_OTHER").view(), u"other");
    EXPECT_TRUE(Core::fromTextId("ID_MISSING").isEmpty());
}

TEST_F(Lookup, WithoutTablesTextsAreEmpty)
{
    EXPECT_TRUE(Core::fromTextId("ID_TEST").isEmpty());
    EXPECT_TRUE(NL10nIntern::CL10nLib::exists()); // created on first use
}

TEST(MainTable, PathRuleWithFallback)
{
    const L10n::MainTable enus = L10n::mainTablePath("EnUs");
    EXPECT_EQ(enus.path, "/ui/locale/enus/global.res");
    EXPECT_EQ(enus.id, Core::hashString(0, "/ui/locale/enus/global.res"));
    const L10n::MainTable dede = L10n::mainTablePath(L10n::kFallbackLanguage);
    EXPECT_EQ(dede.path, "/ui/locale/dede/global.res");

    std::set<std::uint32_t> tree = {enus.id, dede.id};
    // Captures the set by reference, so the erase further down changes its answers.
    const auto has = [&](std::uint32_t id) { return tree.count(id) != 0; };
    EXPECT_EQ(L10n::findMainTable("ENUS", has)->path, enus.path);
    EXPECT_EQ(L10n::findMainTable("frfr", has)->path, dede.path); // no such file: the fallback
    EXPECT_EQ(L10n::findMainTable("", has)->path, dede.path);
    tree.erase(dede.id);
    // With the fallback file gone too there is no path left to offer, while a language that has
    // its own file is still found.
    EXPECT_FALSE(L10n::findMainTable("frfr", has).has_value());
    EXPECT_TRUE(L10n::findMainTable("enus", has).has_value());
}

} // namespace
