#include "l10n/KeyHash.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* id;
    std::uint32_t a;
    std::uint32_t b;
};

TEST(KeyHash, KnownKeys)
{
    const Case cases[] = {
        {"abc", 1249766u, 1249766u},
        {"ID_SEAMAP_POS21", 1877637319u, 0xF0FF83C0u},
        {"\xE9", 0xFFFFFFE9u, 0xFFFFFFE9u}, // a byte above 0x7F counts as negative
        {"", 0u, 0u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NL10nIntern::hashA(c.id), c.a) << c.id;
        EXPECT_EQ(NL10nIntern::hashB(c.id), c.b) << c.id;
    }
    EXPECT_EQ(NL10nIntern::hashA(nullptr), 0u);
    EXPECT_EQ(NL10nIntern::hashB(nullptr), 0u);
}

TEST(KeyHash, HashBStaysWithinItsModulus)
{
    // Long ids wrap the 32-bit product many times; hash B must stay a truncated remainder.
    const std::string id(200, '\xFF');
    const auto b = static_cast<std::int32_t>(NL10nIntern::hashB(id.c_str()));
    EXPECT_GT(b, -999999991);
    EXPECT_LT(b, 999999991);
    EXPECT_LT(NL10nIntern::hashA(std::string(200, 'z').c_str()), 0xFFFFFFFBu);
}

} // namespace
