/*
 * Renders pages of a running Httpd in headless chromium and checks the document the browser built
 * from them, so escaping and links are judged after real HTML and XML parsing. render() runs one
 * chromium process per address on a second thread while the test's thread runs the frames that
 * serve it, then reads the printed document back from a file. The test first makes sure chromium
 * can start, fills the working folder, loads one resource and then starts the server. That server
 * answers for a directory listing, a plain file and a resource manager's status page.
 */
#include "HttpdFixture.h"

#include "core/Vfs/GenericManager.h"
#include "core/Vfs/ResourceBase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace HttpdTest;

// Debian's chromium without a window, pointed at loopback only: a fresh profile, no
// background traffic of its own, and every host name it would look up mapped to 127.0.0.1.
class HttpdBrowser : public HttpdFixture {
protected:
    struct Rendered {
        int exitCode = -1;
        std::string dom;
    };

    // The document chromium built for the address, printed by "--dump-dom"; the server is served
    // by frames of this thread meanwhile.
    Rendered render(const std::string& url)
    {
        // Holds the browser profile, the printed document and the error output, so it has to live
        // until the document has been read back.
        VfsTest::TempFolder profile;
        const std::string output = profile.string() + "/dom.html";
        const std::string command =
            "timeout 90 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
            "--disable-background-networking --disable-component-update --disable-sync "
            "--host-resolver-rules='MAP * 127.0.0.1' --user-data-dir='" +
            profile.string() + "/profile' --dump-dom '" + url + "' > '" + output + "' 2> '" + profile.string() +
            "/errors.txt'";
        // The 120 s limit lies above the 90 s that timeout grants, so a hung chromium is ended
        // before the frame loop gives up. The value is std::system's raw status: on Linux, exit
        // code 124 from timeout arrives as 31744, so compare it with 0 and nothing else.
        const int status = whileServing([command] { return std::system(command.c_str()); }, 120000);
        std::ifstream in(output);
        return {status, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
    }
};

TEST_F(HttpdBrowser, ChromiumShowsAListingAndAStatusPage)
{
    if (std::system("chromium --version > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "chromium is not installed (scripts/setup installs it)";
    }
    const Rendered blank = render("about:blank");
    if (blank.exitCode != 0 || blank.dom.find("<body>") == std::string::npos) {
        GTEST_SKIP() << "chromium cannot start here (exit status " << blank.exitCode << ")";
    }

    folder.write("sub/inner.txt", "inner");
    folder.write("<b>bold.txt", "b");
    folder.write("tom&jerry.txt", "tj");
    startTree();
    // The tree has to be in place before the manager, which publishes its status page there.
    auto manager = Core::makeRef<Core::GenericManager>();
    const std::uint32_t id = Core::hashString(0, "/sub/inner.txt");
    const Core::RefPtr<Core::ResourceBase> resource = manager->getResource(id);
    ASSERT_TRUE(manager->load(id));
    ASSERT_TRUE(tickUntil([&] {
        const auto status = manager->statusXml();
        return std::string_view(status->data(), status->size()).find("loaded") != std::string_view::npos;
    }));
    const os::SocketAddress address = startServer();
    const std::string base = "http://127.0.0.1:" + std::to_string(address.port);

    const Rendered listing = render(base + "/");
    EXPECT_EQ(listing.exitCode, 0);
    EXPECT_NE(listing.dom.find("<h2>Directory </h2>"), std::string::npos) << listing.dom;
    EXPECT_NE(listing.dom.find("<a href=\"resourcemanager/\">resourcemanager/</a>"), std::string::npos) << listing.dom;
    EXPECT_NE(listing.dom.find("<a href=\"sub/\">sub/</a>"), std::string::npos) << listing.dom;
    EXPECT_NE(listing.dom.find("<a href=\"tom%26jerry.txt\">tom&amp;jerry.txt</a>"), std::string::npos)
        << listing.dom;
    // The name shows as text; nothing of it became markup.
    EXPECT_NE(listing.dom.find("&lt;b&gt;bold.txt</a>"), std::string::npos) << listing.dom;
    // The closing bracket keeps this from matching the page's own body tag.
    EXPECT_EQ(listing.dom.find("<b>"), std::string::npos) << listing.dom;
    EXPECT_EQ(listing.dom.find(folder.string()), std::string::npos);

    // A name goes nowhere but loopback: it reaches this server, never the machine's resolver.
    const Rendered named = render("http://update.merchant.test:" + std::to_string(address.port) + "/sub/inner.txt");
    EXPECT_EQ(named.exitCode, 0);
    EXPECT_NE(named.dom.find("<body>inner</body>"), std::string::npos) << named.dom;

    const Rendered status = render(base + "/resourcemanager/genericmanager.xml");
    EXPECT_EQ(status.exitCode, 0);
    // Usage and size are both 5, the length of "inner", as this is the one resource the manager
    // holds.
    EXPECT_NE(status.dom.find("<manager xmlns=\"\" budget=\"0\" usage=\"5\"><resources><resource id=\"" +
                              std::to_string(id) + "\" size=\"5\" state=\"loaded\" path=\"/sub/inner.txt\"/>"
                              "</resources></manager>"),
              std::string::npos)
        << status.dom;
    EXPECT_EQ(status.dom.find("error"), std::string::npos) << status.dom;
}

} // namespace
