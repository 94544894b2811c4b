// Route files come from the user's folder: listing one must never end the process or leak; it
// adds at most one entry, with the file's stop count and a display name of at most 256 units,
// and the list stays in code-unit order.
#include "client/Ui/UiProxyAutoTrade.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Client::UiProxyAutoTrade proxy;
    proxy.loadRouteFile(data, size);
    // A second copy behind the first: both are judged alike.
    proxy.loadRouteFile(data, size);
    const auto& routes = proxy.savedRoutes();
    if (routes.size() != 0 && routes.size() != 2) {
        __builtin_trap();
    }
    for (std::size_t i = 0; i < routes.size(); ++i) {
        const auto& route = routes[i];
        if (route.displayName.size() > Client::UiProxyAutoTrade::kMaxDisplayName || route.fileBytes.size() != size) {
            __builtin_trap();
        }
        const auto stops = static_cast<std::int32_t>(static_cast<std::uint32_t>(data[4]) | data[5] << 8 |
                                                     data[6] << 16 | static_cast<std::uint32_t>(data[7]) << 24);
        if (route.stopCount != stops) {
            __builtin_trap();
        }
        if (i > 0 && routes[i].displayName < routes[i - 1].displayName) {
            __builtin_trap();
        }
    }
    return 0;
}
