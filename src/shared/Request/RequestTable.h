#pragma once
// The payloads of the client's requests by number, stated once as a list:
//
//     using Table = RequestTable<GameGuidRequest, GameLeaveRequest, ...>;
//     Table::PayloadOf<Cl2SvActionType::Trade>   the payload of a number (an error for one
//                                                without a payload)
//     Table::has(number)                         whether the number has a payload
//     Table::forEach(fn)                         fn.template operator()<Payload>() for each
//
// A number appears once. The server's request table checks each of its rows against it, so a
// server class cannot read another form than the one the client sends.
#include "shared/DbAction/Cl2SvActionType.h"
#include "shared/Request/RequestAction.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>

namespace Shared {

template <NumberedPayload... P>
class RequestTable {
    static constexpr std::array<std::uint32_t, sizeof...(P)> kNumbers{static_cast<std::uint32_t>(P::kType)...};

    static constexpr bool distinct()
    {
        for (std::size_t i = 0; i < kNumbers.size(); ++i) {
            for (std::size_t j = i + 1; j < kNumbers.size(); ++j) {
                if (kNumbers[i] == kNumbers[j]) {
                    return false;
                }
            }
        }
        return true;
    }
    static_assert(distinct(), "a request number has two payloads");

public:
    static constexpr std::size_t kPayloads = sizeof...(P);

    // The place of the number's payload in the list; kPayloads for a number without one.
    template <Cl2SvActionType N>
    static constexpr std::size_t indexOf()
    {
        std::size_t index = sizeof...(P);
        for (std::size_t i = 0; i < kNumbers.size(); ++i) {
            if (kNumbers[i] == static_cast<std::uint32_t>(N)) {
                index = i;
            }
        }
        return index;
    }

    template <Cl2SvActionType N>
        requires(indexOf<N>() < sizeof...(P))
    using PayloadOf = std::tuple_element_t<indexOf<N>(), std::tuple<P...>>;

    static constexpr bool has(std::uint32_t number)
    {
        for (const std::uint32_t listed : kNumbers) {
            if (listed == number) {
                return true;
            }
        }
        return false;
    }

    template <class F>
    static void forEach(F&& fn)
    {
        (fn.template operator()<P>(), ...);
    }
};

} // namespace Shared
