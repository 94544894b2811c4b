/*
 * Reads movie files into shared definitions and makes views from them, with a memory-backed file
 * class and a log helper alongside. Both GetMovieInfo() and CreateMovie() go through read(), which
 * takes the bytes from the file opener, hands them to readMovie() and keeps the last movie with
 * its path. CreateInstance() then builds a view, translates its texts and connects its cursor
 * requests to the user event handler.
 */
#include "platform/movie/Loader.h"

#include "platform/movie/MovieReader.h"

#include <algorithm>
#include <vector>

namespace movie {

void Log::LogMessage(int type, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogMessageVarg(type, format, args);
    va_end(args);
}

// Null bytes or a negative length give an empty file, so the later reads have nothing to copy.
MemoryFile::MemoryFile(std::string path, const std::uint8_t* bytes, std::int32_t length)
    : m_path(std::move(path)), m_bytes(bytes), m_length(bytes != nullptr ? std::max(length, 0) : 0)
{
}

// Copies no more than what is left: with length 10 and position 8, asking for 5 gives 2. At the
// end, and after Close(), the result is 0.
std::int32_t MemoryFile::Read(std::uint8_t* buffer, std::int32_t count)
{
    if (!m_valid || buffer == nullptr || count <= 0) {
        return 0;
    }
    const std::int32_t taken = std::min(count, m_length - m_position);
    std::copy_n(m_bytes + m_position, taken, buffer);
    m_position += taken;
    return taken;
}

std::int32_t MemoryFile::SkipBytes(std::int32_t count)
{
    if (!m_valid || count <= 0) {
        return 0;
    }
    const std::int32_t taken = std::min(count, m_length - m_position);
    m_position += taken;
    return taken;
}

std::int32_t MemoryFile::Seek(std::int32_t offset, int origin)
{
    return static_cast<std::int32_t>(LSeek(offset, origin));
}

// An unknown origin counts from the start. With length 100, an offset of -10 from the end lands at
// 90 and one of -200 is held at 0.
std::int64_t MemoryFile::LSeek(std::int64_t offset, int origin)
{
    if (!m_valid) {
        return -1;
    }
    const std::int64_t base = origin == kSeekCurrent ? m_position : origin == kSeekEnd ? m_length : 0;
    m_position = static_cast<std::int32_t>(std::clamp<std::int64_t>(base + offset, 0, m_length));
    return m_position;
}

// True only for the first call. The bytes belong to someone else and are not freed.
bool MemoryFile::Close()
{
    const bool was = m_valid;
    m_valid = false;
    return was;
}

std::shared_ptr<const MovieDefinition> Loader::read(const char* path)
{
    m_lastError.clear();
    const std::string name = path != nullptr ? path : "";
    if (m_lastMovie && name == m_lastPath) {
        return m_lastMovie;
    }
    // The old movie goes before the file is opened, so a failure cannot leave it behind under
    // either path.
    m_lastMovie.reset();
    m_lastPath.clear();
    std::unique_ptr<File> file = m_opener != nullptr ? m_opener->OpenFileEx(name.c_str(), m_log, FileOpener::kOpenRead,
                                                                            FileOpener::kModeDefault)
                                                     : nullptr;
    // With no file at all the error text stays empty, which is how a caller tells a missing file
    // from an unreadable one. Neither case is logged here.
    if (!file || !file->IsValid()) {
        if (file) {
            m_lastError = "the file cannot be read";
        }
        return nullptr;
    }
    const std::int64_t length = file->LGetLength();
    if (length < 0 || static_cast<std::uint64_t>(length) > MovieLimits::kMaxBytes) {
        m_lastError = "the file is larger than 4 MiB";
    } else {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
        std::int32_t got = 0;
        // A read may return fewer bytes than asked for, so it is repeated until the length is
        // reached; a result of 0 or less ends the loop and the short count is refused below.
        while (got < length) {
            const std::int32_t step = file->Read(bytes.data() + got, static_cast<std::int32_t>(length) - got);
            if (step <= 0) {
                break;
            }
            got += step;
        }
        if (got != length) {
            m_lastError = "the file cannot be read";
        } else {
            MovieReadResult result = readMovie(bytes.data(), bytes.size());
            m_lastError = std::move(result.error);
            m_lastMovie = std::move(result.movie);
        }
    }
    file->Close();
    if (!m_lastMovie) {
        if (m_log != nullptr) {
            m_log->LogMessage(Log::kMessageError, "The movie \"%s\" is refused: %s", name.c_str(), m_lastError.c_str());
        }
        return nullptr;
    }
    // The path is stored only beside a movie that was accepted, so a refused file is read afresh
    // next time.
    m_lastPath = name;
    return m_lastMovie;
}

bool Loader::GetMovieInfo(const char* path, MovieInfo& info)
{
    const std::shared_ptr<const MovieDefinition> movie = read(path);
    if (!movie) {
        return false;
    }
    info.width = movie->width;
    info.height = movie->height;
    info.nodeCount = movie->nodeCount;
    info.fileBytes = 0;
    return true;
}

// Takes over the movie kept by a preceding GetMovieInfo() and then empties the cache, so a second
// CreateMovie() for the same path reads the file again.
std::shared_ptr<const MovieDefinition> Loader::CreateMovie(const char* path)
{
    std::shared_ptr<const MovieDefinition> movie = read(path);
    m_lastMovie.reset();
    m_lastPath.clear();
    return movie;
}

// Without a translator, or for HTML it does not receive, this returns none and leaves resultHtml
// untouched; callers set it beforehand.
std::optional<std::u16string> Loader::translate(std::u16string_view text, bool html, bool* resultHtml) const
{
    if (m_translator == nullptr) {
        return std::nullopt;
    }
    const int caps = m_translator->GetCaps();
    if (html && (caps & Translator::kCapReceiveHtml) == 0) {
        return std::nullopt;
    }
    if ((caps & Translator::kCapStripTrailingNewLines) != 0) {
        // Only the view is shortened, not the caller's string: "Title\r\n" is handed over as
        // "Title".
        while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r')) {
            text.remove_suffix(1);
        }
    }
    TranslateInfo info(text, html ? TranslateInfo::kSourceHtml : 0);
    m_translator->Translate(info);
    if (resultHtml != nullptr) {
        *resultHtml = info.isResultHtml();
    }
    return info.result();
}

void Loader::translateTexts(DisplayNode& node) const
{
    if (node.kind() == NodeKind::Text && !node.text.empty()) {
        bool html = false;
        // Text and HTML flag change together, and only when there is a result; an untranslated
        // node keeps both.
        if (std::optional<std::u16string> result = translate(node.text, node.html, &html)) {
            node.text = std::move(*result);
            node.html = html;
        }
    }
    // Frames show texts of their own; a frame's text in HTML stays as the frame gives it.
    node.translateFrameTexts([this](std::u16string_view text) { return translate(text, false, nullptr); });
    for (const auto& child : node.children()) {
        translateTexts(*child);
    }
}

// Translation works on the view's own nodes, since the shared definition is const. The handler is
// captured here, so setting another one on the loader later does not affect views already made.
std::unique_ptr<MovieView> Loader::CreateInstance(std::shared_ptr<const MovieDefinition> definition,
                                                  const TextMetrics& metrics) const
{
    if (!definition) {
        return nullptr;
    }
    auto view = std::make_unique<MovieView>(std::move(definition), metrics);
    if (m_translator != nullptr) {
        translateTexts(view->root());
    }
    if (UserEventHandler* handler = m_userEvents) {
        MovieView* target = view.get();
        view->setCursorHandler([handler, target](int shape) {
            UserEvent event;
            event.type = UserEvent::kSetMouseCursor;
            event.cursorShape = shape;
            handler->HandleEvent(*target, event);
        });
    }
    return view;
}

} // namespace movie
