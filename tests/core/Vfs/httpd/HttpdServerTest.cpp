/*
 * Drives an HTTP server that answers from a virtual file tree, mostly over loopback connections,
 * and its body loader directly without a network. The server accepts, parses, answers and closes
 * inside frames, so a client call that blocks is wrapped in whileServing, while tickUntil and
 * frame advance the server until a counter such as openConnectionCount or answersInFlight has the
 * expected value. Tests of limits in time replace the server's clock with testClock, and time then
 * moves only through g_now. Tests of order and overlap use handles that keep a read's callback
 * until the test invokes it, which holds an answer in flight for as long as needed.
 */
#include "HttpdFixture.h"

#include "core/Report.h"
#include "core/Vfs/FsGeneratedHandleAsync.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/ResourceBase.h"
#include "core/Vfs/httpd/FileLoader.h"
#include "core/Vfs/httpd/HttpCgi.h"
#include "core/Vfs/httpd/HttpdModule.h"
#include "core/Vfs/httpd/HttpdRequest.h"
#include "platform/os/Poller.h"
#include "platform/os/Thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

namespace {

using namespace HttpdTest;
using Core::FsNode;
using Core::RefPtr;

// The helper's body follows after HeldHandle, because it empties that class's queue. A member has
// to be declared inside its class, so the declaration stands here without it.
class HttpdServer : public HttpdFixture {
protected:
    // Each client reads its answer on a thread of its own while frames run and the bodies held
    // back are let go, until `done`; `allRead` says whether that came before the wait gave up.
    template <class Done>
    std::vector<std::optional<Response>> readReleasingHeldBodies(std::vector<std::unique_ptr<Client>>& clients,
                                                                 bool& allRead, Done done);
};

// Records the paths in the order the server hands their requests to the modules.
class RecordingModule : public Core::HttpdModule {
public:
    // Leaves the request as it is, so the modules behind this one still answer it. Added at
    // priority 5000 it comes before the built-in modules, and its list then shows the order in
    // which requests left the waiting queue.
    void process(Core::Httpd&, Core::Httpd::Request& request) override { paths.emplace_back(request.path()); }
    const char* name() const override { return "Recording"; }
    // Grows when a request is handed to the modules, not when it arrives: one that waits for a
    // slot is counted by waitingRequestCount and is missing here until its turn.
    std::vector<std::string> paths;
};

// Gives the same bytes for the same size at each call, since the generator's seed is fixed; a test
// can write a file from one call and compare with another. A shorter result is also a prefix of a
// longer one.
std::string binaryContent(std::size_t size)
{
    std::string bytes(size, '\0');
    std::mt19937 random(7);
    for (std::size_t i = 0; i < size; ++i) {
        // The first 256 bytes are the values 0 to 255 in turn, so a body of that size holds NUL,
        // CR and LF, which would show a server that treats it as text. From index 256 on, the cast
        // keeps the low eight bits of the generator's number.
        bytes[i] = static_cast<char>(i < 256 ? i : random());
    }
    return bytes;
}

TEST_F(HttpdServer, ModulesRunByDescendingPriorityAndEqualOnesInInsertionOrder)
{
    // Reads the module list anew at each call, so the same lambda shows the order before and after
    // the insertions.
    auto names = [this] {
        std::vector<std::string> list;
        for (const auto& entry : server().modules()) {
            list.emplace_back(entry.module->name());
        }
        return list;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"Directory", "StaticFile", "FileNotFound", "ProtocolHelper",
                                                 "ChunkedEncoding"}));
    // The temporary references end with their statements, so the server has to hold references of
    // its own for names() to work afterwards. The module at 200 is expected behind FileNotFound
    // and ahead of ProtocolHelper, the one at 5000 ahead of the five built-in ones.
    server().addModule(Core::makeRef<RecordingModule>().get(), 200);
    server().addModule(Core::makeRef<RecordingModule>().get(), 5000);
    EXPECT_EQ(names(), (std::vector<std::string>{"Recording", "Directory", "StaticFile", "FileNotFound", "Recording",
                                                 "ProtocolHelper", "ChunkedEncoding"}));
}

// Four requests go over one connection, each sent after the previous answer was read. An answer
// that closed the connection, or that left bytes of its body unread, would spoil the ones after
// it.
TEST_F(HttpdServer, FilesAreServedByteForByteOverAKeptConnection)
{
    const std::string big = binaryContent(1300 * 1024); // more than two windows
    folder.write("data/big.bin", big);
    // The directory's name contains ".xml" while the file ends in ".txt"; the check of the content
    // type further down rests on this pair.
    folder.write("cfg.xml/readme.txt", "read me");
    mountFolder();
    addMemoryFile("", "memory.txt", "in memory");
    const os::SocketAddress address = startServer();

    const auto responses = whileServing([address] {
        Client client(address);
        std::vector<std::optional<Response>> answers;
        for (const char* path : {"/data/big.bin", "/cfg.xml/readme.txt", "/memory.txt"}) {
            client.send(std::string("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            answers.push_back(client.read());
        }
        // A POST on a file yields the file's content just as a GET does. The length of 0 says that
        // no body follows the head.
        client.send("POST /memory.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n");
        answers.push_back(client.read());
        return answers;
    });
    ASSERT_EQ(responses.size(), 4u);
    // An empty optional means that no answer could be read. The test has to stop here, because the
    // lines below dereference all four.
    for (const auto& response : responses) {
        ASSERT_TRUE(response);
    }
    const Response& file = *responses[0];
    EXPECT_EQ(file.statusLine, "HTTP/1.1 200 Success");
    EXPECT_EQ(file.header("server"), "TSL 1.0");
    EXPECT_EQ(file.header("cache-control"), "no-cache");
    EXPECT_EQ(file.header("pragma"), "no-cache");
    EXPECT_EQ(file.header("connection"), "Keep-Alive");
    EXPECT_EQ(file.header("content-length"), std::to_string(big.size()));
    // Binary content goes out as text/html too: ".bin" has no type of its own here.
    EXPECT_EQ(file.header("content-type"), "text/html");
    EXPECT_FALSE(file.has("transfer-encoding"));
    // Compared inside EXPECT_TRUE, so that a mismatch prints the short message and not 1,331,200
    // bytes of binary data.
    EXPECT_TRUE(file.body == big) << "the body differs from the file";

    EXPECT_EQ(responses[1]->header("content-type"), "text/xml"); // ".xml" in a directory name counts
    EXPECT_EQ(responses[1]->body, "read me");
    EXPECT_EQ(responses[2]->body, "in memory");
    EXPECT_EQ(responses[3]->status, 200);
    EXPECT_EQ(responses[3]->body, "in memory");
}

TEST_F(HttpdServer, UnknownPathsMethodsAndPostOnDirectoriesGetEmptyAnswers)
{
    folder.write("dir/file.txt", "x");
    mountFolder();
    const os::SocketAddress address = startServer();
    struct Case {
        const char* method;
        const char* path;
        const char* statusLine;
    };
    // The method is judged before the path: DELETE on a missing path gives 501, not 404. The path
    // is judged before the kind of node: POST on a missing path gives 404, not 405. Method names
    // are case-sensitive, so "get" counts as unknown.
    const Case cases[] = {
        {"GET", "/missing", "HTTP/1.1 404 Not Found"},
        {"POST", "/missing", "HTTP/1.1 404 Not Found"},
        {"POST", "/dir", "HTTP/1.1 405 Method Not Allowed"},
        {"POST", "/", "HTTP/1.1 405 Method Not Allowed"},
        {"HEAD", "/dir/file.txt", "HTTP/1.1 501 Not Implemented"},
        {"PUT", "/dir/file.txt", "HTTP/1.1 501 Not Implemented"},
        {"get", "/dir/file.txt", "HTTP/1.1 501 Not Implemented"},
        {"DELETE", "/missing", "HTTP/1.1 501 Not Implemented"},
    };
    for (const Case& c : cases) {
        const auto response =
            fetch(address, std::string(c.method) + " " + c.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        ASSERT_TRUE(response) << c.method << " " << c.path;
        EXPECT_EQ(response->statusLine, c.statusLine) << c.method << " " << c.path;
        // The length of 0 is stated even without a body; on a connection that stays open it is
        // what tells the client that the answer is over.
        EXPECT_EQ(response->header("content-length"), "0") << c.method << " " << c.path;
        EXPECT_FALSE(response->has("content-type")) << c.method << " " << c.path;
        EXPECT_EQ(response->body, "");
    }
}

TEST_F(HttpdServer, ListingsShowDirectoriesThenFilesSortedWithEscapedNamesAndNoDiskPaths)
{
    folder.write("b.txt", "bb");
    // This name needs two different escapes in the listing: percent escapes inside the link and
    // HTML entities in the visible text. The quote matters most in the link, because the attribute
    // is delimited by single quotes.
    folder.write("a&'<i>.txt", "a");
    folder.write("sub/inner.txt", "x");
    folder.write("user/saves/game.sav", "private");
    mountFolder();
    ensureDirectory("Caps");
    // Two older versions behind the visible "b.txt": the disk file, then a memory file in front
    // of it, then the visible page.
    addMemoryFile("", "b.txt", "memory");
    // The version added last is the visible one. Its row names FsCustomHandleProvider, and the
    // last column lists those behind it from the newest to the oldest: memory first, then disk.
    addPage("", "b.txt", "page");
    const os::SocketAddress address = startServer();

    const auto response = get(address, "/");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->header("content-type"), "text/html");
    EXPECT_EQ(response->header("content-length"), std::to_string(response->body.size()));

    const FsNode* escaped = top()->findChild("a&'<i>.txt");
    ASSERT_NE(escaped, nullptr);
    // The disk file's time is known only at run time, so it is taken from the node and put into
    // the expected text, converted to a signed 32-bit number as the listing prints it.
    const std::string escapedTime = std::to_string(static_cast<std::int32_t>(*escaped->getAttribute("time")));
    // Both directories precede the files although "a&" sorts before "sub". The page in front of
    // "b.txt" has neither a size nor a time, which shows as -1 in both columns. At the top of the
    // tree the heading has nothing after "Directory ".
    const std::string expected =
        "<html><body><h2>Directory </h2><table><tr><td>name<td width=100>size<td width=100>time"
        "<td width=300>provider<td>other versions</tr>"
        "<tr><td><a href='Caps/'>Caps/</a></tr>"
        "<tr><td><a href='sub/'>sub/</a></tr>"
        "<tr><td><a href='a%26%27%3Ci%3E.txt'>a&amp;&#39;&lt;i&gt;.txt</a><td align=right>1b<td align=right>" +
        escapedTime +
        "<td>FsProviderWin32<td></tr>"
        "<tr><td><a href='b.txt'>b.txt</a><td align=right>-1b<td align=right>-1<td>FsCustomHandleProvider"
        "<td>(FsMemoryProvider) (FsProviderWin32) </tr>"
        "</table></body></html>";
    EXPECT_EQ(response->body, expected);
    // Searches the complete answer, so the temporary folder's path would be found in the heading
    // as well as in a provider's column.
    EXPECT_EQ(response->body.find(folder.string()), std::string::npos);

    const auto sub = get(address, "/sub/");
    ASSERT_TRUE(sub);
    // The heading shows the path without the slash the request ended with, while the links are
    // bare names relative to the folder.
    EXPECT_NE(sub->body.find("<h2>Directory /sub</h2>"), std::string::npos);
    EXPECT_NE(sub->body.find("<a href='inner.txt'>inner.txt</a><td align=right>1b"), std::string::npos);

    // The user's folder is neither listed nor served.
    for (const char* path : {"/user", "/user/", "/user/saves", "/user/saves/game.sav"}) {
        const auto hidden = get(address, path);
        ASSERT_TRUE(hidden) << path;
        // A 404 is the same answer as for a path that does not exist, so the status does not tell
        // a client that the folder is there.
        EXPECT_EQ(hidden->status, 404) << path;
    }
}

TEST_F(HttpdServer, GeneratedPagesGoChunkedToHttp11AndPlainWithACloseToHttp10)
{
    addPage("resourcemanager", "testmanager.xml", "hello");
    addMemoryFile("", "file.txt", "file body");
    const os::SocketAddress address = startServer();

    const auto chunked = get(address, "/resourcemanager/testmanager.xml");
    ASSERT_TRUE(chunked);
    EXPECT_EQ(chunked->status, 200);
    EXPECT_EQ(chunked->header("transfer-encoding"), "chunked");
    EXPECT_EQ(chunked->header("content-type"), "text/xml");
    // A chunked body carries its own end, and HTTP does not allow a length beside it.
    EXPECT_FALSE(chunked->has("content-length"));
    // The chunk size is written with eight hexadecimal digits. The 22 bytes are 10 for the size
    // line, 7 for "hello" with its line end, 3 for the last chunk's "0" line and 2 for the closing
    // empty line.
    EXPECT_EQ(chunked->rawBody, "00000005\r\nhello\r\n0\r\n\r\n");
    EXPECT_EQ(chunked->rawBody.size(), 22u);

    // HTTP/1.0: no chunks and no "Connection" line; the end of the connection ends the body.
    for (const char* path : {"/resourcemanager/testmanager.xml", "/file.txt", "/missing"}) {
        // The answer is read in a statement of its own, before the close is asked for: the order
        // in which the arguments of make_pair are evaluated is unspecified.
        const auto [response, closed] = whileServing([address, path] {
            Client client(address);
            client.send(std::string("GET ") + path + " HTTP/1.0\r\nUser-Agent: old\r\n\r\n");
            auto answer = client.read();
            return std::make_pair(answer, client.closedByServer());
        });
        ASSERT_TRUE(response) << path;
        EXPECT_EQ(response->statusLine.substr(0, 9), "HTTP/1.0 ") << path;
        EXPECT_FALSE(response->has("connection")) << path;
        EXPECT_FALSE(response->has("transfer-encoding")) << path;
        EXPECT_TRUE(closed) << path;
    }
    const auto old = fetch(address, "GET /resourcemanager/testmanager.xml HTTP/1.0\r\nA: b\r\n\r\n");
    ASSERT_TRUE(old);
    // With neither chunks nor a length, the client can tell the end of this body only by the end
    // of the connection.
    EXPECT_FALSE(old->has("content-length"));
    EXPECT_EQ(old->body, "hello");
    const auto oldFile = fetch(address, "GET /file.txt HTTP/1.0\r\nA: b\r\n\r\n");
    ASSERT_TRUE(oldFile);
    // "file body" has 9 bytes. A memory file's size is known beforehand, so HTTP/1.0 clients get
    // it announced although the connection closes as well.
    EXPECT_EQ(oldFile->header("content-length"), "9");
    EXPECT_EQ(oldFile->body, "file body");
    // The server notices a client's close only in a later frame, so the count is awaited and not
    // compared at once.
    EXPECT_TRUE(tickUntil([this] { return server().openConnectionCount() == 0; }));
}

TEST_F(HttpdServer, AResourceManagersStatusPageShowsItsResourcesAtTheMomentOfTheRequest)
{
    // The five bytes come back as the resource's size and as the manager's usage, and the "&"
    // shows whether the path is escaped in the XML.
    folder.write("a&b.txt", "12345");
    startTree();
    const os::SocketAddress address = startServer();
    // Creating the manager is enough for "genericmanager.xml" to appear under "/resourcemanager";
    // the test adds no page for it.
    auto manager = Core::makeRef<Core::GenericManager>();
    manager->setBudget(1000);

    const auto empty = get(address, "/resourcemanager/genericmanager.xml");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, 200);
    EXPECT_EQ(empty->header("content-type"), "text/xml");
    EXPECT_EQ(empty->header("transfer-encoding"), "chunked");
    // The page is compared whole: the budget set above, a usage of 0 and an empty resources
    // element, since nothing has been requested from the manager yet.
    EXPECT_EQ(empty->body,
              R"(<?xml version="1.0" encoding="ISO-8859-1"?><manager budget="1000" usage="0"><resources /></manager>)");

    // A resource's id is the hash of its path in the tree, leading slash included. The same number
    // appears in the page as a decimal.
    const std::uint32_t id = Core::hashString(0, "/a&b.txt");
    const RefPtr<Core::ResourceBase> resource = manager->getResource(id);
    ASSERT_TRUE(manager->load(id));
    // load() only starts the work, so frames run until the manager's own status text says
    // "loaded". The text is viewed by pointer and size, which needs no terminating zero.
    ASSERT_TRUE(tickUntil([&] {
        const auto status = manager->statusXml();
        return std::string_view(status->data(), status->size()).find("loaded") != std::string_view::npos;
    }));
    const auto loaded = get(address, "/resourcemanager/genericmanager.xml");
    ASSERT_TRUE(loaded);
    // The same address now gives a different text, so the page is made for each of the two
    // requests and not kept. Usage and size are both 5, the length of "12345", and the path's "&"
    // is written as an entity.
    EXPECT_EQ(loaded->body, R"(<?xml version="1.0" encoding="ISO-8859-1"?><manager budget="1000" usage="5">)"
                            R"(<resources><resource id=")" +
                                std::to_string(id) + R"(" size="5" state="loaded" path="/a&amp;b.txt" />)"
                                                     R"(</resources></manager>)");

    // A folder can be asked for without the final slash. The page's row shows -1 for size and
    // time, as its text exists only once it is generated.
    const auto listing = get(address, "/resourcemanager");
    ASSERT_TRUE(listing);
    EXPECT_NE(listing->body.find("<a href='genericmanager.xml'>genericmanager.xml</a><td align=right>-1b"
                                 "<td align=right>-1<td>FsCustomHandleProvider<td></tr>"),
              std::string::npos)
        << listing->body;
}

// A page built on the "worker" thread from the query of the request it answers.
class QueryPage : public Core::FsGeneratedHandleAsync {
public:
    // Gives "<thread>:<town>:<server or no server>", so one string tells where the page was built
    // and what it could see of its request. If there is no current request, the text ends after
    // the first colon.
    RefPtr<Core::Buffer> generate() override
    {
        std::string text = os::currentThreadName() + ":";
        if (auto cgi = RefPtr<Core::HttpCgi>::adopt(Core::HttpCgi::forCurrentRequest())) {
            // The value comes back as it stands in the query, with its percent escapes and "+"
            // untouched. A parameter that is absent gives null, which has to be tested before it
            // is appended to the string.
            const char* town = cgi->getParam("town");
            text += town != nullptr ? town : "(none)";
            text += Core::Httpd::currentServer() != nullptr ? ":server" : ":no server";
        }
        return RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<char>(std::vector<char>(text.begin(), text.end())));
    }
};

TEST_F(HttpdServer, PagesGeneratedOnTheWorkerReadTheirRequestsQuery)
{
    addFactory("web", "town.html",
               RefPtr<Core::FsCustomHandleFactoryBase>::adopt(new Core::FsCustomHandleFactory<QueryPage>()));
    const os::SocketAddress address = startServer();
    // The wanted parameter stands second, so finding it takes more than looking at the start of
    // the query.
    const auto response = get(address, "/web/town.html?x=1&town=L%C3%BCbeck+Nord");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->header("transfer-encoding"), "chunked");
    EXPECT_EQ(response->body, "worker:L%C3%BCbeck+Nord:server");
    // Without a query there is still a current request, so the page reports "(none)" for the town
    // but keeps the ":server" part.
    const auto without = get(address, "/web/town.html");
    ASSERT_TRUE(without);
    EXPECT_EQ(without->body, "worker:(none):server");
}

TEST_F(HttpdServer, RequestsSentTogetherAreAllAnsweredInOrder)
{
    addMemoryFile("", "one.txt", "one");
    addMemoryFile("", "two.txt", "two");
    const os::SocketAddress address = startServer();
    const auto answers = whileServing([address] {
        Client client(address);
        std::vector<std::optional<Response>> list;
        // One send carries three whole requests and the first seven bytes of a fourth. The POST's
        // body "a=1&" is exactly the 4 bytes its length announces and has no line end, so the next
        // request starts right behind the "&". If the body were not skipped, it would become part
        // of that request's method.
        client.send("GET /one.txt HTTP/1.1\r\nHost: h\r\n\r\nPOST /two.txt HTTP/1.1\r\nHost: h\r\nContent-Length: 4\r\n\r\n"
                    "a=1&GET /missing HTTP/1.1\r\nHost: h\r\n\r\nGET /tw");
        // Three answers can be read before the fourth request is complete; the piece "GET /tw" has
        // to be kept until its rest arrives.
        for (int i = 0; i < 3; ++i) {
            list.push_back(client.read());
        }
        // Together with the piece already sent this makes "GET /two.txt".
        client.send("o.txt HTTP/1.1\r\nHost: h\r\n\r\n");
        list.push_back(client.read());
        return list;
    });
    ASSERT_EQ(answers.size(), 4u);
    for (const auto& answer : answers) {
        ASSERT_TRUE(answer);
    }
    EXPECT_EQ(answers[0]->body, "one");
    EXPECT_EQ(answers[1]->body, "two");
    EXPECT_EQ(answers[2]->status, 404);
    EXPECT_EQ(answers[3]->body, "two");
}

TEST_F(HttpdServer, BrokenHeadsCloseTheConnectionWithoutAnAnswer)
{
    const os::SocketAddress address = startServer();
    // In turn: a request line without a version, one with a version that is not accepted, and a
    // line that has neither path nor version. In these cases no answer is sent at all, unlike the
    // 400 and 431 cases below.
    const std::string cases[] = {
        "GET /\r\nHost: x\r\n\r\n",
        "GET / HTTP/2\r\nHost: x\r\n\r\n",
        "NONSENSE\r\n\r\n",
    };
    for (const std::string& head : cases) {
        const auto [closed, leftover] = whileServing([address, head] {
            Client client(address, 5000);
            client.send(head);
            // The close is awaited first, so that pending() is asked only after whatever the
            // server sent has come in. An empty rest then proves that no answer was sent.
            const bool ended = client.closedByServer();
            return std::make_pair(ended, client.pending());
        });
        EXPECT_TRUE(closed) << head.substr(0, 40);
        EXPECT_EQ(leftover, "") << head.substr(0, 40);
    }
    EXPECT_TRUE(tickUntil([this] { return server().openConnectionCount() == 0; }));
}

// A head that does not fit its buffer is answered 431 in its request's version and closed,
// whether one line is too long or there are too many; the rest of it is never read as a request.
TEST_F(HttpdServer, AHeadTooLargeForItsBufferIsAnswered431AndClosed)
{
    addMemoryFile("", "a.txt", "a");
    const os::SocketAddress address = startServer();
    // No line is long here: 2000 lines of 13 to 16 bytes add up to 30,890 bytes, so it is the sum
    // that exceeds the buffer.
    std::string manyLines = "GET /a.txt HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 2000; ++i) {
        manyLines += "X-Line-" + std::to_string(i) + ": v\r\n";
    }
    manyLines += "\r\n";
    struct Case {
        std::string head;
        const char* statusLine;
    };
    // The answer's version follows the request line where the buffer holds one, as the HTTP/1.0
    // case shows. In the last case the version stands behind more than 9000 characters and the
    // answer says HTTP/1.1.
    const Case cases[] = {
        {"GET /a.txt HTTP/1.1\r\nHost: x\r\nX: " + std::string(8200, 'a') + "\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large"},
        {manyLines, "HTTP/1.1 431 Request Header Fields Too Large"},
        {"GET /a.txt HTTP/1.0\r\nX: " + std::string(9000, 'a') + "\r\n\r\n", "HTTP/1.0 431 Request Header Fields Too Large"},
        // A request line that is all the buffer holds.
        {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 431 Request Header Fields Too Large"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.head.substr(0, 40));
        const auto [answer, ended] = whileServing([address, head = entry.head] {
            Client client(address, 5000);
            // A valid request follows the oversized head directly. If the server went on reading
            // after the 431, this request would be answered too and the connection would not end
            // after the first answer.
            client.send(head + "GET /a.txt HTTP/1.1\r\nHost: h\r\n\r\n");
            auto first = client.read();
            return std::make_pair(first, client.closedByServer());
        });
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->statusLine, entry.statusLine);
        EXPECT_EQ(answer->header("content-length"), "0");
        EXPECT_EQ(answer->body, "");
        EXPECT_TRUE(ended);
    }
    EXPECT_TRUE(tickUntil([this] { return server().openConnectionCount() == 0; }));
    // A head of exactly the largest size that fits is answered as usual.
    const std::string head = "GET /a.txt HTTP/1.1\r\nHost: x\r\nX: ";
    // The final empty line counts as part of the head, hence the 4. The fixed start has 33 bytes,
    // so the filler is the limit less 37 and one more byte would be too many.
    const std::string filler(Core::Httpd::Request::kMaxHeadBytes - head.size() - 4, 'f');
    const auto fits = fetch(address, head + filler + "\r\n\r\n");
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->status, 200);
    EXPECT_EQ(fits->body, "a");
}

// The connection stays open after an answer when the request's version and its "Connection"
// header call for it, and the answer says so; otherwise the answer ends it.
TEST_F(HttpdServer, TheConnectionHeaderDecidesWhetherTheConnectionStaysOpen)
{
    addMemoryFile("", "a.txt", "a");
    const os::SocketAddress address = startServer();
    struct Case {
        const char* head;
        const char* connection; // the answer's "Connection" line; "" for none
        bool kept;
    };
    // HTTP/1.1 stays open unless "close" is among the header's values; HTTP/1.0 closes unless
    // "keep-alive" is. Header name and values are compared without regard to case, and the value
    // is a list separated by commas with optional spaces. Where both words appear, "close" wins.
    // An HTTP/1.0 answer that closes has no "Connection" line.
    const Case cases[] = {
        {"GET /a.txt HTTP/1.1\r\nHost: h\r\n\r\n", "Keep-Alive", true},
        {"GET /a.txt HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n", "close", false},
        {"GET /a.txt HTTP/1.1\r\nHost: h\r\nconnection: TE, Close\r\n\r\n", "close", false},
        {"GET /a.txt HTTP/1.0\r\nA: b\r\n\r\n", "", false},
        {"GET /a.txt HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", "Keep-Alive", true},
        {"GET /a.txt HTTP/1.0\r\nCONNECTION:keep-alive , Upgrade\r\n\r\n", "Keep-Alive", true},
        {"GET /a.txt HTTP/1.0\r\nConnection: keep-alive, close\r\n\r\n", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        const auto [first, second, ended] = whileServing([address, &c] {
            Client client(address, 5000);
            client.send(c.head);
            auto answer = client.read();
            std::optional<Response> again;
            bool closed = false;
            // That the connection is open is shown by using it again: the same head is sent a
            // second time. Waiting for a close here would only run into the time-out.
            if (c.kept) {
                client.send(c.head);
                again = client.read();
            } else {
                closed = client.closedByServer();
            }
            return std::make_tuple(answer, again, closed);
        });
        ASSERT_TRUE(first);
        EXPECT_EQ(first->status, 200);
        EXPECT_EQ(first->body, "a");
        EXPECT_EQ(first->header("connection"), c.connection);
        // header() gives an empty string for a line that is missing, so the comparison above
        // cannot tell a missing line from an empty one; has() can.
        EXPECT_EQ(first->has("connection"), c.connection[0] != '\0');
        if (c.kept) {
            ASSERT_TRUE(second);
            EXPECT_EQ(second->body, "a");
        } else {
            EXPECT_TRUE(ended);
        }
    }
    EXPECT_TRUE(tickUntil([this] { return server().openConnectionCount() == 0; }));
}

// An HTTP/1.1 request must name its host: without one (or without any header line) it is
// answered 400 and the connection closes; HTTP/1.0 needs none.
TEST_F(HttpdServer, AnHttp11RequestWithoutAHostIsAnswered400AndClosed)
{
    addMemoryFile("", "a.txt", "a");
    const os::SocketAddress address = startServer();
    // One head has other lines but no host, one has no header line at all, one ends its lines with
    // a bare LF, and one has a "Hostname" line, which must not pass for "Host".
    for (const std::string head : {"GET /a.txt HTTP/1.1\r\nA: b\r\n\r\n", "GET /a.txt HTTP/1.1\r\n\r\n",
                                   "GET /a.txt HTTP/1.1\n\n", "GET /a.txt HTTP/1.1\r\nHostname: h\r\n\r\n"}) {
        SCOPED_TRACE(head);
        const auto [answer, ended] = whileServing([address, head] {
            Client client(address, 5000);
            // The request behind the broken one does name its host. It must stay unanswered,
            // because the 400 ends the connection.
            client.send(head + "GET /a.txt HTTP/1.1\r\nHost: h\r\n\r\n");
            auto first = client.read();
            return std::make_pair(first, client.closedByServer());
        });
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->statusLine, "HTTP/1.1 400 Bad Request");
        EXPECT_EQ(answer->header("connection"), "close");
        EXPECT_EQ(answer->body, "");
        EXPECT_TRUE(ended);
    }
    // Much the same heads in HTTP/1.0 are answered normally, also without header lines and with
    // bare LF line ends. The connection then closes because the version asks for it, not because
    // of an error.
    for (const std::string head : {"GET /a.txt HTTP/1.0\r\nA: b\r\n\r\n", "GET /a.txt HTTP/1.0\r\n\r\n",
                                   "GET /a.txt HTTP/1.0\n\n"}) {
        SCOPED_TRACE(head);
        const auto [old, ended] = whileServing([address, head] {
            Client client(address, 5000);
            client.send(head);
            auto first = client.read();
            return std::make_pair(first, client.closedByServer());
        });
        ASSERT_TRUE(old);
        EXPECT_EQ(old->statusLine, "HTTP/1.0 200 Success");
        EXPECT_EQ(old->body, "a");
        EXPECT_TRUE(ended);
    }
    EXPECT_TRUE(tickUntil([this] { return server().openConnectionCount() == 0; }));
}

TEST_F(HttpdServer, HeadsMustBeCompleteWithin20SecondsOfTheAcceptOrTheLastAnswer)
{
    // From here on the server's time moves only when the test sets g_now, so the limit can be
    // approached to the millisecond without waiting.
    Core::Httpd::replaceClock(&testClock);
    g_now = 1000;
    addMemoryFile("", "a.txt", "a");
    const os::SocketAddress address = startServer();

    Client slow(address);
    Client idle(address);
    ASSERT_TRUE(slow.connected() && idle.connected());
    // Both connections must be accepted before the clock moves: the accept's time is the start of
    // the limit, and a later accept would shift the expected moments below.
    ASSERT_TRUE(tickUntil([this] { return server().openConnectionCount() == 2; })); // accepted at 1000
    g_now = 2000;
    // The request line alone, without the empty line that ends a head. It shows that bytes
    // arriving at 2000 do not restart the limit that began at 1000.
    slow.send("GET /a.txt HTTP/1.1\r\n");
    idle.send("GET /a.txt HTTP/1.1\r\nHost: h\r\n\r\n");
    const auto answer = whileServing([&idle] { return idle.read(); }); // answered at 2000
    ASSERT_TRUE(answer);

    g_now = 1000 + Core::Httpd::kHeadTimeoutMs; // exactly 20 s after the accept: both stay
    // Several frames at exactly the limit: a connection ends only when more than the limit has
    // passed, so both must survive.
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    EXPECT_EQ(server().openConnectionCount(), 2);
    g_now += 1;
    frame();
    EXPECT_EQ(server().openConnectionCount(), 1); // the incomplete head counts from the accept
    // The clock is now at 22001, one millisecond past the answer at 2000 plus 20 seconds.
    g_now += 1000;
    frame();
    EXPECT_EQ(server().openConnectionCount(), 0); // the kept connection from its answer
    // Bounds the wait for the end of the connection, so that a server that failed to close it
    // makes the test fail and not hang.
    slow.socket().setReceiveTimeoutMs(2000);
    EXPECT_TRUE(slow.closedByServer());
    EXPECT_TRUE(idle.closedByServer());
}

// A body whose read is held back until the test lets it go.
class HeldHandle : public Core::FsHandle {
public:
    struct Pending {
        RefPtr<Core::MethodInterface<const Core::Message&>> method;
        RefPtr<const Core::Message> message;
    };
    // One list for all handles, because the server opens them itself and the test never gets a
    // pointer to one. Each entry holds references to the callback and its message, so both outlive
    // the readAsync call that brought them.
    static std::vector<Pending>& pending()
    {
        static std::vector<Pending> list;
        return list;
    }

    HeldHandle() = default;
    // Turns false after the single read, and that is how the reader learns that the body is over.
    bool isOk() const override { return !m_done; }
    std::int32_t read(void* buffer, std::int32_t count) override
    {
        m_done = true;
        const std::string_view text = "held";
        std::memcpy(buffer, text.data(), std::min<std::size_t>(text.size(), static_cast<std::size_t>(count)));
        return static_cast<std::int32_t>(text.size());
    }
    // Reads nothing. It keeps a clone of the callback, which comes in by reference, and shares the
    // message; invoking the one with the other later runs the reader as if the read had just
    // become due. Until then the answer stays in flight and keeps its slot.
    ConnectionRef readAsync(const ReadMethod& method, const Core::Message& request) override
    {
        pending().push_back(
            {RefPtr<Core::MethodInterface<const Core::Message&>>::adopt(method.clone()), RefPtr<const Core::Message>(&request)});
        return {};
    }

private:
    bool m_done = false;
};

// Starts one reading thread per client and runs frames meanwhile. Each check of the condition
// releases the reads held so far before it asks `done`, so answers that take their slots later are
// released in a following turn. The clients must already have sent their requests, because nothing
// is sent here.
template <class Done>
std::vector<std::optional<Response>> HttpdServer::readReleasingHeldBodies(std::vector<std::unique_ptr<Client>>& clients,
                                                                          bool& allRead, Done done)
{
    // Sized before the threads start: each thread writes its own element and the vector never
    // moves, so no lock is needed.
    std::vector<std::optional<Response>> answers(clients.size());
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        // The index is captured by value because the loop goes on changing its own. The references
        // remain valid, since the threads are joined before the function returns.
        readers.emplace_back([&, i] { answers[i] = clients[i]->read(); });
    }
    allRead = tickUntil([&] {
        // The list is emptied before the callbacks run. A callback may let the server start
        // another held read, which is then added to the fresh list and not to the one being walked
        // through.
        for (const auto& entry : std::exchange(HeldHandle::pending(), {})) {
            entry.method->invoke(*entry.message);
        }
        return done();
    });
    // Joined also when the wait gave up, because destroying a thread that is still joinable ends
    // the program.
    for (auto& reader : readers) {
        reader.join();
    }
    // The list is static and outlives the test, so reads left over after the last turn must not
    // reach the next one.
    HeldHandle::pending().clear();
    return answers;
}

TEST_F(HttpdServer, AtMostEightAnswersAreInFlightAndWaitingRequestsGoInArrivalOrder)
{
    Core::Httpd::replaceClock(&testClock); // the held answers never come near the send limit
    // Runs ahead of the built-in modules, so its list is the order in which the server handed the
    // requests out.
    auto recorder = Core::makeRef<RecordingModule>();
    server().addModule(recorder.get(), 5000);
    addFactory("", "held.txt",
               RefPtr<Core::FsCustomHandleFactoryBase>::adopt(new Core::FsCustomHandleFactory<HeldHandle>()));
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        // Each file contains its own name, so a body tells which request it answers.
        addMemoryFile("", name, name);
    }
    const os::SocketAddress address = startServer();
    constexpr int kHeld = 8;
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < kHeld + 3; ++i) {
        // The held answers go to two addresses, each of them taking its share of the slots.
        const std::uint32_t from = i < kHeld ? loopbackHost(2 + static_cast<std::uint32_t>(i % 2)) : loopbackHost(1);
        clients.push_back(std::make_unique<Client>(address, 20000, from));
        // The first eight ask for the held page; after them, 8, 9 and 10 become "/a.txt", "/b.txt"
        // and "/c.txt".
        clients.back()->send(i < kHeld ? "GET /held.txt HTTP/1.1\r\nHost: h\r\n\r\n"
                                       : "GET /" + std::string(1, static_cast<char>('a' + i - kHeld)) +
                                             ".txt HTTP/1.1\r\nHost: h\r\n\r\n");
        // Each head arrives in a frame of its own.
        const std::size_t waiting = i < kHeld ? 0u : static_cast<std::size_t>(i - kHeld + 1);
        // The next client connects only once this request has been counted, which fixes the order
        // of arrival. For i = 9 the server must have min(10, 8) = 8 answers in flight and 9 - 8 +
        // 1 = 2 requests waiting.
        ASSERT_TRUE(tickUntil([&] {
            return server().answersInFlight() == static_cast<std::size_t>(std::min(i + 1, kHeld)) && server().waitingRequestCount() == waiting;
        })) << i;
    }
    // The three waiting requests have not been shown to the modules yet.
    EXPECT_EQ(recorder->paths, std::vector<std::string>(kHeld, "/held.txt"));

    bool allRead = false;
    // Waits until all eleven requests have been handed out and none is in flight. Asking for the
    // second alone could be met for a moment between two answers.
    const std::vector<std::optional<Response>> answers =
        readReleasingHeldBodies(clients, allRead, [&] { return recorder->paths.size() == clients.size() && server().answersInFlight() == 0; });
    EXPECT_TRUE(allRead);
    std::vector<std::string> expected(kHeld, "/held.txt");
    expected.insert(expected.end(), {"/a.txt", "/b.txt", "/c.txt"});
    EXPECT_EQ(recorder->paths, expected);
    for (std::size_t i = 0; i < answers.size(); ++i) {
        ASSERT_TRUE(answers[i]) << i;
        EXPECT_EQ(answers[i]->body, i < kHeld ? "held" : std::string(1, static_cast<char>('a' + i - kHeld)) + ".txt");
    }
}

TEST_F(HttpdServer, AtMost500ConnectionsAreOpenAndTheOthersWaitToBeAccepted)
{
    const os::SocketAddress address = startServer();
    constexpr int kClients = 510;
    std::vector<std::unique_ptr<Client>> clients;
    // The backlog holds 40: the frames take each batch in before the next one connects. The
    // clients come from as many addresses as their share of connections asks.
    constexpr int kBatch = 20;
    for (int i = 0; i < kClients; ++i) {
        // Integer division gives one address to as many clients as its share allows and then moves
        // on. With a share of n, clients 0 to n - 1 come from host 2 and the next n from host 3,
        // so the limit met here is the total and not the one per address.
        const auto from = loopbackHost(2 + static_cast<std::uint32_t>(i / Core::Httpd::kMaxConnectionsPerAddress));
        clients.push_back(std::make_unique<Client>(address, 20000, from));
        // Waits after clients 19, 39 and so on, and once more after the last, which closes a batch
        // of only ten.
        if (i % kBatch == kBatch - 1 || i + 1 == kClients) {
            // The count stops growing at the limit: for the last batch min(510, 500) = 500,
            // although 510 clients have connected.
            const int expected = std::min(i + 1, Core::Httpd::kMaxConnections);
            ASSERT_TRUE(tickUntil([&] { return server().openConnectionCount() == expected; })) << i;
        }
    }
    // Further frames must not accept the ten that are left over.
    for (int i = 0; i < 20; ++i) {
        frame();
    }
    EXPECT_EQ(server().openConnectionCount(), Core::Httpd::kMaxConnections);
    // Twenty places become free but only ten clients wait, so the count settles at 500 - 20 + 10 =
    // 490.
    for (int i = 0; i < 20; ++i) {
        clients[static_cast<std::size_t>(i)]->socket().close();
    }
    // Closed connections leave; the waiting ten come in.
    EXPECT_TRUE(tickUntil([this] { return server().openConnectionCount() == kClients - 20; }));
    // The last client was among those that waited in the backlog. Its answer shows that such a
    // connection works normally once it is accepted.
    const auto answer = whileServing([&] {
        Client& last = *clients.back();
        last.send("GET / HTTP/1.1\r\nHost: h\r\n\r\n");
        return last.read();
    });
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
}

TEST_F(HttpdServer, ManyConcurrentClientsAreAllAnswered)
{
    const std::string file = binaryContent(200 * 1024);
    addMemoryFile("", "file.bin", file);
    addPage("resourcemanager", "testmanager.xml", "<manager />");
    const os::SocketAddress address = startServer();
    constexpr int kClients = 64;
    constexpr int kRequestsEach = 4;
    // The client threads only add to this counter. An answer that is missing or wrong leaves the
    // sum below 64 * 4 = 256.
    std::atomic<int> correct{0};
    whileServing(
        [&] {
            std::vector<std::thread> clients;
            for (int i = 0; i < kClients; ++i) {
                clients.emplace_back([&, i] {
                    // Eight addresses share the 64 clients, which makes 8 connections for each.
                    Client client(address, 20000, loopbackHost(1 + static_cast<std::uint32_t>(i % 8)));
                    for (int r = 0; r < kRequestsEach; ++r) {
                        // Each client goes through all four kinds of request but starts at i % 4,
                        // so a file, a generated page, a listing and an error are asked for side
                        // by side.
                        switch ((i + r) % 4) {
                        case 0: {
                            client.send("GET /file.bin HTTP/1.1\r\nHost: h\r\n\r\n");
                            const auto answer = client.read();
                            // The bool adds 0 or 1, and a missing answer is caught by the first
                            // operand before it is dereferenced.
                            correct += answer && answer->body == file;
                            break;
                        }
                        case 1: {
                            client.send("GET /resourcemanager/testmanager.xml HTTP/1.1\r\nHost: h\r\n\r\n");
                            const auto answer = client.read();
                            correct += answer && answer->body == "<manager />";
                            break;
                        }
                        case 2: {
                            client.send("GET /resourcemanager/ HTTP/1.1\r\nHost: h\r\n\r\n");
                            const auto answer = client.read();
                            correct += answer && answer->body.find("testmanager.xml") != std::string::npos;
                            break;
                        }
                        default: {
                            client.send("GET /none HTTP/1.1\r\nHost: h\r\n\r\n");
                            const auto answer = client.read();
                            correct += answer && answer->status == 404;
                            break;
                        }
                        }
                    }
                });
            }
            // Joined inside the callable, so the server's frames go on until the last client has
            // finished.
            for (auto& client : clients) {
                client.join();
            }
            return 0;
        },
        120000);
    EXPECT_EQ(correct.load(), kClients * kRequestsEach);
}

TEST_F(HttpdServer, AClientThatStopsReadingNeverHoldsUpTheFrameAndIsDroppedAfter15Seconds)
{
    Core::Httpd::replaceClock(&testClock);
    g_now = 1000;
    // 64 MiB is far more than the socket buffers take in, so sending comes to a halt while the
    // client does not read.
    addMemoryFile("", "huge.bin", std::string(64u << 20, 'h'));
    addMemoryFile("", "small.txt", "small");
    const os::SocketAddress address = startServer();

    Client stuck(address);
    stuck.send("GET /huge.bin HTTP/1.1\r\nHost: h\r\n\r\n");
    ASSERT_TRUE(tickUntil([this] { return server().answersInFlight() == 1; }));
    for (int i = 0; i < 300; ++i) {
        frame(); // a waiting send would hang here
    }
    EXPECT_EQ(server().openConnectionCount(), 1);

    // Others are served meanwhile.
    const auto small = get(address, "/small.txt");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->body, "small");
    // The connection used for the small file closes with its client; only the stuck one remains.
    EXPECT_TRUE(tickUntil([this] { return server().openConnectionCount() == 1; }));

    // Brings the clock 14 seconds past the start, just short of the limit of 15, so the connection
    // has to survive these frames.
    g_now += Core::Httpd::kSendTimeoutMs - 1000;
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    EXPECT_EQ(server().openConnectionCount(), 1);
    // Once no bytes have gone out for more than 15 s the connection ends. (A send that still
    // got bytes out in a frame starts the 15 s anew.)
    for (int i = 0; i < 100 && server().openConnectionCount() != 0; ++i) {
        g_now += Core::Httpd::kSendTimeoutMs + 1;
        frame();
    }
    EXPECT_EQ(server().openConnectionCount(), 0);
}

// Slow heads from one address and slow readers from another hold no more than their shares: a
// client from a third address is answered at once, with the clock standing still, so that no
// time-out had to free a place for it.
TEST_F(HttpdServer, AClientIsAnsweredAtOnceWhileOtherAddressesHoldSlowHeadsAndSlowReaders)
{
    Core::Httpd::replaceClock(&testClock);
    g_now = 1000;
    addMemoryFile("", "big.bin", std::string(64u << 20, 'b'));
    addMemoryFile("", "small.txt", "small");
    const os::SocketAddress address = startServer();
    const std::uint32_t headsFrom = loopbackHost(9);
    const std::uint32_t readersFrom = loopbackHost(10);
    constexpr auto kShare = static_cast<std::size_t>(Core::Httpd::kMaxConnectionsPerAddress);

    // 520 connections that each send the start of a head and never its end: past the address's
    // share each is closed as it is accepted. (Which ones are kept is the system's to say: a
    // connection waiting for room in the backlog may be accepted after later ones.)
    constexpr std::size_t kSlowHeads = 520;
    std::vector<std::unique_ptr<Client>> heads;
    const std::size_t refusedSeen = whileServing([&] {
        for (std::size_t i = 0; i < kSlowHeads; ++i) {
            heads.push_back(std::make_unique<Client>(address, 10000, headsFrom));
            // The head lacks the empty line that would end it, so the connection stays in the
            // state of waiting for a head.
            heads.back()->send("GET /small.txt HTTP/1.1\r\nHost: h\r\n");
        }
        std::vector<bool> closed(kSlowHeads, false);
        std::size_t count = 0;
        // Measured with the process clock, since the server's test clock stands still throughout
        // this test.
        const std::uint32_t end = os::processClockMs() + 30000;
        // Ends as soon as the expected number of closes has been seen. With a share of 16, for
        // example, that is 520 - 16 = 504.
        while (count < kSlowHeads - kShare && os::processClockMs() < end) {
            for (std::size_t i = 0; i < kSlowHeads; ++i) {
                if (!closed[i] && heads[i]->connected()) {
                    // A millisecond per connection keeps one that is still open from delaying the
                    // look at the others; it is asked again in the next pass.
                    heads[i]->socket().setReceiveTimeoutMs(1);
                    closed[i] = heads[i]->closedByServer();
                    count += closed[i];
                }
            }
        }
        return count;
    });
    // A pass looks at all connections before the count is tested again, so the count can exceed
    // the goal. Equality therefore also shows that none of the connections within the share was
    // seen closed.
    EXPECT_EQ(refusedSeen, kSlowHeads - kShare);
    EXPECT_EQ(server().openConnectionCount(headsFrom), Core::Httpd::kMaxConnectionsPerAddress);

    // Sixteen clients that ask for a large file and never read take only their share of slots.
    std::vector<std::unique_ptr<Client>> readers;
    for (std::size_t i = 0; i < kShare; ++i) {
        readers.push_back(std::make_unique<Client>(address, 1000, readersFrom));
        // A small receive buffer fills up quickly, so that the server's sends soon find no room.
        readers.back()->socket().setReceiveBufferSize(4096);
        readers.back()->send("GET /big.bin HTTP/1.1\r\nHost: h\r\n\r\n");
    }
    // The address has all its connections accepted, but only its share of answers goes out; the
    // others keep waiting although the server still has free slots.
    ASSERT_TRUE(tickUntil([&] {
        return server().answersInFlight() == Core::Httpd::kMaxAnswersPerAddress &&
               server().waitingRequestCount() == kShare - Core::Httpd::kMaxAnswersPerAddress;
    }));
    EXPECT_EQ(server().openConnectionCount(), 2 * Core::Httpd::kMaxConnectionsPerAddress);

    // This client needs both a place for its connection and a slot for its answer, and the two
    // groups above have used up neither.
    const auto small = get(address, "/small.txt");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->status, 200);
    EXPECT_EQ(small->body, "small");
    // The clock still shows its starting value, so no limit in time can have ended one of the held
    // connections.
    EXPECT_EQ(g_now.load(), 1000);
    // The slow heads are still held, and still no more of them.
    EXPECT_EQ(server().openConnectionCount(headsFrom), Core::Httpd::kMaxConnectionsPerAddress);
}

// The others' requests pass one whose address has its share of answers going out; that one
// goes as soon as one of its address's answers ends.
TEST_F(HttpdServer, ARequestWaitsWhileItsAddressHasItsShareOfAnswersAndOthersPassIt)
{
    Core::Httpd::replaceClock(&testClock);
    auto recorder = Core::makeRef<RecordingModule>();
    server().addModule(recorder.get(), 5000);
    addFactory("", "held.txt",
               RefPtr<Core::FsCustomHandleFactoryBase>::adopt(new Core::FsCustomHandleFactory<HeldHandle>()));
    addMemoryFile("", "a.txt", "a");
    const os::SocketAddress address = startServer();
    const std::uint32_t busy = loopbackHost(2);
    std::vector<std::unique_ptr<Client>> clients;
    // Runs one time more than the share of answers, so exactly one request has to wait.
    for (std::size_t i = 0; i <= Core::Httpd::kMaxAnswersPerAddress; ++i) {
        clients.push_back(std::make_unique<Client>(address, 20000, busy));
        clients.back()->send("GET /held.txt HTTP/1.1\r\nHost: h\r\n\r\n");
        // A request has either been handed to the modules or is waiting, so the sum is the number
        // that has arrived. Waiting for it before the next client connects fixes the order.
        ASSERT_TRUE(tickUntil([&] { return recorder->paths.size() + server().waitingRequestCount() == i + 1; })) << i;
    }
    EXPECT_EQ(server().answersInFlight(), Core::Httpd::kMaxAnswersPerAddress);
    EXPECT_EQ(server().waitingRequestCount(), 1u);

    const auto other = get(address, "/a.txt");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->body, "a");
    // The answer to the other address has not released the waiting request: the slot that became
    // free was not one of its own address's share.
    EXPECT_EQ(server().waitingRequestCount(), 1u);

    bool allRead = false;
    const std::vector<std::optional<Response>> answers =
        readReleasingHeldBodies(clients, allRead, [&] { return server().answersInFlight() == 0 && server().waitingRequestCount() == 0; });
    EXPECT_TRUE(allRead);
    // The request for "/a.txt" came last but is handed out before the last held one, which gets
    // its turn only after an answer to its own address has ended.
    std::vector<std::string> expected(Core::Httpd::kMaxAnswersPerAddress, "/held.txt");
    expected.insert(expected.end(), {"/a.txt", "/held.txt"});
    EXPECT_EQ(recorder->paths, expected);
    for (const auto& answer : answers) {
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->body, "held");
    }
}

TEST_F(HttpdServer, ListensOnTheSettingsAddressAndReportsAPortItCannotBind)
{
    // Asked before the test stores a setting, so these are the values used when none is present.
    const os::SocketAddress defaults = Core::Httpd::configuredAddress();
    EXPECT_EQ(defaults.ipv4, os::kLoopbackIpv4);
    EXPECT_EQ(defaults.port, 80);

    // Port 0 lets the system pick a free port. The listener stays open in this variable, and that
    // keeps the port taken for the failing start below.
    auto taken = os::TcpListener::listen({os::kLoopbackIpv4, 0});
    ASSERT_TRUE(taken);
    const std::uint16_t takenPort = taken->localAddress()->port;
    applicationPage().setInt(key(Core::Httpd::kPortKey), takenPort);
    // Settings hold signed 32-bit numbers, hence the cast of the unsigned address.
    applicationPage().setInt(key(Core::Httpd::kAddressKey), static_cast<std::int32_t>(os::kLoopbackIpv4));
    EXPECT_EQ(Core::Httpd::configuredAddress().port, takenPort);
    EXPECT_FALSE(server().start());
    EXPECT_FALSE(server().isListening());
    EXPECT_NE(server().startError().find("cannot listen on 127.0.0.1:" + std::to_string(takenPort)), std::string::npos)
        << server().startError();
    EXPECT_NE(server().startError().find("in use"), std::string::npos) << server().startError();

    // Port 0 in the settings again means a port of the system's choice, so the real one has to be
    // asked for with localAddress().
    applicationPage().setInt(key(Core::Httpd::kPortKey), 0);
    ASSERT_TRUE(server().start()) << server().startError();
    const auto bound = server().localAddress();
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->ipv4, os::kLoopbackIpv4);
    EXPECT_NE(bound->port, 0);
    // A start that succeeds clears the error text of the failed one before it.
    EXPECT_TRUE(server().startError().empty());
}

TEST_F(HttpdServer, StoppingClosesEveryConnectionAndTheServerCanStartAgain)
{
    addMemoryFile("", "a.txt", "a");
    os::SocketAddress address = startServer();
    Client kept(address);
    kept.send("GET /a.txt HTTP/1.1\r\nHost: h\r\n\r\n");
    ASSERT_TRUE(whileServing([&kept] { return kept.read(); }));
    server().stop();
    // Tested without running a frame: stop() closes the connections itself and does not leave them
    // to the next frame.
    EXPECT_EQ(server().openConnectionCount(), 0);
    EXPECT_FALSE(server().isListening());
    EXPECT_TRUE(kept.closedByServer());
    EXPECT_FALSE(Client(address, 1000).connected());

    // The address is taken anew, because the port may differ after the second start.
    address = startServer();
    const auto again = get(address, "/a.txt");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body, "a");
}

// A stream over a text whose asynchronous reads wait until the test lets them go.
class HeldStream : public Core::FsHandle {
public:
    explicit HeldStream(std::string text) : m_text(std::move(text)) {}
    // True while bytes are left; a stream over an empty text is at its end from the beginning.
    bool isOk() const override { return m_position < m_text.size(); }
    // Copies what is left but at most `count` bytes, and advances. With 10 bytes left and a larger
    // count it returns 10, after which isOk() is false.
    std::int32_t read(void* buffer, std::int32_t count) override
    {
        const std::size_t n = std::min(static_cast<std::size_t>(count), m_text.size() - m_position);
        std::memcpy(buffer, m_text.data() + m_position, n);
        m_position += n;
        return static_cast<std::int32_t>(n);
    }
    // Holds the read back as HeldHandle does, but in the object itself, because here the test
    // creates the stream and keeps a reference to it.
    ConnectionRef readAsync(const ReadMethod& method, const Core::Message& request) override
    {
        m_held.push_back({RefPtr<Core::MethodInterface<const Core::Message&>>::adopt(method.clone()),
                          RefPtr<const Core::Message>(&request)});
        return {};
    }
    std::size_t heldReads() const { return m_held.size(); }
    // Runs the oldest held read; there must be one, since front() of an empty vector is undefined.
    // The entry is removed before the callback runs, because the callback may queue the next read
    // in the same vector.
    void releaseRead()
    {
        auto [method, message] = std::move(m_held.front());
        m_held.erase(m_held.begin());
        method->invoke(*message);
    }

private:
    std::string m_text;
    std::size_t m_position = 0;
    std::vector<std::pair<RefPtr<Core::MethodInterface<const Core::Message&>>, RefPtr<const Core::Message>>> m_held;
};

TEST_F(HttpdServer, ABodysNextWindowIsReadWhileTheCurrentOneGoesOut)
{
    constexpr std::size_t kWindow = Core::FileLoader::kWindowSize;
    // Three full windows and ten bytes more, so the last window is filled only in part.
    const std::string text = binaryContent(3 * kWindow + 10);
    auto stream = RefPtr<HeldStream>::adopt(new HeldStream(text));
    auto request = Core::makeRef<Core::Httpd::Request>();
    // The length is given as -1, as for a body whose size is not known in advance. The loader
    // shares the stream while the test keeps its own reference for releasing reads.
    auto loader = Core::makeRef<Core::FileLoader>(server(), *request, RefPtr<Core::FsHandle>(stream.get()), -1);
    std::string sent;
    // Plays the part of the connection: takes up to `count` bytes from the front window and then
    // from the next, and reports them as sent. The bytes are copied before advance(), which may
    // give the window back to the reader.
    const auto send = [&](std::size_t count) {
        const Core::FileLoader::Progress progress = loader->progress();
        const std::string ready = std::string(progress.front) + std::string(progress.next);
        count = std::min(count, ready.size());
        sent += ready.substr(0, count);
        loader->advance(count);
    };

    // Creating the loader already asks for the first read, and no bytes are there until it is
    // released.
    ASSERT_EQ(stream->heldReads(), 1u);
    EXPECT_TRUE(loader->progress().front.empty());
    // One pass of the reader fills both windows.
    stream->releaseRead();
    EXPECT_EQ(loader->progress().front.size(), kWindow);
    EXPECT_EQ(loader->progress().next.size(), kWindow);
    loader->readAhead();
    // Both windows are full, so there is no room to read ahead into.
    EXPECT_EQ(stream->heldReads(), 0u);
    send(1000);
    EXPECT_EQ(stream->heldReads(), 0u); // the first window still holds unsent bytes

    // Once the first window is out, it is read again while the second one goes.
    send(kWindow - 1000);
    EXPECT_EQ(stream->heldReads(), 1u);
    // The former second window has become the front one. It is complete, so sending can go on
    // while the read of the other is still held.
    EXPECT_EQ(loader->progress().front.size(), kWindow);
    EXPECT_TRUE(loader->progress().next.empty());
    // Alternates reading and sending until the loader says the body is complete. Steps of 300000
    // bytes do not follow the windows' borders, so a step may take bytes from both.
    while (!loader->isComplete()) {
        if (stream->heldReads() > 0) {
            stream->releaseRead();
        }
        send(300000);
        loader->readAhead();
    }
    EXPECT_TRUE(sent == text) << "the body differs from the stream";
}

TEST_F(HttpdServer, ADiskFileOfAtMostOneWindowIsReadAtOnce)
{
    folder.write("small.bin", binaryContent(Core::FileLoader::kWindowSize));
    folder.write("large.bin", binaryContent(Core::FileLoader::kWindowSize + 1));
    mountFolder();
    auto request = Core::makeRef<Core::Httpd::Request>();
    const FsNode* small = top()->findChild("small.bin");
    ASSERT_NE(small, nullptr);
    auto loader = Core::makeRef<Core::FileLoader>(server(), *request, small->open(),
                                                  static_cast<std::int64_t>(*small->getAttribute("size")));
    // Filled although no frame has run since the loader was made: a file that fits one window is
    // read while the loader is created.
    EXPECT_EQ(loader->progress().front, folder.read("small.bin"));
    EXPECT_TRUE(loader->progress().next.empty());
    loader->advance(Core::FileLoader::kWindowSize);
    EXPECT_TRUE(loader->isComplete());

    // A larger one is read on the worker, a window at a time.
    const FsNode* large = top()->findChild("large.bin");
    auto worker = Core::makeRef<Core::FileLoader>(server(), *request, large->open(),
                                                  static_cast<std::int64_t>(*large->getAttribute("size")));
    std::string sent;
    // Frames are needed here because the bytes come from the worker. The views are appended before
    // advance(), after which their window may be read into again.
    ASSERT_TRUE(tickUntil([&] {
        const Core::FileLoader::Progress progress = worker->progress();
        sent.append(progress.front).append(progress.next);
        worker->advance(progress.front.size() + progress.next.size());
        return worker->isComplete();
    }));
    EXPECT_TRUE(sent == folder.read("large.bin"));
}

TEST_F(HttpdServer, ASmallAnswerLeavesWholeInTheFrameThatTakesItsRequest)
{
    folder.write("small.txt", std::string(1000, 's'));
    mountFolder();
    addMemoryFile("", "memory.txt", std::string(1000, 'm'));
    auto recorder = Core::makeRef<RecordingModule>();
    server().addModule(recorder.get(), 5000);
    const os::SocketAddress address = startServer();

    // A kept-open client that asks again only once it has read the whole answer.
    Client client(address);
    for (int round = 0; round < 4; ++round) {
        for (const char* path : {"/small.txt", "/memory.txt", "/"}) {
            const std::size_t before = recorder->paths.size();
            client.send(std::string("GET ") + path + " HTTP/1.1\r\nHost: h\r\n\r\n");
            // The recorder runs in the frame that takes the request, so the wait ends with that
            // very frame and what the client reads next must have been sent in it.
            ASSERT_TRUE(tickUntil([&] { return recorder->paths.size() == before + 1; })) << path;
            // No further frame, and no waiting: the head and the whole body have arrived, none
            // of it held back for the client's acknowledgement of an earlier part (loopback
            // hands sent bytes over within the send).
            client.socket().setReceiveTimeoutMs(5);
            // Called directly and not through whileServing: no frame runs during this read, so a
            // rest left for a later frame would never come.
            const auto answer = client.read();
            ASSERT_TRUE(answer) << path << " in round " << round;
            EXPECT_EQ(answer->status, 200);
            EXPECT_EQ(answer->body.size(), answer->header("content-length") == "1000" ? 1000u : answer->body.size());
        }
    }
    EXPECT_EQ(server().answersInFlight(), 0u);
}

// Everything the connection brings until `size` bytes have arrived or it ends.
std::string receiveBytes(os::TcpSocket& socket, std::size_t size)
{
    // Grows by whole receives, so it can end up longer than `size` by less than one buffer.
    // Callers that compare the length then notice surplus bytes.
    std::string bytes;
    std::vector<std::uint8_t> buffer(1 << 16);
    while (bytes.size() < size) {
        const auto received = socket.receive(buffer);
        // A closed connection, a time-out and an error all end the loop, and the bytes received
        // until then are returned.
        if (received.status != os::TcpSocket::Received::Status::Data) {
            break;
        }
        bytes.append(reinterpret_cast<const char*>(buffer.data()), received.size);
    }
    return bytes;
}

std::string fileAnswerHead(int version, std::size_t length)
{
    // The lines and their order are compared byte for byte with the server's answer. The
    // "Connection" line appears only for HTTP/1.1, where the answer leaves the connection open.
    return "HTTP/1." + std::to_string(version) +
           " 200 Success\r\nServer: TSL 1.0\r\nCache-Control: no-cache\r\nPragma: no-cache\r\nContent-Length: " +
           std::to_string(length) + "\r\n" + (version == 1 ? "Connection: Keep-Alive\r\n" : "") +
           "Content-Type: text/html\r\n\r\n";
}

// Disk files larger than a window go from the file to the connection; on the wire they look
// like every other answer, and a request sent behind one is answered after it (HTTP/1.1; an
// HTTP/1.0 answer ends its connection).
TEST_F(HttpdServer, LargeDiskFilesGoStraightFromTheFileWithTheBytesOfAnyOtherAnswer)
{
    constexpr std::size_t kWindow = Core::FileLoader::kWindowSize;
    struct Case {
        std::size_t size;
        int version;
    };
    // A file of exactly one window is at the border of being read at once; one byte more is the
    // smallest that is larger than a window. The last two go over HTTP/1.0, where the connection
    // ends after the file.
    const std::vector<Case> cases = {{kWindow, 1}, {kWindow + 1, 1}, {3 * kWindow + 7, 1}, {kWindow + 1, 0},
                                     {2 * kWindow, 0}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        folder.write("file" + std::to_string(i) + ".bin", binaryContent(cases[i].size));
    }
    folder.write("after.txt", "after");
    mountFolder();
    const os::SocketAddress address = startServer();

    std::vector<std::string> expected;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const int version = cases[i].version;
        // Over HTTP/1.1 the second answer follows directly behind the file's last byte. Over
        // HTTP/1.0 the request behind the file gets no answer, so nothing follows.
        expected.push_back(fileAnswerHead(version, cases[i].size) + folder.read("file" + std::to_string(i) + ".bin") +
                           (version == 1 ? fileAnswerHead(version, 5) + "after" : std::string()));
    }
    const auto received = whileServing([&] {
        std::vector<std::string> answers;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            std::optional<os::TcpSocket> socket = os::TcpSocket::connect(address);
            // Leaving the loop early makes the list shorter than the cases, which stops the test
            // at the comparison of sizes below.
            if (!socket || !socket->setReceiveTimeoutMs(20000)) {
                break;
            }
            const std::string version = std::to_string(cases[i].version);
            // Both requests are sent together, so the second one is already there while the file
            // goes out.
            const std::string requests = "GET /file" + std::to_string(i) + ".bin HTTP/1." + version +
                                         "\r\nHost: h\r\n\r\nGET /after.txt HTTP/1." + version + "\r\nHost: h\r\n\r\n";
            socket->sendAll({reinterpret_cast<const std::uint8_t*>(requests.data()), requests.size()});
            // One byte more than expected: the end of the connection is waited for.
            answers.push_back(receiveBytes(*socket, expected[i].size() + (cases[i].version == 0 ? 1 : 0)));
        }
        return answers;
    });
    ASSERT_EQ(received.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::to_string(cases[i].size) + " bytes over HTTP/1." + std::to_string(cases[i].version));
        EXPECT_EQ(received[i].size(), expected[i].size());
        EXPECT_TRUE(received[i] == expected[i]) << "the answers' bytes differ";
    }
    EXPECT_EQ(server().answersInFlight(), 0u);
}

// The length announced can no longer be met: the client gets the bytes sent so far, then the
// end of the connection, instead of a connection that waits for ever.
TEST_F(HttpdServer, AFileThatShrinksWhileItGoesOutEndsItsConnection)
{
    // 32 MiB is more than the socket buffers hold, so a large part of the file is still unsent
    // when it shrinks.
    constexpr std::size_t kSize = 32u << 20;
    folder.write("big.bin", std::string(kSize, 'b'));
    mountFolder();
    const os::SocketAddress address = startServer();
    const std::filesystem::path path = folder.path() / "big.bin";
    struct Outcome {
        std::size_t bodyBytes = 0;
        bool closed = false;
    };
    const auto outcome = whileServing([address, path] {
        Outcome result;
        std::optional<os::TcpSocket> socket = os::TcpSocket::connect(address);
        if (!socket || !socket->setReceiveTimeoutMs(20000)) {
            return result;
        }
        const std::string request = "GET /big.bin HTTP/1.1\r\nHost: h\r\n\r\n";
        socket->sendAll({reinterpret_cast<const std::uint8_t*>(request.data()), request.size()});
        std::string head;
        std::uint8_t byte = 0;
        // Reads the head one byte at a time up to its empty line. A larger read could take in the
        // start of the body, which would then be missing from the count below.
        while (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0) {
            if (socket->receive({&byte, 1}).status != os::TcpSocket::Received::Status::Data) {
                return result;
            }
            head.push_back(static_cast<char>(byte));
        }
        // Done after the head has arrived, so the full length is already announced when the file
        // loses all but its first 1000 bytes.
        std::filesystem::resize_file(path, 1000);
        std::vector<std::uint8_t> buffer(1 << 16);
        for (;;) {
            const auto received = socket->receive(buffer);
            if (received.status != os::TcpSocket::Received::Status::Data) {
                // Tells a proper end of the connection from a time-out, which would mean that the
                // client was left waiting.
                result.closed = received.status == os::TcpSocket::Received::Status::Closed;
                return result;
            }
            result.bodyBytes += received.size;
        }
    });
    EXPECT_TRUE(outcome.closed);
    EXPECT_LT(outcome.bodyBytes, kSize);
    EXPECT_TRUE(tickUntil([this] { return server().openConnectionCount() == 0; }));
}

// A loop that waits between frames wakes for a connection, for a head, and for a body read on
// the worker; it does not wake while nothing is ready. With few idle connections the wait
// watches them itself, with many it watches the server's event set.
TEST_F(HttpdServer, AServerThatWaitsBetweenFramesWakesForEachStepOfAnAnswer)
{
    // Never reached by a wake-up that comes: a wait that ends with nothing ready missed one.
    constexpr std::int32_t kGuardMs = 60000;
    addFactory("web", "town.html",
               RefPtr<Core::FsCustomHandleFactoryBase>::adopt(new Core::FsCustomHandleFactory<QueryPage>()));
    const os::SocketAddress address = startServer();
    Core::CoreInternals& internals = *Core::CoreInternals::instance();
    os::Poller poller;
    // Collects the waits anew at each call, since they change with the server's state. With a
    // limit of 0 the wait only looks, and it returns 0 if nothing is ready.
    const auto readyNow = [&] {
        poller.clear();
        internals.collectWaits(poller);
        poller.limitWaitMs(0);
        return poller.wait();
    };
    // The same with a long limit. The wait returns as soon as something is ready, so a result of 0
    // means that a wake-up was missed.
    const auto waitForWork = [&] {
        poller.clear();
        internals.collectWaits(poller);
        poller.limitWaitMs(kGuardMs);
        return poller.wait();
    };
    // Runs the same steps twice, with no other connection and with one more than the server
    // watches itself, so both ways of waiting are covered.
    for (const std::size_t others : {std::size_t{0}, Core::Httpd::kDirectWaitMax + 1}) {
        SCOPED_TRACE(std::to_string(others) + " other idle connections");
        std::vector<std::unique_ptr<Client>> idle;
        for (std::size_t i = 0; i < others; ++i) {
            // Idle connections of another address, as many as the server watches itself and one more.
            idle.push_back(std::make_unique<Client>(address, 20000, loopbackHost(2 + static_cast<std::uint32_t>(i % 2))));
        }
        ASSERT_TRUE(tickUntil([&] { return server().openConnectionCount() == static_cast<std::int32_t>(others); }));
        // A further frame takes what may still be outstanding from the accepts, so that the look
        // below finds nothing ready.
        frame();
        EXPECT_EQ(readyNow(), 0);

        Client client(address);
        ASSERT_TRUE(client.connected());
        ASSERT_GT(waitForWork(), 0) << "the connection";
        frame();
        EXPECT_EQ(server().openConnectionCount(), static_cast<std::int32_t>(others + 1));
        // The connection is accepted but has sent nothing, so it must not wake the loop.
        EXPECT_EQ(readyNow(), 0);

        client.send("GET /web/town.html?town=Riga HTTP/1.1\r\nHost: h\r\n\r\n");
        ASSERT_GT(waitForWork(), 0) << "the head";
        frame();
        // The page is made on the worker; the wait ends once it has bytes to send.
        int frames = 0;
        // A frame is run only after a wait that found something. The count of 100 ends the loop if
        // wake-ups keep coming without the answer getting done.
        while (server().answersInFlight() != 0 && frames++ < 100) {
            ASSERT_GT(waitForWork(), 0) << "the body read on the worker";
            frame();
        }
        EXPECT_EQ(server().answersInFlight(), 0u);
        // Can be read without further frames, because no answer is in flight any more and the
        // bytes have left the server.
        const auto answer = client.read();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->body, "worker:Riga:server");
        frame(); // takes a wake-up back that came after the body went out with its head
        EXPECT_EQ(readyNow(), 0);

        // All connections of this round go, so the next one starts from a count of 0.
        idle.clear();
        client.socket().close();
        ASSERT_TRUE(tickUntil([this] { return server().openConnectionCount() == 0; }));
    }
}

TEST_F(HttpdServer, SlowReadersLoseTheirSlotsAndNoRequestWaitsPastTheSendLimit)
{
    Core::Httpd::replaceClock(&testClock);
    g_now = 1000;
    addMemoryFile("", "big.bin", std::string(64u << 20, 'b'));
    addMemoryFile("", "small.txt", "small");
    const os::SocketAddress address = startServer();

    // Eight clients from two addresses that read 256 bytes every 2 s take every slot.
    std::vector<std::unique_ptr<Client>> slow;
    for (std::size_t i = 0; i < Core::Httpd::kMaxResponsesInFlight; ++i) {
        slow.push_back(std::make_unique<Client>(address, 1000, loopbackHost(2 + static_cast<std::uint32_t>(i % 2))));
        slow.back()->socket().setReceiveBufferSize(4096);
        slow.back()->send("GET /big.bin HTTP/1.1\r\nHost: h\r\n\r\n");
    }
    ASSERT_TRUE(tickUntil([this] { return server().answersInFlight() == Core::Httpd::kMaxResponsesInFlight; }));
    Client waiting(address);
    waiting.send("GET /small.txt HTTP/1.1\r\nHost: h\r\n\r\n");
    ASSERT_TRUE(tickUntil([this] { return server().waitingRequestCount() == 1; }));
    // The bounds below are measured from the moment the request was seen waiting, not from the
    // clock's start.
    const std::int32_t queued = g_now;

    // One step lets each open slow client take up to 256 bytes, moves the clock by 2 seconds and
    // runs a frame, which makes a rate of at most 128 bytes a second.
    const auto step = [&] {
        for (auto& client : slow) {
            std::uint8_t bytes[256];
            if (client->socket().isOpen()) {
                client->socket().receive(bytes);
            }
        }
        g_now += 2000;
        frame();
    };
    // The second condition ends the loop after twice the limit, so a request that never gets its
    // turn fails the test and does not hang it.
    while (server().waitingRequestCount() != 0 && g_now - queued <= 2 * Core::Httpd::kSendTimeoutMs) {
        step();
    }
    EXPECT_EQ(server().waitingRequestCount(), 0u);
    // The clock moves in steps of 2000, so the limit can be noticed up to one step late.
    EXPECT_LE(g_now - queued, Core::Httpd::kSendTimeoutMs + 2000);
    const auto small = whileServing([&waiting] { return waiting.read(); });
    ASSERT_TRUE(small);
    EXPECT_EQ(small->body, "small");

    // Below the minimum rate, every slow answer ends within two rate periods.
    while (server().answersInFlight() != 0 && g_now - queued <= 4 * Core::Httpd::kRatePeriodMs) {
        step();
    }
    EXPECT_EQ(server().answersInFlight(), 0u);
    EXPECT_LE(g_now - queued, 3 * Core::Httpd::kRatePeriodMs);
    EXPECT_EQ(server().openConnectionCount(), 1); // the waiting client's kept connection
}

TEST_F(HttpdServer, FilesOf4GiBAndMoreKeepTheirSizeInTheListingAndTheLength)
{
    // The size is 4,294,968,296 bytes. Cut down to 32 bits it would be 1000, a plausible value,
    // which is why the full number is compared in each place.
    constexpr std::uint64_t kSize = (std::uint64_t{1} << 32) + 1000;
    const std::string tail = binaryContent(1000);
    {
        std::ofstream out(folder.path() / "huge.bin", std::ios::binary);
        // Seeks past the end of the empty file and writes only the last 1000 bytes; the gap before
        // them reads as zeros. The block around the stream closes it, so the size is final before
        // it is checked.
        out.seekp(static_cast<std::streamoff>(kSize - tail.size()));
        out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    }
    ASSERT_EQ(std::filesystem::file_size(folder.path() / "huge.bin"), kSize);
    mountFolder();
    const FsNode* node = top()->findChild("huge.bin");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getAttribute("size"), kSize);
    const RefPtr<Core::FsHandle> handle = node->open();
    // The position is exactly 2 to the power of 32. Cut down to 32 bits it would be 0, and the
    // read below would return zeros and not the tail.
    ASSERT_EQ(handle->seek64(static_cast<std::int64_t>(kSize - tail.size()), Core::FsHandle::SeekStart),
              Core::FsHandle::Success);
    std::string read(tail.size(), '\0');
    EXPECT_EQ(handle->read(read.data(), static_cast<std::int32_t>(read.size())), 1000);
    EXPECT_EQ(read, tail);
    // The read ended exactly at the last byte, and that is enough for the handle to report its
    // end.
    EXPECT_FALSE(handle->isOk());

    const os::SocketAddress address = startServer();
    const auto listing = get(address, "/");
    ASSERT_TRUE(listing);
    EXPECT_NE(listing->body.find("<a href='huge.bin'>huge.bin</a><td align=right>4294968296b"), std::string::npos)
        << listing->body;
    const auto head = whileServing([address] {
        Client client(address);
        client.send("GET /huge.bin HTTP/1.1\r\nHost: h\r\n\r\n");
        std::optional<std::string> length;
        // Only the head is read; the client then leaves and the body of more than 4 GiB is not
        // waited for.
        if (client.readHead()) {
            const std::string& text = client.pending();
            const std::size_t at = text.find("Content-Length: ");
            if (at != std::string::npos) {
                // 16 is the length of "Content-Length: ", so the text between it and the line's
                // end is kept. If the line is missing the optional stays empty and the test stops
                // at its check.
                length = text.substr(at + 16, text.find("\r\n", at) - at - 16);
            }
        }
        return length;
    });
    ASSERT_TRUE(head);
    EXPECT_EQ(*head, "4294968296");
}

TEST_F(HttpdServer, OnlyFilesWhoseRealLocationIsInsideTheWorkingFolderAreServed)
{
    VfsTest::TempFolder outside;
    outside.write("secret.txt", "secret");
    outside.write("dir/other.txt", "other");
    folder.write("data/inside.txt", "inside");
    folder.write("data/sub/deep.txt", "deep");
    // The first two links lead out of the working folder, to a file and to a folder; the two after
    // them stay within it.
    std::filesystem::create_symlink(outside.path() / "secret.txt", folder.path() / "data/secret.txt");
    std::filesystem::create_symlink(outside.path() / "dir", folder.path() / "data/linked");
    std::filesystem::create_symlink(folder.path() / "data/inside.txt", folder.path() / "data/alias.txt");
    // The target is relative and is resolved from the folder the link lies in, so it means
    // "data/sub".
    std::filesystem::create_symlink("sub", folder.path() / "data/near");
    mountFolder();
    // A disk folder outside the working folder mounted into the tree.
    const auto mounted = mountOutside(outside, "mounted");
    const os::SocketAddress address = startServer();
    struct Case {
        const char* path;
        int status;
        const char* body;
    };
    // There are two kinds of refusal. A file that is in the tree but whose real place lies outside
    // gives 403; one behind a link that was never mounted is not in the tree and gives 404.
    const Case cases[] = {
        {"/data/inside.txt", 200, "inside"},
        {"/data/alias.txt", 200, "inside"},  // a link within the folder
        {"/data/near/deep.txt", 200, "deep"}, // through a linked folder within it
        {"/mounted/secret.txt", 403, ""},
        {"/mounted/dir/other.txt", 403, ""},
        // Links that lead out of the folder are not mounted at all.
        {"/data/secret.txt", 404, ""},
        {"/data/linked/other.txt", 404, ""},
    };
    for (const Case& c : cases) {
        const auto response = get(address, c.path);
        ASSERT_TRUE(response) << c.path;
        EXPECT_EQ(response->status, c.status) << c.path;
        EXPECT_EQ(response->body, c.body) << c.path;
    }
}

TEST_F(HttpdServer, OnlyFoldersWhoseRealLocationIsInsideTheWorkingFolderAreListed)
{
    VfsTest::TempFolder outside;
    outside.write("secret-name.txt", "secret");
    outside.write("deep/hidden-name.txt", "hidden");
    folder.write("data/inside.txt", "inside");
    folder.write("data/sub/deep.txt", "deep");
    std::filesystem::create_symlink(outside.path(), folder.path() / "data/outlink");
    std::filesystem::create_symlink("sub", folder.path() / "data/near");
    mountFolder();
    const auto mounted = mountOutside(outside, "mounted");
    ensureDirectory("virtual");
    const os::SocketAddress address = startServer();
    struct Case {
        const char* path;
        int status;
        const char* shown; // a name the listing shows
    };
    // An empty `shown` is found in whatever body comes back, so for those rows the status and the
    // search for hidden names below are what counts.
    const Case cases[] = {
        {"/", 200, "data/"},
        {"/data/", 200, "inside.txt"},
        {"/data/near/", 200, "deep.txt"}, // a link within the folder
        {"/virtual/", 200, ""},           // no disk folder behind it
        {"/data/outlink/", 404, ""},      // a link out of the folder is not mounted
        {"/mounted/", 403, ""},
        {"/mounted/deep/", 403, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto response = get(address, c.path);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, c.status);
        EXPECT_NE(response->body.find(c.shown), std::string::npos);
        // An answer that refuses a folder must not carry the names in it either, neither of its
        // files nor of its subfolder.
        for (const char* name : {"secret-name", "hidden-name", "deep/"}) {
            if (c.status != 200) {
                EXPECT_EQ(response->body.find(name), std::string::npos) << name;
            }
        }
    }
}

TEST_F(HttpdServer, ListingLinksFetchEveryNameAndEscapedSlashesDotStepsAndNulsAreRefused)
{
    // These names hold characters that mean something in a URL or in HTML: a space, "?", "#", "%",
    // "+", "&" and both quotes. Unescaped, "what?.txt" for instance would be cut off at the start
    // of a query.
    const std::vector<std::string> names = {"a b.txt", "what?.txt", "hash#1.txt", "100%.txt", "plus+&amp.txt",
                                            "quote'\".txt"};
    for (const std::string& name : names) {
        folder.write("odd/" + name, "content of " + name);
    }
    folder.write("odd/sub dir/x.txt", "x");
    mountFolder();
    const os::SocketAddress address = startServer();
    const auto listing = get(address, "/odd");
    ASSERT_TRUE(listing);

    // Follow each link as a browser does, relative to the folder.
    std::vector<std::string> links;
    // Finds each link and moves 9 characters on, the length of "<a href='". The link then runs to
    // the next single quote, which works because a quote within a name is escaped.
    for (std::size_t at = 0; (at = listing->body.find("<a href='", at)) != std::string::npos;) {
        at += 9;
        links.push_back(listing->body.substr(at, listing->body.find('\'', at) - at));
    }
    // One link for each file and one more for the subfolder, which comes first because directories
    // precede files.
    ASSERT_EQ(links.size(), names.size() + 1) << listing->body;
    EXPECT_EQ(links[0], "sub%20dir/");
    const auto subListing = get(address, "/odd/" + links[0]);
    ASSERT_TRUE(subListing);
    EXPECT_NE(subListing->body.find("<h2>Directory /odd/sub dir</h2>"), std::string::npos);
    std::vector<std::string> bodies;
    // Starts at 1, because the first link is the folder that has just been fetched.
    for (std::size_t i = 1; i < links.size(); ++i) {
        const auto file = get(address, "/odd/" + links[i]);
        ASSERT_TRUE(file) << links[i];
        EXPECT_EQ(file->status, 200) << links[i];
        bodies.push_back(file->body);
    }
    std::vector<std::string> expected;
    for (const std::string& name : names) {
        expected.push_back("content of " + name);
    }
    // Both lists are sorted before comparing: this test is about whether each link leads to its
    // file, not about the listing's order.
    std::sort(expected.begin(), expected.end());
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, expected);

    // An escaped slash, dot steps both escaped and plain, a NUL and an escape cut short. The dot
    // steps would lead back to an existing file, but the path is refused as it is written and not
    // resolved first.
    for (const char* path : {"/odd%2Fa%20b.txt", "/odd/%2e%2e/odd/a%20b.txt", "/odd/../odd/a%20b.txt",
                             "/odd/a%20b.txt%00", "/odd/a%2"}) {
        const auto refused = get(address, path);
        ASSERT_TRUE(refused) << path;
        EXPECT_EQ(refused->statusLine, "HTTP/1.1 400 Bad Request") << path;
        EXPECT_EQ(refused->body, "") << path;
    }
}

// The sink is a plain function and cannot carry state, so its list is global. The lock covers
// reports that come while the test's other threads are running.
std::mutex g_reportsLock;
std::vector<std::string> g_reports;
void recordReport(std::uint32_t code, int level, const char* text, int length)
{
    // Keeps only the server's own reports of one level, so messages from other parts do not
    // disturb the exact count below. The text comes with its length, so the string is built from
    // both.
    if (code == Core::Httpd::kReportCode && level == Core::ReportLevelReport) {
        std::lock_guard lock(g_reportsLock);
        g_reports.emplace_back(text, static_cast<std::size_t>(length));
    }
}

TEST_F(HttpdServer, ConnectionsRequestsAndClosesAreReportedWithThePortAsStored)
{
    addMemoryFile("", "r.txt", "r");
    const os::SocketAddress address = startServer();
    // Installed after the start, so the list begins with the first connection.
    const Core::ReportSink previous = Core::replaceReportSink(&recordReport);
    std::uint16_t port = 0;
    whileServing([&] {
        Client client(address);
        // The client's own port is the one the server sees as the other end, and with it the
        // expected texts are built.
        port = client.socket().localAddress()->port;
        client.send("GET /r.txt HTTP/1.1\r\nHost: h\r\n\r\n");
        return client.read();
    });
    // The close is reported in the frame that notices it, so that frame has to run before the
    // previous sink is put back.
    EXPECT_TRUE(tickUntil([this] { return server().openConnectionCount() == 0; }));
    Core::replaceReportSink(previous);

    // The reports show the port with its two bytes swapped, as it is stored in network order on a
    // little-endian machine. Port 50000 is 0xC350 and appears as 0x50C3, which is 20675.
    const std::string stored = std::to_string(((port & 0xFF) << 8) | (port >> 8));
    std::lock_guard lock(g_reportsLock);
    ASSERT_EQ(g_reports.size(), 3u);
    const std::string expected[] = {
        "Report from 'Core::Httpd::updateListener' : (" + stored + ") new connection (1 open connections)\n",
        "Report from 'Core::Httpd::addRequested' : (" + stored + ") new request /r.txt\n",
        "Report from 'Core::Httpd::destroyRequest' : (" + stored + ") close connection (0 open connections)\n",
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string& report = g_reports[i];
        // Compares only the end of each report, as other text may stand before it. The size is
        // tested first: otherwise the subtraction would wrap round and compare() would throw for a
        // position past the end.
        EXPECT_TRUE(report.size() >= expected[i].size() &&
                    report.compare(report.size() - expected[i].size(), std::string::npos, expected[i]) == 0)
            << report;
    }
}

} // namespace
