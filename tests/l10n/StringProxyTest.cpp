/*
 * Exercises the editing, searching and resizing calls of CStringProxyWChar on short texts. A small
 * owner makes a string through the proxy, hands it out by reference and frees it at the end of its
 * scope. Calls that change a string return the one to use from then on, so the tests store each
 * result back through that reference before they read the text again.
 */
#include "l10n/StringProxyWChar.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using NL10nIntern::CStringProxyWChar;
using NL10nIntern::LibString;

// A library string holding the text, freed at the end of the test.
class ProxyString {
public:
    ProxyString(CStringProxyWChar& proxy, std::u16string_view text) : m_proxy(proxy)
    {
        // Frees whatever m_string holds last, so a result that is not stored back would leave the
        // destructor with an outdated pointer.
        m_string = proxy.assign(proxy.create(), text.data(), static_cast<int>(text.size()));
    }
    ~ProxyString() { m_proxy.free(m_string); }
    ProxyString(const ProxyString&) = delete;
    ProxyString& operator=(const ProxyString&) = delete;

    LibString& get() { return m_string; }
    std::u16string text() const { return m_string; }

private:
    CStringProxyWChar& m_proxy;
    LibString m_string;
};

TEST(StringProxyWChar, InsertEraseAppendAssign)
{
    CStringProxyWChar proxy;
    struct Insert {
        int position;
        std::u16string source;
        std::u16string expected;
    };
    // Position 5 is the length of "hanse", so the insert there appends. Positions 6 and -1 lie
    // outside the text and leave it unchanged.
    for (const Insert& c : {Insert{0, u">", u">hanse"}, Insert{2, u"--", u"ha--nse"}, Insert{5, u"!", u"hanse!"},
                            Insert{6, u"?", u"hanse"}, Insert{-1, u"?", u"hanse"}}) {
        ProxyString s(proxy, u"hanse");
        s.get() = proxy.insert(s.get(), c.position, c.source.data(), static_cast<int>(c.source.size()));
        EXPECT_EQ(s.text(), c.expected) << c.position;
    }
    struct Erase {
        int position;
        int count;
        std::u16string expected;
    };
    // A count past the end is cut: 3 and 10 remove just "se". A position at or beyond the length
    // removes nothing.
    for (const Erase& c : {Erase{0, 2, u"nse"}, Erase{3, 10, u"han"}, Erase{5, 1, u"hanse"}, Erase{9, 1, u"hanse"},
                           Erase{1, 0, u"hanse"}}) {
        ProxyString s(proxy, u"hanse");
        s.get() = proxy.erase(s.get(), c.position, c.count);
        EXPECT_EQ(s.text(), c.expected) << c.position << "+" << c.count;
    }

    ProxyString s(proxy, u"cog");
    s.get() = proxy.append(s.get(), u"ship", 4);
    EXPECT_EQ(s.text(), u"cogship");
    s.get() = proxy.insert(s.get(), 3, s.get(), 3); // a source inside the string itself
    EXPECT_EQ(s.text(), u"cogcogship");
    s.get() = proxy.assign(s.get(), u"hulk", 2);
    EXPECT_EQ(s.text(), u"hu");
    EXPECT_EQ(proxy.length(s.get()), 2);
    EXPECT_EQ(proxy.text(s.get()), s.get());
    EXPECT_TRUE(proxy.isValid(s.get()));
    EXPECT_FALSE(proxy.isValid(nullptr));
    EXPECT_EQ(proxy.length(nullptr), 0);
}

TEST(StringProxyWChar, Find)
{
    CStringProxyWChar proxy;
    ProxyString s(proxy, u"salt and salt");
    EXPECT_EQ(proxy.find(s.get(), u"salt", 0, 0), 0);
    EXPECT_EQ(proxy.find(s.get(), u"salt", 0, 1), 9); // only after the start
    EXPECT_EQ(proxy.find(s.get(), u"fish", 0, 0), -1);
    // The text has 13 units, so its last "t" is at 12 and nothing is left to search from 13.
    EXPECT_EQ(proxy.find(s.get(), u"t", 0, 13), -1); // start at the length
    EXPECT_EQ(proxy.find(s.get(), u"t", 0, 12), 12);
    EXPECT_EQ(proxy.find(s.get(), nullptr, 0, 0), -1);
}

TEST(StringProxyWChar, ResizeKeepsWhatFitsAndATerminator)
{
    CStringProxyWChar proxy;
    ProxyString s(proxy, u"herring");
    s.get() = proxy.resize(s.get(), 20);
    EXPECT_EQ(s.text(), u"herring");
    // Index 7 held the terminator of "herring". Overwriting it needs a new zero at 8, for which
    // the resize to 20 made room.
    s.get()[7] = u's';
    s.get()[8] = u'\0';
    EXPECT_EQ(s.text(), u"herrings");
    s.get() = proxy.resize(s.get(), 4);
    EXPECT_EQ(s.text(), u"herr"); // shrunk within its new size
    EXPECT_EQ(proxy.length(s.get()), 4);
}

} // namespace
