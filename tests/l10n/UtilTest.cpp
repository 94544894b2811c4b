/*
 * Checks how CUtil fills "%n" placeholders, from arguments pushed on its list, given with the call
 * or read from loaded tables. The singleton keeps its argument list and string proxy between
 * calls, so cases that share it clear the list first, and the fixture shuts the library down
 * around each test. Formatted results are library strings that the caller owns; take() copies the
 * text out and frees them. The last test swaps the proxy itself and counts how often it is
 * released.
 */
#include "TableFixtures.h"

#include "l10n/L10nLib.h"
#include "l10n/StringProxyWChar.h"
#include "l10n/Util.h"

#include <array>

namespace {

using namespace l10ntest;
using NL10nIntern::CL10nLib;
using NL10nIntern::CUtil;
using NL10nIntern::LibString;
using NL10nIntern::TextSpan;

// Builds on the shutdown before and after each test, so no pushed argument, table or replaced
// proxy reaches the next one.
class Util : public LibraryTest {
protected:
    // The text of a library string, which is freed.
    std::u16string take(LibString string)
    {
        // A null result gets a visible text of its own, so that a failed format is not mistaken
        // for an empty string.
        if (string == nullptr) {
            return u"<null>";
        }
        std::u16string text(string);
        CUtil::instance().stringProxy().free(string);
        return text;
    }

    // A failed assertion leaves just this helper, and the calling test goes on without the tables.
    void loadTables()
    {
        m_wide = buildTable(Layout::Wide, {{"ID_WIDE_FMT", u"%1 sails to %2"}, {"ID_WIDE_ARG", u"Visby"}});
        m_older = buildTable(Layout::Older, {{"ID_OLD_FMT", u"%2 from %1%3"}, {"ID_OLD_ARG", u"Riga"}});
        ASSERT_NE(CL10nLib::instance().loadMemory(m_wide.data(), m_wide.size()), nullptr);
        ASSERT_NE(CL10nLib::instance().loadMemory(m_older.data(), m_older.size()), nullptr);
    }

    // Members rather than locals of loadTables(): they are destroyed after TearDown() has shut the
    // library down, so the bytes outlast the tables loaded from them.
    Bytes m_wide;
    Bytes m_older;
};

struct Case {
    const char16_t* text;
    std::vector<const char16_t*> args;
    const char16_t* expected;
};

TEST_F(Util, ZeroTerminatedTemplates)
{
    // A number takes all its digits: "%12" with twelve arguments is the twelfth, not the first
    // followed by "2". A placeholder without an argument stays as written, as "%3" does when two
    // are given.
    const Case cases[] = {
        {u"%1 and %3", {u"A", u"B"}, u"A and %3"},
        {u"%12", {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10", u"11", u"twelve"}, u"twelve"},
        {u"", {u"A"}, u""},
        {u"%2%1", {u"A", u"B"}, u"BA"},
        {u"% 1!", {u"A"}, u"A!"},  // read as wcstol reads: leading blanks
        {u"%+1", {u"A"}, u"A"},    // and a sign
        {u"%-1", {u"A"}, u"%-1"},
        {u"%0 %", {u"A"}, u"%0 %"},
        {u"100%", {}, u"100%"},
        {u"%%1", {u"A"}, u"%A"},
        {u"%1", {u"%1"}, u"%1"},   // inserted text is not scanned again
        {u"%\u0661", {u"A"}, u"%\u0661"}, // only ASCII digits here
        {u"%99999999999999999999", {u"A"}, u"%99999999999999999999"},
    };
    CUtil& util = CUtil::instance();
    for (const Case& c : cases) {
        // The list outlives a format call, so without this the arguments of the previous case
        // would come first.
        util.clearArgs();
        for (const char16_t* arg : c.args) {
            util.pushArgText(arg);
        }
        EXPECT_EQ(take(util.format(c.text)), c.expected) << std::u16string(c.text).size();
    }
}

TEST_F(Util, CountedTemplates)
{
    const Case cases[] = {
        {u"%1 and %3", {u"A", u"B"}, u"A and %3"},
        {u"% 1", {u"A"}, u"% 1"},          // digits only, right after the "%"
        {u"%\u0661!", {u"A"}, u"A!"},      // of any digit block
        {u"%\uFF12", {u"A", u"B"}, u"B"},
        {u"%+1", {u"A"}, u"%+1"},
    };
    CUtil& util = CUtil::instance();
    for (const Case& c : cases) {
        util.clearArgs();
        for (const char16_t* arg : c.args) {
            util.pushArgText(arg);
        }
        const std::u16string text = c.text;
        EXPECT_EQ(take(util.formatCounted(text.data(), static_cast<int>(text.size()))), c.expected);
    }
    util.clearArgs();
    util.pushArgText(u"A");
    // The count ends the template: "%12" cut after "%1" is placeholder 1.
    EXPECT_EQ(take(util.formatCounted(u"%12", 2)), u"A");
    // A count of 0 gives an empty string, not null. Null is the answer to a null template.
    EXPECT_EQ(take(util.formatCounted(u"x", 0)), u"");
}

TEST_F(Util, ArgumentListStaysUntilCleared)
{
    CUtil& util = CUtil::instance();
    util.pushArgText(u"Lübeck");
    // The count cuts "Bergenxx" to its first 6 units. The five pushes that follow are empty or
    // null and add no entry, so the list holds 2 and "%2" is still Bergen.
    util.pushArg(u"Bergenxx", 6);
    util.pushArg(u"ignored", 0);
    util.pushArg(nullptr, 3);
    util.pushArgString(u"");
    util.pushArgString(nullptr);
    util.pushArgText(nullptr);
    EXPECT_EQ(util.argCount(), 2u);
    EXPECT_EQ(take(util.format(u"%1-%2")), u"Lübeck-Bergen");
    EXPECT_EQ(take(util.format(u"%2")), u"Bergen");
    util.clearArgs();
    EXPECT_EQ(take(util.format(u"%1")), u"%1");
    EXPECT_EQ(util.format(nullptr), nullptr);
    EXPECT_EQ(util.formatCounted(nullptr, 3), nullptr);
}

TEST_F(Util, CallArgumentsAndArrays)
{
    CUtil& util = CUtil::instance();
    util.pushArgText(u"listed");
    // A null among the call arguments keeps its place as an empty text, hence the two blanks in "a
    // c". The pushed "listed" is not used.
    EXPECT_EQ(take(util.formatV(u"%1 %2 %3", {u"a", nullptr, u"c"})), u"a  c");
    // The count of 4 covers "%2%1" and leaves out the "xx".
    EXPECT_EQ(take(util.formatCountedV(u"%2%1xx", 4, {u"a", u"b"})), u"ba");

    LibString hanse = util.newStringText(u"Hanse");
    LibString cut = util.newString(u"Cogship", 3);
    EXPECT_EQ(take(util.formatS(u"%2/%1", {hanse, cut})), u"Cog/Hanse");
    EXPECT_EQ(take(util.formatCountedS(u"%1", 2, {cut})), u"Cog");

    // Each span carries its own length, so "northxx" with 5 contributes "north".
    const std::array<TextSpan, 2> spans = {TextSpan{u"northxx", 5}, TextSpan{u"sea", 3}};
    EXPECT_EQ(take(util.formatA(u"%1 %2", spans)), u"north sea");
    EXPECT_EQ(take(util.formatCountedA(u"%2 %1", 5, spans)), u"sea north");

    // The null in the middle ends the arguments, so cut is not moved up to become "%2".
    const std::array<LibString, 3> strings = {hanse, nullptr, cut};
    EXPECT_EQ(take(util.formatSA(u"%1 %2", strings)), u"Hanse %2"); // stops at the first invalid string
    EXPECT_EQ(take(util.formatCountedSA(u"%1", 2, strings)), u"Hanse");
    // The formats above only read the strings, so the test still owns both and frees them here.
    take(hanse);
    take(cut);
    EXPECT_EQ(util.argCount(), 1u); // call arguments leave the list alone
    EXPECT_EQ(util.newString(nullptr, 3), nullptr);
    EXPECT_EQ(util.newStringText(nullptr), nullptr);
}

TEST_F(Util, TemplatesAndArgumentsFromTheTables)
{
    loadTables();
    CUtil& util = CUtil::instance();
    // By-id formats look the id up in each table with the table's own hash.
    EXPECT_EQ(take(util.formatByIdV("ID_WIDE_FMT", {u"A cog", u"Visby"})), u"A cog sails to Visby");
    // Arguments x and y fill "%2 from %1%3" as "y from x", and "%3" stays because there is no
    // third.
    EXPECT_EQ(take(util.formatByIdV("ID_OLD_FMT", {u"x", u"y"})), u"y from x%3");
    // Order matters here: Visby becomes argument 1 and Riga argument 2 for the two list formats
    // below.
    EXPECT_TRUE(util.pushArgByHash(NL10nIntern::hashA("ID_WIDE_ARG")));
    EXPECT_TRUE(util.pushArgById("ID_OLD_ARG"));
    EXPECT_EQ(take(util.formatById("ID_WIDE_FMT")), u"Visby sails to Riga");
    EXPECT_EQ(take(util.formatByHash(NL10nIntern::hashB("ID_OLD_FMT"))), u"Riga from Visby%3");
    // Riga is still second on the list, but a call with its own arguments does not fall back to
    // it, so "%2" stays.
    EXPECT_EQ(take(util.formatByHashV(NL10nIntern::hashA("ID_WIDE_FMT"), {u"1"})), u"1 sails to %2");

    // pushArgById, formatByIdS and newStringById use hash B keys: wide tables do not answer.
    EXPECT_FALSE(util.pushArgById("ID_WIDE_ARG"));
    EXPECT_EQ(util.formatByIdS("ID_WIDE_FMT", {}), nullptr);
    EXPECT_EQ(util.newStringById("ID_WIDE_ARG"), nullptr);
    EXPECT_EQ(take(util.newStringById("ID_OLD_ARG")), u"Riga");
    // The same wide entry is found once its hash A key is given directly, which shows that the
    // misses above come from the hash and not from the table.
    EXPECT_EQ(take(util.newStringByHash(NL10nIntern::hashA("ID_WIDE_ARG"))), u"Visby");
    LibString arg = util.newStringText(u"Reval");
    // One string may stand for several arguments. The call does not free it, so a single take()
    // follows.
    EXPECT_EQ(take(util.formatByIdS("ID_OLD_FMT", {arg, arg})), u"Reval from Reval%3");
    EXPECT_EQ(take(util.formatByHashS(NL10nIntern::hashA("ID_WIDE_FMT"), {arg})), u"Reval sails to %2");
    take(arg);

    EXPECT_EQ(util.formatById("ID_MISSING"), nullptr);
    EXPECT_EQ(util.formatByHash(12345), nullptr);
    EXPECT_FALSE(util.pushArgByHash(12345));
}

// A string proxy that counts its releases and otherwise works as the standard one.
class CountingProxy : public NL10nIntern::CStringProxy {
public:
    // Must be created with new, because release() deletes the object. The counter belongs to the
    // test and has to outlive the proxy.
    explicit CountingProxy(int& releases) : m_releases(releases) {}
    LibString create() override { return m_inner.create(); }
    void free(LibString s) override { m_inner.free(s); }
    LibString resize(LibString s, int n) override { return m_inner.resize(s, n); }
    LibString insert(LibString s, int p, const char16_t* src, int n) override { return m_inner.insert(s, p, src, n); }
    LibString assign(LibString s, const char16_t* src, int n) override { return m_inner.assign(s, src, n); }
    LibString erase(LibString s, int p, int n) override { return m_inner.erase(s, p, n); }
    LibString append(LibString s, const char16_t* src, int n) override { return m_inner.append(s, src, n); }
    int length(const char16_t* s) override { return m_inner.length(s); }
    int find(const char16_t* s, const char16_t* p, int u, int start) override { return m_inner.find(s, p, u, start); }
    const char16_t* text(const char16_t* s) override { return s; }
    bool isValid(const char16_t* s) override { return s != nullptr; }
    void release() override
    {
        // Counted before the delete, since the reference to the counter is a member and is gone
        // afterwards.
        ++m_releases;
        delete this;
    }

private:
    NL10nIntern::CStringProxyWChar m_inner;
    int& m_releases;
};

TEST_F(Util, ResetAndStringProxy)
{
    int releases = 0;
    CUtil& util = CUtil::instance();
    // The pointer's ownership passes to CUtil, and the test does not touch the proxy again except
    // through stringProxy().
    util.setStringProxy(NL10nIntern::ReleasedPtr<NL10nIntern::CStringProxy>(new CountingProxy(releases)));
    EXPECT_NE(dynamic_cast<CountingProxy*>(&util.stringProxy()), nullptr);
    util.pushArgText(u"x");
    // Does three things the next lines check: it releases the custom proxy, empties the argument
    // list and puts a standard proxy back.
    util.reset();
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(util.argCount(), 0u);
    EXPECT_NE(dynamic_cast<NL10nIntern::CStringProxyWChar*>(&util.stringProxy()), nullptr);

    // A second custom proxy, this time left in place for shutdown() to release, which takes the
    // shared count from 1 to 2.
    util.setStringProxy(NL10nIntern::ReleasedPtr<NL10nIntern::CStringProxy>(new CountingProxy(releases)));
    NL10nIntern::shutdown();
    EXPECT_EQ(releases, 2); // the destructor releases the proxy
    EXPECT_FALSE(CUtil::exists());
}

} // namespace
