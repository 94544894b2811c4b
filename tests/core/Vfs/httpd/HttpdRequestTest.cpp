/*
 * Drives the request side of the HTTP server without a socket or a clock: the tests write bytes
 * into a Request as a receive would and pass times in as numbers. The parsing tests copy into
 * freeHeadSpace(), report the count with addReceived(), and once the head is Complete call
 * parseHead() before reading method, path, headers or body. resetForNextRequest() then turns the
 * same object to the next request of the connection. Further tests cover the minimum sending rate,
 * query parameters, the chunked encoding of a stream and reason phrases.
 */
#include "core/RefPtr.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/FsMemoryHandle.h"
#include "core/Vfs/httpd/ChunkedEncodingHandle.h"
#include "core/Vfs/httpd/HttpCgi.h"
#include "core/Vfs/httpd/Httpd.h"
#include "core/Vfs/httpd/HttpdRequest.h"
#include "core/Vfs/httpd/HttpdUrl.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Request = Core::Httpd::Request;
using Core::RefPtr;

// Feeds the bytes in pieces of the given size, as separate receives would, until the head
// is complete (the server then receives no more).
Request::HeadState feed(Request& request, std::string_view bytes, std::size_t piece)
{
    // Bytes that find no room in the head buffer are dropped, yet the loop advances by a whole
    // piece, so it ends even when the buffer is full and count is 0.
    Request::HeadState state = Request::HeadState::Incomplete;
    for (std::size_t at = 0; at < bytes.size() && state == Request::HeadState::Incomplete; at += piece) {
        const std::string_view part = bytes.substr(at, piece);
        const std::span<char> space = request.freeHeadSpace();
        const std::size_t count = std::min(part.size(), space.size());
        std::memcpy(space.data(), part.data(), count);
        state = request.addReceived(count);
    }
    return state;
}

TEST(HttpdRequest, HeadsAreSplitIntoMethodPathQueryVersionAndHeaders)
{
    struct Case {
        const char* head;
        const char* method;
        const char* path;
        const char* query;
        int version;
        const char* headers;
        const char* body;
    };
    // A single trailing slash goes, so "/a/b/" gives "/a/b" and "/" gives an empty path. The
    // version is the digit behind "HTTP/1.", and text after that digit does no harm, as in "1.1x".
    const Case cases[] = {
        {"GET /a/b/?x=1 HTTP/1.1\r\nHost: h\r\n\r\n", "GET", "/a/b", "x=1", 1, "Host: h", ""},
        {"GET / HTTP/1.1\r\nHost: h\r\n\r\n", "GET", "", "", 1, "Host: h", ""},
        {"POST /f?a=1&b HTTP/1.0\nA: 1\nContent-Length: 4\n\nbody", "POST", "/f", "a=1&b", 0,
         "A: 1\nContent-Length: 4", "body"},
        // One "/" is taken off; a lone CR stays in its line.
        {"GET //x// HTTP/1.1\r\nA: 1\r\r\n\r\n", "GET", "//x/", "", 1, "A: 1\r", ""},
        // The body is as long as "Content-Length" says; a second request behind it is not part of it.
        {"GET /one HTTP/1.1\r\nH: 1\r\n\r\nGET /two HTTP/1.1\r\nH: 1\r\n\r\n", "GET", "/one", "", 1, "H: 1", ""},
        {"POST /f HTTP/1.1\r\ncontent-LENGTH:  3 \r\n\r\na=1GET /", "POST", "/f", "", 1, "content-LENGTH:  3 ", "a=1"},
        // The path is percent-decoded; the query stays as it came.
        {"GET /my%20file%3F%23%25.txt?q=%20 HTTP/1.1\r\nH: 1\r\n\r\n", "GET", "/my file?#%.txt", "q=%20", 1, "H: 1",
         ""},
        {"PUT /p HTTP/1.1x\r\nH: 1\r\n\r\n", "PUT", "/p", "", 1, "H: 1", ""},
        // Without any header line: an empty header, and the head ends at its empty line.
        {"GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\nH: 1\r\n\r\n", "GET", "/a", "", 1, "", ""},
        {"GET /a HTTP/1.0\n\nGET /b", "GET", "/a", "", 0, "", ""},
    };
    for (const Case& c : cases) {
        // Single bytes split CR LF pairs and the empty line over several receives, three bytes
        // shift those splits, and 4096 hands over each case whole; the parsed parts must not
        // differ.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
            auto request = Core::makeRef<Request>();
            ASSERT_EQ(feed(*request, c.head, piece), Request::HeadState::Complete) << c.head;
            ASSERT_EQ(request->parseHead(), Request::ParseResult::Parsed) << c.head;
            EXPECT_EQ(request->method(), c.method) << c.head;
            EXPECT_EQ(request->path(), c.path) << c.head;
            EXPECT_EQ(request->query(), c.query) << c.head;
            EXPECT_EQ(request->version(), c.version) << c.head;
            EXPECT_EQ(request->headerText(), c.headers) << c.head;
            // In smaller pieces feed() stops at the one that completes the head, so little or
            // nothing of the body has been delivered.
            if (piece == 4096) { // what arrived with the head
                EXPECT_EQ(request->body(), c.body) << c.head;
            }
        }
    }
}

TEST(HttpdRequest, HeadsWithoutMethodPathEndOrVersionAreRefused)
{
    struct Case {
        const char* head;
        Request::ParseResult result;
    };
    // The second line has a space of its own in "Host: h", so the search for the end of the method
    // or path must not run past the first line. The version needs upper-case "HTTP/1." and a digit
    // behind it.
    const Case cases[] = {
        {"GET\r\nHost: h\r\n\r\n", Request::ParseResult::NoMethod},
        {"GET /a\r\nHost: h\r\n\r\n", Request::ParseResult::NoPathEnd},
        {"GET /a?x=1\r\nHost: h\r\n\r\n", Request::ParseResult::NoPathEnd},
        {"GET /a HTTP/2.0\r\nHost: h\r\n\r\n", Request::ParseResult::UnknownVersion},
        {"GET /a HTTP/1.\r\nHost: h\r\n\r\n", Request::ParseResult::UnknownVersion},
        {"GET /a http/1.1\r\nHost: h\r\n\r\n", Request::ParseResult::UnknownVersion},
    };
    for (const Case& c : cases) {
        auto request = Core::makeRef<Request>();
        ASSERT_EQ(feed(*request, c.head, 4096), Request::HeadState::Complete) << c.head;
        EXPECT_EQ(request->parseHead(), c.result) << c.head;
    }
}

TEST(HttpdRequest, TheHeadIsCompleteOnlyWithAnEmptyLineAndFitsItsBuffer)
{
    auto request = Core::makeRef<Request>();
    EXPECT_EQ(feed(*request, "GET / HTTP/1.1\r\nHost: h\r\n", 4096), Request::HeadState::Incomplete);
    // CR LF line ends become LF only once the empty line is there.
    EXPECT_EQ(request->headText(), "GET / HTTP/1.1\r\nHost: h\r\n");
    EXPECT_EQ(feed(*request, "\r\nrest", 4096), Request::HeadState::Complete);
    EXPECT_EQ(request->headText(), "GET / HTTP/1.1\nHost: h\n\nrest");
    // Of 31 bytes fed, the three CRs are gone: 14 + 1 + 7 + 1 + 1 for the head and 4 for "rest"
    // make 28.
    EXPECT_EQ(request->receivedCount(), std::strlen("GET / HTTP/1.1\nHost: h\n\nrest"));

    // A zero byte ends the text: an empty line behind it is never seen.
    auto zero = Core::makeRef<Request>();
    using namespace std::string_literals;
    // The s suffix keeps the length with the zero byte inside; a plain literal would end there and
    // the bytes behind it would not be fed.
    EXPECT_EQ(feed(*zero, "GET / HTTP/1.1\r\n\0Host: h\r\n\r\n"s, 4096),
              Request::HeadState::Incomplete);

    auto full = Core::makeRef<Request>();
    // 16 + 9000 bytes are more than the buffer holds, so feed() cuts the last copy to the space
    // left and the count stops exactly at the limit.
    EXPECT_EQ(feed(*full, "GET / HTTP/1.1\r\n" + std::string(9000, 'x'), 4096), Request::HeadState::Incomplete);
    EXPECT_EQ(full->receivedCount(), Request::kMaxHeadBytes);
    EXPECT_TRUE(full->freeHeadSpace().empty());

    full->resetForNextRequest(5);
    EXPECT_EQ(full->receivedCount(), 0u);
    EXPECT_EQ(full->timeStamp(), 5);
    EXPECT_EQ(full->headText(), "");
}

TEST(HttpdRequest, PathsAreDecodedAndEscapedSlashesControlBytesAndDotStepsRefused)
{
    using Check = Core::HttpdUrl::PathCheck;
    struct Case {
        const char* target;
        Check check;
        const char* path; // when decoded
    };
    // Decoding happens once, so "%25" becomes a plain "%", and "+" stays a plus. A dot step is a
    // whole segment of "." or "..", judged after decoding: ".%2e" is refused while "..x" is an
    // ordinary name. Control bytes are refused raw as well as escaped.
    const Case cases[] = {
        {"/a%20b", Check::Ok, "/a b"},
        {"/%41%7e%7E", Check::Ok, "/A~~"},
        {"/100%25", Check::Ok, "/100%"},
        {"/a+b", Check::Ok, "/a+b"},
        {"/.hidden/..x", Check::Ok, "/.hidden/..x"},
        {"/data%2Fbig.bin", Check::EncodedSlash, nullptr},
        {"/data%2fbig.bin", Check::EncodedSlash, nullptr},
        {"/a%00b", Check::ControlByte, nullptr},
        {"/a%0Ab", Check::ControlByte, nullptr},
        {"/a%7f", Check::ControlByte, nullptr},
        {"/a\rb\tc", Check::ControlByte, nullptr},
        {"/a/../b", Check::DotStep, nullptr},
        {"/a/%2E%2E/b", Check::DotStep, nullptr},
        {"/a/.%2e", Check::DotStep, nullptr},
        {"/./a", Check::DotStep, nullptr},
        {"/..", Check::DotStep, nullptr},
        {"/a%", Check::BadEscape, nullptr},
        {"/a%4", Check::BadEscape, nullptr},
        {"/a%zz", Check::BadEscape, nullptr},
    };
    for (const Case& c : cases) {
        auto request = Core::makeRef<Request>();
        ASSERT_EQ(feed(*request, std::string("GET ") + c.target + " HTTP/1.1\r\nH: 1\r\n\r\n", 4096),
                  Request::HeadState::Complete);
        // A refused path still parses; the verdict is kept apart in pathCheck(), so callers have
        // to ask it before they rely on path().
        ASSERT_EQ(request->parseHead(), Request::ParseResult::Parsed) << c.target;
        EXPECT_EQ(request->pathCheck(), c.check) << c.target;
        if (c.path != nullptr) {
            EXPECT_EQ(request->path(), c.path) << c.target;
        }
    }
    // Any name a listing links to comes back as that name.
    const std::string name = "a b?c#d%e&f'g\"h<i>j+k/\xC3\xBC~._-";
    std::string target = "/" + Core::HttpdUrl::encode(name);
    // The search starts at 1 to pass over the leading slash; the one inside the name has to be
    // escaped.
    EXPECT_EQ(target.find_first_of(" ?#&'\"<>+/", 1), std::string::npos) << target;
    // decodePath() works in place on zero-terminated text, so it gets a writable copy with its own
    // terminator.
    std::vector<char> text(target.begin(), target.end());
    text.push_back('\0');
    EXPECT_EQ(Core::HttpdUrl::decodePath(text.data()), Check::EncodedSlash); // the "/" inside the name
    const std::string plain = "a b?c#d%e&f'g\"h<i>j+k\xC3\xBC~._-";
    target = "/" + Core::HttpdUrl::encode(plain);
    text.assign(target.begin(), target.end());
    text.push_back('\0');
    EXPECT_EQ(Core::HttpdUrl::decodePath(text.data()), Check::Ok);
    EXPECT_EQ(std::string(text.data()), "/" + plain);
}

TEST(HttpdRequest, BytesBehindTheBodyStartTheNextRequestAndLateBodyBytesAreDropped)
{
    struct Case {
        std::vector<std::string> receives; // the first one completes the first head
        const char* nextPath;              // nullptr: no complete second head
        bool knownLength;
    };
    // In the late-body case 3 of 10 bytes come with the head; the other 7, "defg" and "hij", are
    // skipped and the next head starts right behind them. In the bare-LF case "a", CR, LF, "b" are
    // 4 bytes; were the pair shortened to LF, the body would swallow the "G" of the next request.
    // The length of 20 nines does not fit 64 bits, so it counts as unknown like a malformed one.
    const Case cases[] = {
        {{"GET /one HTTP/1.1\r\nH: 1\r\n\r\nGET /two HTTP/1.1\r\nH: 1\r\n\r\n"}, "/two", true},
        {{"GET /one HTTP/1.1\r\nH: 1\r\n\r\nGET /tw", "o HTTP/1.1\r\nH: 1\r\n\r\n"}, "/two", true},
        {{"POST /one HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcdeGET /two HTTP/1.1\r\nH: 1\r\n\r\n"}, "/two", true},
        // Body bytes that come later are not taken for a head.
        {{"POST /one HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc", "defg", "hijGET /two HTTP/1.1\r\nH: 1\r\n\r\n"},
         "/two",
         true},
        {{"POST /one HTTP/1.1\r\nContent-Length: 3\r\n\r\n", "abc"}, nullptr, true},
        // A head with bare line ends leaves the CR LF pairs of its body and of the next head alone.
        {{"POST /one HTTP/1.1\nContent-Length: 4\n\na\r\nbGET /two HTTP/1.1\r\nH: 1\r\n\r\n"}, "/two", true},
        // Where the request ends cannot be told: the connection closes after the answer.
        {{"POST /one HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc"}, nullptr, false},
        {{"POST /one HTTP/1.1\r\nContent-Length: 1x\r\n\r\n"}, nullptr, false},
        {{"POST /one HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n"}, nullptr, false},
        {{"POST /one HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n"}, nullptr, false},
    };
    for (const Case& c : cases) {
        auto request = Core::makeRef<Request>();
        ASSERT_EQ(feed(*request, c.receives[0], 4096), Request::HeadState::Complete) << c.receives[0];
        ASSERT_EQ(request->parseHead(), Request::ParseResult::Parsed) << c.receives[0];
        EXPECT_EQ(request->path(), "/one");
        EXPECT_EQ(request->hasKnownLength(), c.knownLength) << c.receives[0];
        // Bytes already received behind the body become the start of the next head, so this can
        // report Complete with nothing more fed, as in the first case. It comes after parseHead()
        // because the body's length decides where those bytes begin.
        Request::HeadState state = request->resetForNextRequest(7);
        for (std::size_t i = 1; i < c.receives.size(); ++i) {
            state = feed(*request, c.receives[i], 4096);
        }
        if (c.nextPath == nullptr) {
            EXPECT_EQ(state, Request::HeadState::Incomplete) << c.receives[0];
            // Nothing may stay behind: neither late body bytes nor the rest of a request with an
            // unknown end may be taken for a head.
            EXPECT_EQ(request->receivedCount(), 0u) << c.receives[0];
            continue;
        }
        ASSERT_EQ(state, Request::HeadState::Complete) << c.receives[0];
        ASSERT_EQ(request->parseHead(), Request::ParseResult::Parsed) << c.receives[0];
        EXPECT_EQ(request->method(), "GET") << c.receives[0];
        EXPECT_EQ(request->path(), c.nextPath) << c.receives[0];
        EXPECT_EQ(request->headerText(), "H: 1") << c.receives[0];
    }
}

TEST(HttpdRequest, AnAnswerEndsOnlyWhenItsClientStaysBehindTheMinimumRateForAWholePeriod)
{
    constexpr std::int32_t kPeriod = Core::Httpd::kRatePeriodMs;
    constexpr std::size_t kMinimum = Core::Httpd::kMinBytesPerRatePeriod;
    // One call of keepsUpRate(): its time, the bytes sent, and whether the answer is waiting for
    // the client rather than for its own body.
    struct Send {
        std::int32_t at;
        std::size_t bytes;
        bool clientBehind;
    };
    struct Case {
        const char* what;
        std::vector<Send> sends;
        bool keeps; // after the last send
    };
    // A period is over once exactly kPeriod has passed, and the next one starts there. In "fast,
    // then slow" the answer starts at 4000; the send at kPeriod + 4000 closes the fast period, and
    // the one at 2 * kPeriod + 4000 finds 10 bytes in the next. Across the wrap, the second send
    // comes kPeriod + 2001 ms after the start although its time is negative, so elapsed time has
    // to be a wrapping difference.
    const Case cases[] = {
        {"slow, but the period is not over", {{1000, 10, true}, {kPeriod - 1, 10, true}}, true},
        {"slow for a whole period", {{1000, 10, true}, {kPeriod + 1000, 10, true}}, false},
        {"the minimum in the period", {{5000, kMinimum - 1, true}, {kPeriod + 1000, 1, true}}, true},
        {"waiting for its body, not for the client", {{1000, 0, false}, {kPeriod + 1000, 0, false}}, true},
        // Each period counts alone: a fast one does not pay for a slow one.
        {"fast, then slow", {{5000, 100 * kMinimum, true}, {kPeriod + 4000, 0, true}, {2 * kPeriod + 4000, 10, true}},
         false},
        {"across the clock's wrap",
         {{INT32_MAX - 1000, 0, true}, {INT32_MIN + kPeriod, kMinimum, true}, {INT32_MIN + 2 * kPeriod, 0, true}},
         false},
    };
    for (const Case& c : cases) {
        auto request = Core::makeRef<Request>();
        // The first period runs from this time, 1000 ms before the first send, not from the send
        // itself.
        request->startResponse("HTTP/1.1 200 Success\r\n\r\n", c.sends.front().at - 1000);
        bool keeps = true;
        for (const Send& send : c.sends) {
            keeps = request->keepsUpRate(send.bytes, send.clientBehind, send.at);
            // Comparing addresses finds the last send because the loop takes references into the
            // vector; the sends before it have to pass.
            if (&send != &c.sends.back()) {
                ASSERT_TRUE(keeps) << c.what;
            }
        }
        EXPECT_EQ(keeps, c.keeps) << c.what;
    }
}

TEST(HttpdRequest, ModulesAppendHeaderLinesUpTo511Characters)
{
    auto request = Core::makeRef<Request>();
    EXPECT_TRUE(request->appendHeader(std::string(500, 'a')));
    EXPECT_TRUE(request->appendHeader(std::string(11, 'b')));
    // 500 + 11 fill the limit exactly, and the refused append leaves the text as it was.
    EXPECT_FALSE(request->appendHeader("c"));
    EXPECT_EQ(request->extraHeader().size(), 511u);
}

TEST(HttpCgi, QueriesSplitIntoPairsWithoutDecoding)
{
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* query;
        Pairs pairs;
    };
    // An empty piece in the middle yields a pair of empty strings, but a trailing "&" adds none:
    // "a&" is one pair and "&" is one empty pair. Percent escapes and "+" reach the caller
    // undecoded, and equal names are both kept, in order.
    const Case cases[] = {
        {"a=1&&b=2&c", {{"a", "1"}, {"", ""}, {"b", "2"}, {"c", ""}}},
        {"", {}},
        {"a&", {{"a", ""}}},
        {"&", {{"", ""}}},
        {"a=&b=c=d&=e", {{"a", ""}, {"b", ""}, {"", "e"}}},
        {"n=%41+b&x=a+b", {{"n", "%41+b"}, {"x", "a+b"}}},
        {"k=v&k=w", {{"k", "v"}, {"k", "w"}}},
    };
    for (const Case& c : cases) {
        auto cgi = Core::makeRef<Core::HttpCgi>(nullptr, c.query);
        Pairs pairs;
        for (const auto& [name, value] : cgi->params()) {
            pairs.emplace_back(name, value);
        }
        EXPECT_EQ(pairs, c.pairs) << c.query;
    }

    const std::string longQuery = "first=" + std::string(100, 'v') + "&k=v&k=w&empty";
    auto cgi = Core::makeRef<Core::HttpCgi>(nullptr, longQuery);
    EXPECT_EQ(std::string(cgi->getParam("first")), std::string(100, 'v'));
    EXPECT_STREQ(cgi->getParam("k"), "v"); // the first of equal names
    EXPECT_STREQ(cgi->getParam("empty"), "");
    // Names are compared with case. Null means absent, while a name without a value gives an empty
    // string, so a caller must test for null before using the result.
    EXPECT_EQ(cgi->getParam("K"), nullptr);
    EXPECT_EQ(cgi->getParam("missing"), nullptr);
}

TEST(HttpCgi, OnlyAThreadServingARequestHasOne)
{
    EXPECT_EQ(Core::HttpCgi::forCurrentRequest(), nullptr);
    auto request = Core::makeRef<Request>();
    const std::string head = "GET /page?town=3&x HTTP/1.1\r\nH: 1\r\n\r\n";
    std::memcpy(request->freeHeadSpace().data(), head.data(), head.size());
    request->addReceived(head.size());
    ASSERT_EQ(request->parseHead(), Request::ParseResult::Parsed);

    Core::Httpd::setCurrent(nullptr, request.get());
    auto cgi = RefPtr<Core::HttpCgi>::adopt(Core::HttpCgi::forCurrentRequest());
    // Cleared before the checks: a failing ASSERT leaves the test at once, and the thread would
    // keep pointing at a request that is gone. The HttpCgi has its own link to the request and
    // still answers below.
    Core::Httpd::setCurrent(nullptr, nullptr);
    ASSERT_NE(cgi, nullptr);
    EXPECT_EQ(cgi->request(), request.get());
    EXPECT_STREQ(cgi->getParam("town"), "3");
    EXPECT_EQ(Core::HttpCgi::forCurrentRequest(), nullptr);
}

// A stream that hands out its text in reads of at most `piece` bytes.
class PieceHandle : public Core::FsHandle {
public:
    PieceHandle(std::string text, std::int32_t piece) : m_text(std::move(text)), m_piece(piece) {}
    bool isOk() const override { return m_position < m_text.size(); }
    std::int32_t read(void* buffer, std::int32_t count) override
    {
        // The smallest of what is asked for, the piece limit and what is left, so reads can come
        // back short, and give 0 at the end of the text.
        const auto n = std::min<std::size_t>({static_cast<std::size_t>(count), static_cast<std::size_t>(m_piece),
                                              m_text.size() - m_position});
        std::memcpy(buffer, m_text.data() + m_position, n);
        m_position += n;
        return static_cast<std::int32_t>(n);
    }

private:
    std::string m_text;
    std::int32_t m_piece;
    std::size_t m_position = 0;
};

std::string readChunked(Core::FsHandle& handle, std::int32_t size)
{
    std::string out;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    while (handle.isOk()) {
        const std::int32_t n = handle.read(buffer.data(), size);
        out.append(buffer.data(), static_cast<std::size_t>(n));
        // A stream that stays ok but gives nothing would keep this loop running for ever.
        if (n == 0) {
            break;
        }
    }
    return out;
}

TEST(ChunkedEncodingHandle, EachReadIsOneChunkAndTheLastOneEndsTheBody)
{
    const std::string hello = "hello";
    auto memory = Core::makeRef<Core::ArrayBuffer<char>>(std::vector<char>(hello.begin(), hello.end()));
    auto inner = RefPtr<Core::FsHandle>::adopt(new Core::FsMemoryHandle(memory.get()));
    Core::ChunkedEncodingHandle chunked(inner.get());
    char buffer[64];
    EXPECT_EQ(chunked.read(buffer, 23), 0); // too small for a chunk
    EXPECT_TRUE(chunked.isOk());
    const std::int32_t n = chunked.read(buffer, sizeof(buffer));
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), "00000005\r\nhello\r\n0\r\n\r\n");
    // 8 hex digits and CR LF, 5 bytes of text and CR LF, then 5 bytes of last chunk: 10 + 7 + 5.
    // The inner stream ran out in this read, so the last chunk follows the data at once.
    EXPECT_EQ(n, 22);
    EXPECT_FALSE(chunked.isOk());

    // Pieces: each read one chunk; the exhausted stream then gives the last chunk alone.
    auto pieces = RefPtr<Core::FsHandle>::adopt(new PieceHandle(std::string(40, 'z'), 30));
    Core::ChunkedEncodingHandle split(pieces.get());
    // The source would give 30 bytes, but a 44-byte buffer takes 24 of them (hex 18) and leaves 20
    // for the framing. The other 16 of the 40 (hex 10) come in the next chunk.
    EXPECT_EQ(readChunked(split, 44), "00000018\r\n" + std::string(24, 'z') + "\r\n" + "00000010\r\n" +
                                          std::string(16, 'z') + "\r\n0\r\n\r\n");

    // Nothing from a stream that still has data gives nothing; the read can come again.
    class Stalled : public Core::FsHandle {
    public:
        bool isOk() const override { return true; }
        std::int32_t read(void*, std::int32_t) override { return 0; }
    };
    auto stalled = RefPtr<Core::FsHandle>::adopt(new Stalled());
    Core::ChunkedEncodingHandle waiting(stalled.get());
    // A chunk of size 0 would end the body for the client, so a stream that is ok but has nothing
    // yet must yield no bytes at all.
    EXPECT_EQ(waiting.read(buffer, sizeof(buffer)), 0);
    EXPECT_TRUE(waiting.isOk());
}

TEST(Httpd, ReasonPhrasesFollowTheCodesHundreds)
{
    // A code without a phrase of its own falls back to that of its hundred: 150 gives
    // "Informational", 299 "Success" and 508 "Server Error". 600 belongs to no known hundred and
    // gives "Unknown".
    const std::pair<int, const char*> cases[] = {
        {100, "Continue"},         {150, "Informational"}, {200, "Success"},
        {201, "Created"},          {299, "Success"},       {307, "Temporary Redirect"},
        {399, "Redirect"},         {404, "Not Found"},     {405, "Method Not Allowed"},
        {426, "Upgrade Required"}, {499, "Client Error"},  {501, "Not Implemented"},
        {508, "Server Error"},     {510, "Not Extended"},  {600, "Unknown"},
    };
    for (const auto& [code, phrase] : cases) {
        EXPECT_STREQ(Core::Httpd::reasonPhrase(code), phrase) << code;
    }
}

} // namespace
