// The icon list's reader: the lines it takes and the ones it refuses, with the line they are on.
#include "icongen/IconList.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using IconGen::readIconList;

// Covers both comment signs, at the start of a line and after an entry. A '#' at the start of a
// line begins a comment even when six hex digits follow, while after the icon name it begins the
// colour.
TEST(IconList, ReadsEntriesAndSkipsCommentsAndBlankLines)
{
    std::istringstream text("; the goods\n"
                            "\n"
                            "goods/holz = wood-pile #7A4a1e   ; brown\n"
                            "# arrows\n"
                            "#abcdef looks like a colour but begins the line\n"
                            "arrows/up = plain-arrow #e6c97a rotate 180 # turned\n"
                            "goods/leer = :slot #b8b0a0\n");
    const auto list = readIconList(text);
    // Stops here on an error, since the entries are indexed below.
    ASSERT_FALSE(list.error) << list.error->message;
    ASSERT_EQ(list.entries.size(), 3u);
    EXPECT_EQ(list.entries[0].group, "goods");
    EXPECT_EQ(list.entries[0].id, "holz");
    EXPECT_EQ(list.entries[0].source, "wood-pile");
    // The list writes 7A4a1e, so upper and lower case digits must read alike.
    EXPECT_EQ(list.entries[0].colour, 0x7a4a1eu);
    EXPECT_EQ(list.entries[0].rotation, 0);
    EXPECT_EQ(list.entries[0].line, 3);
    EXPECT_EQ(list.entries[1].rotation, 180);
    EXPECT_EQ(list.entries[1].line, 6);
    EXPECT_EQ(list.entries[2].source, ":slot");
}

TEST(IconList, RefusesABadLineWithItsNumber)
{
    struct Case {
        const char* line;
        const char* message;
    };
    // Nearly all these lines name goods/holz, which the first line has already used, yet only the
    // last expects "listed twice". The reader must therefore report a fault in a line's form ahead
    // of the duplicate. A rotation of 360 is refused like 45, although it is a multiple of 90.
    const Case cases[] = {
        {"goods/holz wood-pile #7a4a1e", "expected"},
        {"goods/holz = wood-pile", "expected"},
        {"holz = wood-pile #7a4a1e", "is not <group>/<id>"},
        {"goods/Holz = wood-pile #7a4a1e", "is not <group>/<id>"},
        {"goods/ = wood-pile #7a4a1e", "is not <group>/<id>"},
        {"goods/holz = Wood_Pile! #7a4a1e", "is not an icon name"},
        // A '#' that does not begin six hex digits begins a comment, so the colour is missing.
        {"goods/holz = wood-pile #7a4a1", "expected"},
        {"goods/holz = wood-pile #7a4a1g", "expected"},
        {"goods/holz = wood-pile 7a4a1e", "is not a colour"},
        {"goods/holz = wood-pile brown", "is not a colour"},
        {"goods/holz = wood-pile #7a4a1e rotate 45", "rotate"},
        {"goods/holz = wood-pile #7a4a1e rotate 360", "rotate"},
        {"goods/holz = wood-pile #7a4a1e turn 90", "rotate"},
        {"goods/holz = wood-pile #7a4a1e rotate 90 twice", "unexpected"},
        {"goods/holz = log #7a4a1e", "listed twice"},
    };
    for (const Case& c : cases) {
        std::istringstream text(std::string("goods/holz = wood-pile #7a4a1e\n\n") + c.line + "\n");
        const auto list = readIconList(text);
        // Must hold before the error is dereferenced below.
        ASSERT_TRUE(list.error) << c.line;
        EXPECT_EQ(list.error->line, 3) << c.line;
        EXPECT_NE(list.error->message.find(c.message), std::string::npos) << c.line << ": " << list.error->message;
    }
}

} // namespace
