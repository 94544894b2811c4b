// A saved route loaded onto a vehicle is the user's file read twice: the list reader takes it,
// and the check before the load reads it again against the town list. Neither may end the
// process or leak; the check answers alike each time, and a route it lets through has at most
// the stops a route may have.
#include "client/ClientDataDouble.h"
#include "client/Ui/UiProxyAutoTrade.h"
#include "client/Ui/UiProxySet.h"
#include "core/Report.h"
#include "database/Towns/Town.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

class RouteClient : public ClientTest::ClientDataDouble {
public:
    Client::UiProxySet* getUiProxies() override { return &proxies; }
    Client::UiProxySet proxies;
};

// The refusals are reported; the run keeps quiet about them.
void quiet(std::uint32_t, int, const char*, int) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Core::ReportSink previous = Core::replaceReportSink(&quiet);
    {
        RouteClient client;
        std::vector<Core::RefPtr<Database::Town>> towns;
        for (std::uint8_t index = 0; index < 8; ++index) {
            auto town = Core::makeRef<Database::Town>();
            town->index = index;
            client.proxies.townList().addTown(town.get());
            towns.push_back(town);
        }
        Client::UiProxyAutoTrade& proxy = client.proxies.autoTrade();
        proxy.connect(&client);
        proxy.loadRouteFile(data, size);
        for (const auto& saved : proxy.savedRoutes()) {
            const bool loadable = proxy.isLoadable(saved);
            if (proxy.isLoadable(saved) != loadable) {
                __builtin_trap();
            }
            if (loadable && (saved.stopCount < 0 ||
                             static_cast<std::size_t>(saved.stopCount) > Client::UiProxyAutoTrade::kMaxLoadedStops)) {
                __builtin_trap();
            }
        }
        // Nothing goes out without a vehicle, whatever the file.
        proxy.selectRouteToLoad(0);
        proxy.loadSelectedRoute();
        proxy.reset();
        client.proxies.townList().reset();
    }
    Core::replaceReportSink(previous);
    return 0;
}
