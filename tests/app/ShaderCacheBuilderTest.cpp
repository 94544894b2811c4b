/*
 * Checks how a shader define's text splits into name and value, and how long each may be.
 */
#include "app/ShaderCacheBuilder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ShaderCacheBuilder, DefinesAreANameAndAValueOfOneWithoutEquals)
{
    struct Case {
        const char* text;
        std::string name;
        std::string value;
    };
    const std::string longName(70, 'N');
    const std::string longValue = "V" + std::string(80, '7');
    // The first equals sign splits, so "X=a=b" keeps "a=b"; "A=" gives an empty value, not "1".
    const Case cases[] = {
        {"FOG", "FOG", "1"},
        {"LEVEL=2", "LEVEL", "2"},
        {"A=", "A", ""},
        {"=5", "", "5"},
        {"X=a=b", "X", "a=b"},
    };
    for (const Case& c : cases) {
        const App::ShaderCacheBuilder::Define define = App::ShaderCacheBuilder::parseDefine(c.text);
        EXPECT_EQ(define.name, c.name) << c.text;
        EXPECT_EQ(define.value, c.value) << c.text;
    }
    // The equals sign stands at index 70, past the 63 characters kept, so the split must come
    // before the cut.
    const App::ShaderCacheBuilder::Define cut = App::ShaderCacheBuilder::parseDefine(longName + "=" + longValue);
    EXPECT_EQ(cut.name, longName.substr(0, 63));
    EXPECT_EQ(cut.value, longValue.substr(0, 63));
}

} // namespace
