// The screens' shared layout check over a small movie: a window authored at the stage's lower
// right with two overlapping buttons and one that reaches past the stage's right edge.
#include "support/MovieChecks.h"

#include "screens/common/ScreenPlacement.h"
#include "services/gui/GuiScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using ScreenTest::LayoutFinding;
using ScreenTest::LayoutProblem;

// The window is 500 x 200 at (1400, 900); "wide" ends at 1400 + 450 + 100 = 1950.
constexpr const char* kMovie = R"(<movie width="1920" height="1200">
  <clip name="box" width="1920" height="1200">
    <clip name="dialog" x="1400" y="900" width="500" height="200">
      <clip name="ok" x="0" y="0" width="100" height="40"/>
      <clip name="cancel" x="50" y="20" width="100" height="40"/>
      <clip name="wide" x="450" y="0" width="100" height="40"/>
      <clip name="flat" x="0" y="100" width="100" height="0"/>
      <clip name="text" x="0" y="30" width="480" height="170"/>
    </clip>
  </clip>
</movie>)";

// A screen that leaves its clips where the movie has them.
class AsAuthored : public NGFxGUI::GuiScreen {
public:
    using GuiScreen::GuiScreen;
};

// A screen that centres its window in the viewport when it binds, as the windows do.
class Centred : public NGFxGUI::GuiScreen {
public:
    using GuiScreen::GuiScreen;
    bool bindElements() override
    {
        NGFxGUI::centerWindowBySize(*this, NGFxGUI::readDialogSize(*this));
        return true;
    }
};

// A screen that does not find what it binds.
class Unbound : public NGFxGUI::GuiScreen {
public:
    using GuiScreen::GuiScreen;
    bool bindElements() override { return false; }
};

template <class Screen>
Core::RefPtr<NGFxGUI::GuiElement> make(const char* path, const NGFxGUI::ScreenServices&)
{
    return Core::RefPtr<NGFxGUI::GuiElement>(Core::makeRef<Screen>(path).get());
}

ScreenTest::MovieLayout layout(ScreenTest::ScreenMaker screen, std::vector<std::string> apart,
                               std::vector<std::string> others = {})
{
    return {"Test.swf", "_level0.box", screen, {{"dialog.", std::move(apart), std::move(others)}}};
}

bool has(const std::vector<LayoutFinding>& found, LayoutProblem problem, const std::string& clip)
{
    return std::any_of(found.begin(), found.end(),
                       [&](const LayoutFinding& f) { return f.problem == problem && f.clip == "_level0.box.dialog." + clip; });
}

TEST(MovieLayoutCheck, TheStageReportsAMissingClipAFlatOneAnOverlapAndAClipPastAnEdge)
{
    const std::vector<LayoutFinding> found =
        ScreenTest::stageFindings(kMovie, layout(&make<AsAuthored>, {"ok", "cancel", "wide", "gone", "flat"}, {"text"}));
    ASSERT_EQ(found.size(), 4u);
    EXPECT_TRUE(has(found, LayoutProblem::Missing, "gone"));
    EXPECT_TRUE(has(found, LayoutProblem::NoSize, "flat"));
    EXPECT_TRUE(has(found, LayoutProblem::Overlap, "ok"));
    ASSERT_TRUE(has(found, LayoutProblem::Outside, "wide"));
    const auto wide = std::find_if(found.begin(), found.end(), [](const auto& f) { return f.problem == LayoutProblem::Outside; });
    EXPECT_EQ(wide->edge, "right");
    EXPECT_DOUBLE_EQ(wide->beyond, 30.0);
    EXPECT_EQ(ScreenTest::describe(*wide), "_level0.box.dialog.wide: reaches 30 px past the right edge on the stage 1920 x 1200");
    // "text" overlaps the buttons but is not kept apart from them.
    EXPECT_FALSE(has(found, LayoutProblem::Overlap, "text"));
    for (const LayoutFinding& f : found) {
        EXPECT_FALSE(f.placed) << ScreenTest::describe(f);
    }
}

TEST(MovieLayoutCheck, AFrameHoldsItsPanelsClips)
{
    ScreenTest::MovieLayout framed = layout(&make<AsAuthored>, {"ok"}, {"text"});
    framed.panels[0].frame = "dialog";
    EXPECT_TRUE(ScreenTest::stageFindings(kMovie, framed).empty());
    framed.panels[0].apart.push_back("wide");
    const std::vector<LayoutFinding> found = ScreenTest::stageFindings(kMovie, framed);
    EXPECT_TRUE(has(found, LayoutProblem::OutsideFrame, "wide"));
    EXPECT_FALSE(has(found, LayoutProblem::OutsideFrame, "ok"));
}

TEST(MovieLayoutCheck, ADisplayScalesTheClipsAndTheScreensPlacementMovesThem)
{
    // At 1280 x 720 the GUI is drawn at 720 / 1024 of its size: "wide" ends at 1950 * 0.703125
    // = 1371.09 px, past the display's 1280.
    const std::vector<LayoutFinding> authored =
        ScreenTest::placedFindings(kMovie, layout(&make<AsAuthored>, {"ok", "wide"}), {1280, 720});
    ASSERT_EQ(authored.size(), 1u);
    EXPECT_TRUE(authored[0].placed);
    EXPECT_EQ(authored[0].edge, "right");
    EXPECT_NEAR(authored[0].beyond, 1950.0 * 720.0 / 1024.0 - 1280.0, 1e-9);
    EXPECT_EQ(authored[0].display, (ScreenTest::DisplaySize{1280, 720}));
    // The text field ends at the window's bottom, 1100: past a display of 1080 drawn at full size.
    const std::vector<LayoutFinding> tall =
        ScreenTest::placedFindings(kMovie, layout(&make<AsAuthored>, {"ok"}, {"text"}), {1920, 1080});
    ASSERT_EQ(tall.size(), 1u);
    EXPECT_TRUE(has(tall, LayoutProblem::Outside, "text"));
    EXPECT_EQ(tall[0].edge, "bottom");
    EXPECT_DOUBLE_EQ(tall[0].beyond, 20.0);
    // Centred in the viewport, the window lies on screen on both.
    for (const ScreenTest::DisplaySize display : {ScreenTest::DisplaySize{1280, 720}, ScreenTest::DisplaySize{1920, 1080}}) {
        const std::vector<LayoutFinding> centred =
            ScreenTest::placedFindings(kMovie, layout(&make<Centred>, {"ok", "wide"}, {"text"}), display);
        EXPECT_TRUE(centred.empty()) << display.width << ": " << (centred.empty() ? "" : ScreenTest::describe(centred[0]));
    }
}

TEST(MovieLayoutCheck, AScreenThatDoesNotBindTheMovieIsReported)
{
    const std::vector<LayoutFinding> found =
        ScreenTest::placedFindings(kMovie, layout(&make<Unbound>, {"ok"}), ScreenTest::kStage);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].problem, LayoutProblem::Unbound);
    const std::vector<LayoutFinding> unreadable =
        ScreenTest::stageFindings("<movie", layout(&make<AsAuthored>, {"ok"}));
    ASSERT_EQ(unreadable.size(), 1u);
    EXPECT_EQ(unreadable[0].problem, LayoutProblem::Unreadable);
}

} // namespace
