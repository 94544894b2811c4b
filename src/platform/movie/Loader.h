#pragma once
// The runtime's loader and the objects its user plugs into it: the file opener through which
// every movie file is read, the translator of the movies' texts, the log, the handler of user
// events (the mouse cursor a movie asks for) and the video read callback. The loader holds them
// without owning them; their owner keeps them alive while the loader and its views live.

#include "platform/movie/MovieDefinition.h"
#include "platform/movie/MovieView.h"
#include "platform/movie/TextMetrics.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace movie {

// Where the runtime's messages go.
class Log {
public:
    static constexpr int kMessageError = 0x1;
    static constexpr int kMessageWarning = 0x2;

    virtual ~Log() = default;
    virtual void LogMessageVarg(int type, const char* format, va_list args) = 0;
    void LogMessage(int type, const char* format, ...) __attribute__((format(printf, 3, 4)));
};

// A file the runtime reads. Offsets and results are those of a stream: -1 or false on failure.
class File {
public:
    // Seek origins.
    static constexpr int kSeekStart = 0;
    static constexpr int kSeekCurrent = 1;
    static constexpr int kSeekEnd = 2;

    virtual ~File() = default;
    virtual const char* GetFilePath() = 0;
    virtual bool IsValid() = 0;
    virtual bool IsWritable() = 0;
    virtual std::int32_t Tell() = 0;
    virtual std::int64_t LTell() = 0;
    virtual std::int32_t GetLength() = 0;
    virtual std::int64_t LGetLength() = 0;
    virtual std::int32_t GetErrorCode() = 0;
    virtual std::int32_t Write(const std::uint8_t* buffer, std::int32_t count) = 0;
    virtual std::int32_t Read(std::uint8_t* buffer, std::int32_t count) = 0;
    virtual std::int32_t SkipBytes(std::int32_t count) = 0;
    virtual std::int32_t BytesAvailable() = 0;
    virtual bool Flush() = 0;
    virtual std::int32_t Seek(std::int32_t offset, int origin) = 0;
    virtual std::int64_t LSeek(std::int64_t offset, int origin) = 0;
    virtual bool ChangeSize(std::int32_t size) = 0;
    virtual std::int32_t CopyFromStream(File* source, std::int32_t count) = 0;
    virtual bool Close() = 0;
};

// A file over bytes in memory that it does not own.
class MemoryFile : public File {
public:
    MemoryFile(std::string path, const std::uint8_t* bytes, std::int32_t length);

    const char* GetFilePath() override { return m_path.c_str(); }
    bool IsValid() override { return m_valid; }
    bool IsWritable() override { return false; }
    std::int32_t Tell() override { return m_position; }
    std::int64_t LTell() override { return m_position; }
    std::int32_t GetLength() override { return m_length; }
    std::int64_t LGetLength() override { return m_length; }
    std::int32_t GetErrorCode() override { return 0; }
    std::int32_t Write(const std::uint8_t*, std::int32_t) override { return -1; }
    std::int32_t Read(std::uint8_t* buffer, std::int32_t count) override;
    std::int32_t SkipBytes(std::int32_t count) override;
    std::int32_t BytesAvailable() override { return m_length - m_position; }
    bool Flush() override { return false; }
    // The position is kept within the bytes.
    std::int32_t Seek(std::int32_t offset, int origin) override;
    std::int64_t LSeek(std::int64_t offset, int origin) override;
    bool ChangeSize(std::int32_t) override { return false; }
    std::int32_t CopyFromStream(File*, std::int32_t) override { return -1; }
    bool Close() override;

private:
    std::string m_path;
    const std::uint8_t* m_bytes;
    std::int32_t m_length;
    std::int32_t m_position = 0;
    bool m_valid = true;
};

// Opens the files the runtime asks for (movies, imported movies, pictures). Flags and mode are
// the runtime's open flags; a reader may ignore them.
class FileOpener {
public:
    static constexpr int kOpenRead = 0x1;
    static constexpr int kOpenBuffered = 0x20;
    static constexpr int kModeDefault = 0444 | 0200 | 0040; // 292

    virtual ~FileOpener() = default;
    virtual std::unique_ptr<File> OpenFile(const char* path, int flags, int mode) = 0;
    virtual std::int64_t GetFileModifyTime(const char* path) = 0;
    virtual std::unique_ptr<File> OpenFileEx(const char* path, Log* log, int flags, int mode) = 0;
};

// A request to translate one text of a movie.
class TranslateInfo {
public:
    // The source is HTML (only asked when the translator receives HTML).
    static constexpr int kSourceHtml = 0x4;
    // The result set is HTML.
    static constexpr int kResultHtml = 0x2;

    TranslateInfo(std::u16string_view source, int flags) : m_source(source), m_flags(flags) {}
    std::u16string_view GetSource() const { return m_source; }
    bool IsSourceHtml() const { return (m_flags & kSourceHtml) != 0; }
    int GetFlags() const { return m_flags; }
    void SetResult(std::u16string text, int resultFlags = 0)
    {
        m_result = std::move(text);
        m_resultFlags = resultFlags;
    }
    // None when the translator left the text as it is.
    const std::optional<std::u16string>& result() const { return m_result; }
    bool isResultHtml() const { return (m_resultFlags & kResultHtml) != 0; }

private:
    std::u16string_view m_source;
    int m_flags;
    std::optional<std::u16string> m_result;
    int m_resultFlags = 0;
};

// Translates the texts of the movies as their views are made.
class Translator {
public:
    // Capabilities: HTML texts are handed over as HTML; trailing line breaks are cut first.
    static constexpr int kCapReceiveHtml = 0x1;
    static constexpr int kCapStripTrailingNewLines = 0x2;

    virtual ~Translator() = default;
    virtual int GetCaps() const = 0;
    virtual void Translate(TranslateInfo& info) = 0;
};

// What a movie asks of its user.
struct UserEvent {
    static constexpr int kSetMouseCursor = 12;
    // Cursor shapes.
    static constexpr int kArrow = 0;
    static constexpr int kHand = 1;
    static constexpr int kIBeam = 2;

    int type = kSetMouseCursor;
    int cursorShape = kArrow;
};

class UserEventHandler {
public:
    virtual ~UserEventHandler() = default;
    virtual void HandleEvent(MovieView& movie, const UserEvent& event) = 0;
};

// Told when a video's data is asked for and when it has been read.
class VideoReadCallback {
public:
    virtual ~VideoReadCallback() = default;
    virtual void OnReadRequested() = 0;
    virtual void OnReadCompleted() = 0;
};

struct MovieInfo {
    int width = 0;
    int height = 0;
    std::size_t fileBytes = 0;
    std::size_t nodeCount = 0;
};

class Loader {
public:
    Loader() = default;
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;

    void SetFileOpener(FileOpener* opener) { m_opener = opener; }
    FileOpener* GetFileOpener() const { return m_opener; }
    void SetTranslator(Translator* translator) { m_translator = translator; }
    Translator* GetTranslator() const { return m_translator; }
    void SetLog(Log* log) { m_log = log; }
    Log* GetLog() const { return m_log; }
    void SetUserEventHandler(UserEventHandler* handler) { m_userEvents = handler; }
    UserEventHandler* GetUserEventHandler() const { return m_userEvents; }
    void SetVideoReadCallback(VideoReadCallback* callback) { m_videoRead = callback; }
    VideoReadCallback* GetVideoReadCallback() const { return m_videoRead; }

    // Reads the movie file through the file opener with the checked reader. False when it
    // cannot be opened or is refused; lastError() then says why (empty for a file the opener
    // does not find).
    bool GetMovieInfo(const char* path, MovieInfo& info);
    // The movie of the file, or none (lastError() says why). The file last read by
    // GetMovieInfo is not read again.
    std::shared_ptr<const MovieDefinition> CreateMovie(const char* path);
    const std::string& lastError() const { return m_lastError; }

    // A view of the movie with the loader's objects: its texts translated, the cursor shapes it
    // asks for handed to the user event handler.
    std::unique_ptr<MovieView> CreateInstance(std::shared_ptr<const MovieDefinition> definition,
                                              const TextMetrics& metrics = fixedTextMetrics()) const;
    // The translation of one text by the installed translator; none when it keeps the text.
    std::optional<std::u16string> translate(std::u16string_view text, bool html, bool* resultHtml) const;

private:
    std::shared_ptr<const MovieDefinition> read(const char* path);
    void translateTexts(DisplayNode& node) const;

    FileOpener* m_opener = nullptr;
    Translator* m_translator = nullptr;
    Log* m_log = nullptr;
    UserEventHandler* m_userEvents = nullptr;
    VideoReadCallback* m_videoRead = nullptr;
    std::string m_lastError;
    std::string m_lastPath;
    std::shared_ptr<const MovieDefinition> m_lastMovie;
};

} // namespace movie
