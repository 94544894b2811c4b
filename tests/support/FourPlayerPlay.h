#pragma once
// The four seats' game played on a server thread harness: their orders delivered as their clients
// send them, and the passes run until the world's clock reaches a step, the seats deciding their
// battles whenever the game waits for one.
//
//     TestSupport::sendOrders(harness, orders);
//     TestSupport::playUntil(harness, dayEnd, {.stepsPerPass = 8, .chunk = 4, .afterPasses = check});
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "support/FourPlayers.h"
#include "support/ServerThreadHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace TestSupport {

inline void sendOrders(ServerThreadHarness& harness, const std::vector<FourPlayers::Order>& orders)
{
    for (const auto& order : orders) {
        if (order.peer) {
            harness.sendFromPeer(*order.peer, order.stream);
        } else {
            harness.sendFromHost(order.stream);
        }
    }
}

struct PlayPace {
    // The steps each of the harness's passes runs.
    std::uint32_t stepsPerPass = 1;
    // At most this many passes between two calls of afterPasses (0: as many as the step allows).
    int chunk = 0;
    // Called after every run of passes, between passes.
    std::function<void()> afterPasses;
};

// Passes until the world's clock reaches the step; whenever the game waits for a seat's sea
// battle, the seats' decisions go out first. The number of decisions sent; a clock that stands
// with no battle to decide is a failure.
inline std::size_t playUntil(ServerThreadHarness& harness, std::uint32_t step, const PlayPace& pace = {})
{
    std::size_t decided = 0;
    std::optional<std::uint32_t> stalledAt; // the step of a round that found nothing to decide
    while (true) {
        std::uint32_t now = 0;
        std::vector<FourPlayers::Order> decisions;
        harness.onServer([&now, &decisions](Server::ServerData& server) {
            now = server.simulation().currentStep();
            if ((server.pauseReasons() & Server::ServerData::kSeaBattlePause) != 0) {
                decisions = FourPlayers::battleOrders(server);
            }
        });
        if (now >= step) {
            return decided;
        }
        if (decisions.empty() && stalledAt == now) {
            ADD_FAILURE() << "the clock stands at step " << now << " and no seat has a battle to decide";
            return decided;
        }
        stalledAt = decisions.empty() ? std::optional<std::uint32_t>(now) : std::nullopt;
        decided += decisions.size();
        sendOrders(harness, decisions);
        // A paused frame makes up no time, so the passes never overshoot the step.
        int passes = decisions.empty() ? static_cast<int>((step - now) / pace.stepsPerPass) : 1;
        passes = std::max(passes, 1);
        if (pace.chunk > 0) {
            passes = std::min(passes, pace.chunk);
        }
        harness.runPasses(passes);
        if (pace.afterPasses) {
            pace.afterPasses();
        }
    }
}

} // namespace TestSupport
