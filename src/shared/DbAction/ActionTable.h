#pragma once
// Action tables: which class an action number creates, whether it executes when queued, and
// whether a peer may send it, stated once as a list of rows.
//
//     using Table = ActionTable<Sv2ClActionType, ActionRow<DbActionCreateShip>, ...>;
//     Table::create(number)                    a new action of the number's class, or null
//     Table::create<Wrap>(number)              the class wrapped (Wrap<Class>): a client's or
//                                              server's own class of a shared action
//     Table::peerMaySend(number)               false for numbers a peer's stream may not carry
//     Table::executesAtOnce(number)            the class's kExecuteAtOnce
//     Table::Extended<Rows...>                 the table with more rows (the server's and the
//                                              client's tables extend the shared one)
//     Table::Sides<SideOf>                     every row's class A replaced by SideOf<A>::Class,
//                                              the side's class of it (Row::Side is SideOf<A>)
//     Table::forEach(fn)                       fn.template operator()<Row>() for every row
//     Table::byNumber<V>(fn)                   per number, fn.template operator()<Row>() of the
//                                              row with a class; V{} for the other numbers
//
// A number appears in one row only; a row without a class (LocalOnlyNumber) states only that a
// peer may not send the number.
#include "shared/DbAction/ActionBase.h"
#include "shared/DbAction/ActionBaseQueue.h"

#include <array>
#include <cstdint>
#include <type_traits>

namespace Shared {

// A row: the class A, created for A::kType.
template <class A>
struct ActionRow {
    using Class = A;
    static constexpr std::uint32_t kNumber = static_cast<std::uint32_t>(A::kType) & 0xFF;
    static constexpr bool kPeerMaySend = true;
};

// A row for a number that only the own side may send (refused in a peer's stream), with its
// class.
template <class A>
struct LocalOnlyRow : ActionRow<A> {
    static constexpr bool kPeerMaySend = false;
};

// A number that only the own side may send, whose class lives in another table.
template <auto kType>
struct LocalOnlyNumber {
    using Class = void;
    static constexpr std::uint32_t kNumber = static_cast<std::uint32_t>(kType) & 0xFF;
    static constexpr bool kPeerMaySend = false;
};

// The class as it is: a table creates it unwrapped.
template <class A>
using AsItIs = A;

// A row as one side of the stream sees it: the same number and peer rule, with the class that the
// side states for the row's class A (SideOf<A>::Class): A itself or a class derived from it.
template <template <class> class SideOf, class Row>
struct SideRow {
    using Of = typename Row::Class;
    using Side = SideOf<Of>;
    using Class = typename Side::Class;
    static constexpr std::uint32_t kNumber = Row::kNumber;
    static constexpr bool kPeerMaySend = Row::kPeerMaySend;

    static_assert(std::is_base_of_v<Of, Class>, "a side's class is the shared class or derives from it");
    static_assert((static_cast<std::uint32_t>(Class::kType) & 0xFF) == kNumber, "a side's class keeps the number");
};

// A row without a class stays as it is on every side.
template <template <class> class SideOf, class Row>
using SideRowOf = typename std::conditional_t<std::is_void_v<typename Row::Class>, std::type_identity<Row>,
                                              std::type_identity<SideRow<SideOf, Row>>>::type;

template <class... Rows>
constexpr bool distinctActionNumbers()
{
    constexpr std::array<std::uint32_t, sizeof...(Rows)> numbers{Rows::kNumber...};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        for (std::size_t j = i + 1; j < numbers.size(); ++j) {
            if (numbers[i] == numbers[j]) {
                return false;
            }
        }
    }
    return true;
}

template <class T, class... Rows>
class ActionTable {
    static_assert(distinctActionNumbers<Rows...>(), "a number appears in two rows of an action table");

public:
    using Type = T;
    using Action = ActionBase<T>;
    static constexpr std::size_t kRows = sizeof...(Rows);

    template <class... More>
    using Extended = ActionTable<T, Rows..., More...>;

    template <template <class> class SideOf>
    using Sides = ActionTable<T, SideRowOf<SideOf, Rows>...>;

    // A new action of the number's class (count 1), wrapped; null for a number without one.
    template <template <class> class Wrap = AsItIs>
    static Action* create(std::uint32_t number)
    {
        static constexpr std::array<Action* (*)(), 256> kCreators = creators<Wrap>();
        return number < kCreators.size() && kCreators[number] != nullptr ? kCreators[number]() : nullptr;
    }

    static constexpr bool peerMaySend(std::uint32_t number)
    {
        bool may = true;
        ((Rows::kNumber == number ? (may = Rows::kPeerMaySend) : false), ...);
        return may;
    }

    static constexpr bool has(std::uint32_t number)
    {
        return ((Rows::kNumber == number && !std::is_void_v<typename Rows::Class>) || ...);
    }

    static constexpr bool executesAtOnce(std::uint32_t number)
    {
        bool atOnce = false;
        ((Rows::kNumber == number ? (atOnce = atOnceOf<Rows>()) : false), ...);
        return atOnce;
    }

    template <class F>
    static void forEach(F&& fn)
    {
        (fn.template operator()<Rows>(), ...);
    }

    template <class V, class F>
    static constexpr std::array<V, 256> byNumber(F fn)
    {
        std::array<V, 256> values{};
        (setValue<Rows>(values, fn), ...);
        return values;
    }

private:
    template <class Row>
    static constexpr bool atOnceOf()
    {
        if constexpr (std::is_void_v<typename Row::Class>) {
            return false;
        } else {
            return executesAtOnceOf<typename Row::Class>();
        }
    }

    template <class Row, class V, class F>
    static constexpr void setValue(std::array<V, 256>& values, F& fn)
    {
        if constexpr (!std::is_void_v<typename Row::Class>) {
            values[Row::kNumber] = fn.template operator()<Row>();
        }
    }

    template <template <class> class Wrap>
    static constexpr std::array<Action* (*)(), 256> creators()
    {
        return byNumber<Action* (*)()>([]<class Row>() -> Action* (*)() {
            return []() -> Action* { return new Wrap<typename Row::Class>(); };
        });
    }
};

// A receive queue whose creators are a table's rows, each class wrapped by Wrap; a peer's
// stream may carry only the numbers the table lets a peer send.
template <class Table, template <class> class Wrap = AsItIs>
class TableReceiveQueue : public ActionBaseQueue<typename Table::Type> {
public:
    using Action = ActionBase<typename Table::Type>;

    Action* create(std::uint32_t number) override { return Table::template create<Wrap>(number); }
    bool peerMaySend(std::uint32_t number) const override { return Table::peerMaySend(number); }
};

} // namespace Shared
