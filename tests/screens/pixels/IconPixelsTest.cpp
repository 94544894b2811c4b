// The GUI's icons, drawn by the build into its data folder, are drawn by a movie's image nodes:
// each in the colour the icon list gives it, inside its own box, and two goods unlike each other.
#include "ScreenPixelFixture.h"

#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using ScreenPixelTest::ScreenPicture;

// The colour the icon list gives an icon ("goods/holz"), as an opaque D3DCOLOR; 0 when unlisted.
D3DCOLOR listedColour(const std::string& icon)
{
    std::ifstream list(MERCHANT_SOURCE_DIR "/data/ui/icons/icons.txt");
    std::string line;
    while (std::getline(list, line)) {
        std::istringstream words(line);
        std::string key, equals, source, colour;
        if (words >> key >> equals >> source >> colour && key == icon && colour.size() == 7 && colour[0] == '#') {
            return 0xFF000000u | static_cast<D3DCOLOR>(std::strtoul(colour.c_str() + 1, nullptr, 16));
        }
    }
    return 0;
}

bool near(D3DCOLOR pixel, D3DCOLOR colour)
{
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((pixel >> shift) & 0xFFu);
        const int b = static_cast<int>((colour >> shift) & 0xFFu);
        if (std::abs(a - b) > 6) {
            return false;
        }
    }
    return true;
}

struct Box {
    int x, y, size;
};

// How many pixels of the box are (nearly) the colour.
int pixelsOf(const ScreenPicture& picture, const Box& box, D3DCOLOR colour)
{
    int count = 0;
    for (int y = box.y; y < box.y + box.size; ++y) {
        for (int x = box.x; x < box.x + box.size; ++x) {
            count += near(picture.at(x, y), colour) ? 1 : 0;
        }
    }
    return count;
}

TEST(IconPixels, TwoGoodsIconsAreDrawnInTheirOwnColoursInsideTheirBoxes)
{
    const D3DCOLOR wood = listedColour("goods/holz");
    const D3DCOLOR fish = listedColour("goods/fisch");
    ASSERT_NE(wood, 0u);
    ASSERT_NE(fish, 0u);
    ASSERT_NE(wood, fish);

    // Both at twice the icons' size, the second one's box apart from the first one's.
    const Box woodBox{200, 300, 128};
    const Box fishBox{600, 300, 128};
    const std::string text = "<movie width=\"1920\" height=\"1200\" background=\"#000000\">"
                             "<clip name=\"icons\" x=\"0\" y=\"0\" width=\"1920\" height=\"1200\">"
                             "<image name=\"wood\" src=\"ui/icons/goods/holz.png\" x=\"200\" y=\"300\" width=\"128\" height=\"128\"/>"
                             "<image name=\"fish\" src=\"ui/icons/goods/fisch.png\" x=\"600\" y=\"300\" width=\"128\" height=\"128\"/>"
                             "</clip></movie>";
    const movie::MovieReadResult read = movie::readMovie(text.data(), text.size());
    ASSERT_TRUE(read.movie) << read.error;
    movie::MovieView view(read.movie);

    const ScreenPixelTest::ScreenDevice screen;
    ASSERT_TRUE(screen.ready());
    const ScreenPicture picture = screen.draw({&view}, "goods-icons");
    ASSERT_FALSE(picture.empty());

    const auto inked = [&](const Box& box) {
        return picture.inked(box.x, box.y, box.x + box.size, box.y + box.size, ScreenPixelTest::kCleared);
    };
    EXPECT_GT(inked(woodBox), woodBox.size * woodBox.size / 8) << "the wood icon is drawn";
    EXPECT_GT(inked(fishBox), fishBox.size * fishBox.size / 8) << "the fish icon is drawn";
    EXPECT_GT(pixelsOf(picture, woodBox, wood), 400) << "the wood icon is in the wood's colour";
    EXPECT_GT(pixelsOf(picture, fishBox, fish), 400) << "the fish icon is in the fish's colour";
    EXPECT_EQ(pixelsOf(picture, woodBox, fish), 0) << "no fish colour in the wood's box";
    EXPECT_EQ(pixelsOf(picture, fishBox, wood), 0) << "no wood colour in the fish's box";
    // Nothing is drawn between or around the boxes.
    EXPECT_EQ(picture.inked(woodBox.x + woodBox.size, 300, fishBox.x, 300 + 128, ScreenPixelTest::kCleared), 0);
    EXPECT_EQ(picture.inked(200, 200, 728, 296, ScreenPixelTest::kCleared), 0);

    int differing = 0;
    for (int y = 0; y < woodBox.size; ++y) {
        for (int x = 0; x < woodBox.size; ++x) {
            differing += picture.at(woodBox.x + x, woodBox.y + y) != picture.at(fishBox.x + x, fishBox.y + y) ? 1 : 0;
        }
    }
    EXPECT_GT(differing, woodBox.size * woodBox.size / 8) << "the two boxes hold different pictures";
}

} // namespace
