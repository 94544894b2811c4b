// The runtime's loader over an opener of files in memory: movies read through the opener with
// the checked reader, refusals told to the log, texts translated as a view is made and the
// cursor shapes a view asks for handed to the user event handler; and the memory file.
#include "platform/movie/Loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using movie::Loader;
using movie::MemoryFile;

class MemoryOpener : public movie::FileOpener {
public:
    std::unique_ptr<movie::File> OpenFile(const char* path, int, int) override
    {
        opened.emplace_back(path);
        const auto found = files.find(path);
        if (found == files.end()) {
            return nullptr;
        }
        return std::make_unique<MemoryFile>(path, reinterpret_cast<const std::uint8_t*>(found->second.data()),
                                            static_cast<std::int32_t>(found->second.size()));
    }
    std::int64_t GetFileModifyTime(const char*) override { return 0; }
    std::unique_ptr<movie::File> OpenFileEx(const char* path, movie::Log*, int flags, int mode) override
    {
        return OpenFile(path, flags, mode);
    }

    std::map<std::string, std::string> files;
    std::vector<std::string> opened;
};

class NotingLog : public movie::Log {
public:
    void LogMessageVarg(int, const char* format, va_list args) override
    {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        lines.emplace_back(text);
    }
    std::vector<std::string> lines;
};

// Replaces every text by "[" + text + "]", marking what it was handed.
class BracketTranslator : public movie::Translator {
public:
    explicit BracketTranslator(int caps) : caps(caps) {}
    int GetCaps() const override { return caps; }
    void Translate(movie::TranslateInfo& info) override
    {
        seen.emplace_back(info.GetSource());
        if (info.GetSource() == u"keep") {
            return;
        }
        info.SetResult(u"[" + std::u16string(info.GetSource()) + u"]",
                       info.IsSourceHtml() ? movie::TranslateInfo::kResultHtml : 0);
    }
    int caps;
    std::vector<std::u16string> seen;
};

class NotingEvents : public movie::UserEventHandler {
public:
    void HandleEvent(movie::MovieView& movie, const movie::UserEvent& event) override
    {
        views.push_back(&movie);
        shapes.push_back(event.type == movie::UserEvent::kSetMouseCursor ? event.cursorShape : -100);
    }
    std::vector<movie::MovieView*> views;
    std::vector<int> shapes;
};

constexpr const char* kTexts = R"(<movie width="400" height="300">
  <clip name="menu" x="0" y="0" width="400" height="300" color="#102030" cursor="1">
    <text name="plain" x="0" y="0" width="100" height="20" text="Title&#10;"/>
    <text name="rich" x="0" y="30" width="100" height="20" htmlText="&lt;b&gt;Bold&lt;/b&gt;"/>
    <text name="kept" x="0" y="60" width="100" height="20" text="keep"/>
    <text name="empty" x="0" y="90" width="100" height="20"/>
  </clip>
</movie>)";

class LoaderTest : public ::testing::Test {
protected:
    LoaderTest()
    {
        opener.files["/ui/texts.swf"] = kTexts;
        opener.files["/ui/broken.swf"] = "<movie><clip name=\"a\" x=\"x\"/></movie>";
        opener.files["/ui/empty.swf"] = "";
        loader.SetFileOpener(&opener);
        loader.SetLog(&log);
    }

    MemoryOpener opener;
    NotingLog log;
    Loader loader;
};

TEST_F(LoaderTest, AMovieIsReadOnceThroughTheOpenerForItsInformationAndItsDefinition)
{
    movie::MovieInfo info;
    ASSERT_TRUE(loader.GetMovieInfo("/ui/texts.swf", info));
    EXPECT_EQ(info.width, 400);
    EXPECT_EQ(info.height, 300);
    const auto movie = loader.CreateMovie("/ui/texts.swf");
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->width, 400);
    EXPECT_EQ(opener.opened, std::vector<std::string>{"/ui/texts.swf"});
    EXPECT_NE(loader.CreateMovie("/ui/texts.swf"), movie) << "a movie not asked about is read anew";
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(LoaderTest, AFileThatIsMissingOrRefusedGivesNoMovieAndOnlyARefusalIsLogged)
{
    const struct {
        const char* path;
        const char* error;
    } cases[] = {
        {"/ui/missing.swf", ""},
        {"/ui/broken.swf", "\"x\" of <clip> is not a number"},
        {"/ui/empty.swf", "the file is empty"},
    };
    for (const auto& c : cases) {
        log.lines.clear();
        movie::MovieInfo info;
        EXPECT_FALSE(loader.GetMovieInfo(c.path, info)) << c.path;
        EXPECT_EQ(loader.lastError(), c.error) << c.path;
        EXPECT_EQ(loader.CreateMovie(c.path), nullptr) << c.path;
        if (*c.error == '\0') {
            EXPECT_TRUE(log.lines.empty()) << c.path;
        } else {
            ASSERT_EQ(log.lines.size(), 2u) << c.path;
            EXPECT_EQ(log.lines[0], std::string("The movie \"") + c.path + "\" is refused: " + c.error);
        }
    }
    Loader alone;
    movie::MovieInfo info;
    EXPECT_FALSE(alone.GetMovieInfo("/ui/texts.swf", info)) << "no opener, no file";
}

TEST_F(LoaderTest, AViewsTextsAreTranslatedAsTheTranslatorReceivesThem)
{
    const auto movie = loader.CreateMovie("/ui/texts.swf");
    ASSERT_NE(movie, nullptr);
    const struct {
        int caps;
        std::vector<std::u16string> seen;
        const char16_t* plain;
        const char16_t* rich;
    } cases[] = {
        {0, {u"Title\n", u"keep"}, u"[Title\n]", u"<b>Bold</b>"},
        {movie::Translator::kCapReceiveHtml, {u"Title\n", u"<b>Bold</b>", u"keep"}, u"[Title\n]", u"[<b>Bold</b>]"},
        {movie::Translator::kCapStripTrailingNewLines, {u"Title", u"keep"}, u"[Title]", u"<b>Bold</b>"},
    };
    for (const auto& c : cases) {
        BracketTranslator translator(c.caps);
        loader.SetTranslator(&translator);
        const auto view = loader.CreateInstance(movie);
        EXPECT_EQ(translator.seen, c.seen) << "caps " << c.caps << "; an empty text is not asked for";
        EXPECT_EQ(view->getVariable("_level0.menu.plain.text").toWide(), c.plain);
        EXPECT_EQ(view->getVariable("_level0.menu.rich.htmlText").toWide(), c.rich);
        EXPECT_EQ(view->getVariable("_level0.menu.kept.text").toWide(), u"keep") << "no result keeps the text";
    }
    loader.SetTranslator(nullptr);
    const auto untranslated = loader.CreateInstance(movie);
    EXPECT_EQ(untranslated->getVariable("_level0.menu.plain.text").toWide(), u"Title\n");
    EXPECT_EQ(movie->root.children[0].children[0].text, u"Title\n") << "the definition is left alone";
}

TEST_F(LoaderTest, TheCursorShapeAViewAsksForGoesToTheUserEventHandler)
{
    NotingEvents events;
    loader.SetUserEventHandler(&events);
    const auto view = loader.CreateInstance(loader.CreateMovie("/ui/texts.swf"));
    ASSERT_NE(view, nullptr);
    movie::MouseEvent move;
    move.x = 200.0f;
    move.y = 200.0f;
    view->handleMouseEvent(move);
    move.x = 500.0f;
    view->handleMouseEvent(move);
    EXPECT_EQ(events.shapes, (std::vector<int>{1, 0}));
    EXPECT_EQ(events.views, (std::vector<movie::MovieView*>{view.get(), view.get()}));
}

TEST(MemoryFileTest, ReadsSeeksAndSkipsStayWithinItsBytes)
{
    const std::string bytes = "0123456789";
    MemoryFile file("/x", reinterpret_cast<const std::uint8_t*>(bytes.data()), 10);
    std::uint8_t buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 4), 4);
    const struct {
        std::int32_t offset;
        int origin;
        std::int32_t position;
    } cases[] = {{2, 0, 2}, {3, 1, 5}, {-2, 2, 8}, {20, 0, 10}, {-20, 1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.position) << c.offset << " from " << c.origin;
        EXPECT_EQ(file.Tell(), c.position);
    }
    EXPECT_EQ(file.SkipBytes(3), 3);
    EXPECT_EQ(file.Read(buffer, 16), 7);
    EXPECT_EQ(buffer[0], '3');
    EXPECT_EQ(file.BytesAvailable(), 0);
    EXPECT_EQ(file.Read(buffer, 4), 0);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsValid());
    EXPECT_EQ(file.Seek(0, 0), -1);
    EXPECT_FALSE(file.Close());
}

} // namespace
