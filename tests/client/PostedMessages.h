#pragma once
// What the user-message proxy holds for the HUD, as the tests compare it: the messages waiting
// for release in the order they were posted, written "UiProxyMessages::playSignal(kind, amount,
// icon, parameter)", optionally only those that start with a prefix; and the types of its hints.
#include "client/Ui/UiProxyMessages.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace ClientTest {

inline std::vector<std::string> postedMessages(const Client::UiProxyMessages& messages, std::string_view prefix = {})
{
    std::vector<std::uint32_t> kinds;
    for (std::uint32_t kind = 0; kind < Client::UiProxyMessages::kKindCount; ++kind) {
        if (messages.timer(kind) >= 1000.0f) {
            kinds.push_back(kind);
        }
    }
    std::ranges::stable_sort(kinds, [&](std::uint32_t a, std::uint32_t b) { return messages.timer(a) < messages.timer(b); });
    std::vector<std::string> lines;
    for (const std::uint32_t kind : kinds) {
        const Client::UserMessageEntry& entry = messages.entry(kind);
        std::string line = "UiProxyMessages::playSignal(" + std::to_string(kind) + ", " + std::to_string(entry.amount) +
                           ", " + std::to_string(entry.icon) + ", " + std::to_string(entry.parameter) + ")";
        if (line.starts_with(prefix)) {
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

// The waiting messages, then the proxy started afresh, so that the next look sees only later posts.
inline std::vector<std::string> takePostedMessages(Client::UiProxyMessages& messages, std::string_view prefix = {})
{
    std::vector<std::string> lines = postedMessages(messages, prefix);
    messages.connect(messages.client());
    return lines;
}

inline std::vector<std::int32_t> hintTypes(const Client::UiProxyMessages& messages)
{
    std::vector<std::int32_t> types;
    for (const Client::AdvisorHint& hint : messages.hints()) {
        types.push_back(hint.type);
    }
    return types;
}

} // namespace ClientTest
