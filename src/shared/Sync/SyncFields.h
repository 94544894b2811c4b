#pragma once
// The changed fields of one record as the change synchronisation carries them. Each record
// kind's body is stated once, as
//
//     template <> struct Database::SyncBody<Record> {
//         template <class Self, class V>
//         static void fields(Self& record, V& v);
//     };
//
// in wire order: the record's change word, then for each bit the fields it selects, each bound
// to the record member it carries. Three walkers walk that one list:
//   SyncWriter    the server: writes the fields the bits select and clears the bits;
//   SyncChecker   a client reading a stream: takes every value, checks counts and indices,
//                 changes nothing (the whole stream is checked before any of it applies);
//   SyncApplier   a client applying a checked stream: stores the values in its records and
//                 marks the bits it received in the record's change word and nested words.
// The record classes befriend their SyncBody, which reaches their members directly.
//
// Forms:
//   v.changes(record)           u32 change word of the record (the Data word); answers it
//   v.word<W>(member)           a nested block's own change word or flag byte, of width W; answers it
//   v.has(word, bit)            whether the word holds the bit
//   v.field(members...)         members in their own width (arithmetic, enumerations)
//   v.as<W>(member)             a member carried in width W
//   v.value<W>(written)         a value the writer computes from several members or a fixed
//                               marker; answers the value written or read (the body branches on
//                               it), stores nothing
//   v.ref(record)               [ref] the network id, mapped when it has none; 0 none
//   v.id(record)                [id] the record's stored id field; 0 none
//   v.known(record)             the network id when the Translation maps the record, else -1
//   v.count<Count>(n, bytes)    a list's count; a reader refuses a negative one or one whose
//                               elements (at least `bytes` each) exceed the bytes left
//   v.resize(vector, n)         the applier makes the list n long (new elements default)
//   v.at(list, i)               the list's element i for the writer and applier; a scratch
//                               element for the checker, and for an applier whose list is
//                               shorter (what an index names is checked with v.index)
//   v.index(i, size)            an index a reader takes from the stream: refused when beyond
//                               the list
//   v.clear(member)             the writer sets a nested change word or flag to 0
//   v.done(record)              the writer clears the record's change word
// A body branches on values walked before it; loops whose length a terminator decides are
// written apart for readers and the writer (`if constexpr (V::kReads)`).
#include "core/RefPtr.h"
#include "database/Data.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Sync/Translation.h"

#include <concepts>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace Shared {

namespace SyncFieldsDetail {

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

template <class T>
struct IsRefPtr : std::false_type {};
template <class T, class C>
struct IsRefPtr<Core::RefPtr<T, C>> : std::true_type {};

// What a list element is walked as: the pointee of a pointer element.
template <class E>
struct ElementOf {
    using Type = E;
};
template <class T>
struct ElementOf<std::shared_ptr<T>> {
    using Type = T;
};
template <class T>
struct ElementOf<std::unique_ptr<T>> {
    using Type = T;
};
template <class T, class C>
struct ElementOf<Core::RefPtr<T, C>> {
    using Type = T;
};

template <class E>
using Element = typename ElementOf<E>::Type;

// A default element for the checker and for an applier whose list lacks the index.
template <class E>
E& scratch()
{
    thread_local E element{};
    element = E{};
    return element;
}

} // namespace SyncFieldsDetail

// The server's side: the fields the change bits select, then the bits cleared.
class SyncWriter {
public:
    static constexpr bool kReads = false;
    static constexpr bool kApplies = false;

    SyncWriter(Translation& translation, ActionWriter& out) : m_translation(translation), m_out(out) {}

    Translation& translation() const { return m_translation; }

    std::uint32_t changes(const Database::Data& record)
    {
        const std::uint32_t bits = record.changeBits();
        m_out.u32(bits);
        return bits;
    }
    template <class W, class M>
    W word(const M& member)
    {
        const W value = static_cast<W>(member);
        put(value);
        return value;
    }
    static bool has(std::uint32_t word, std::uint32_t bit) { return (word & bit) != 0; }

    template <class... M>
    void field(const M&... members)
    {
        (put(members), ...);
    }
    template <class W, class M>
    void as(const M& member)
    {
        put(static_cast<W>(member));
    }
    template <class W>
    W value(W written)
    {
        put(written);
        return written;
    }

    template <class R, class C>
    void ref(const Core::RefPtr<R, C>& record)
    {
        m_out.ref(m_translation, record.get());
    }
    template <class R, class C>
    void id(const Core::RefPtr<R, C>& record)
    {
        m_out.id(record.get());
    }
    template <class R, class C>
    void known(const Core::RefPtr<R, C>& record)
    {
        const std::uint32_t id = record ? m_translation.idOf(*record) : 0;
        m_out.u32(id != 0 ? id : 0xFFFFFFFFu);
    }

    template <class Count>
    Count count(std::size_t n, std::uint32_t)
    {
        return value(static_cast<Count>(n));
    }
    template <class E, class A>
    void resize(std::vector<E, A>&, std::size_t)
    {
    }
    template <class List>
    decltype(auto) at(List& list, std::size_t i)
    {
        return deref(list[i]);
    }
    static bool index(std::size_t, std::size_t) { return true; }

    template <class M>
    void clear(M& member)
    {
        member = M{};
    }
    static void done(Database::Data& record) { record.clearChangeBits(); }

private:
    template <class E>
    static decltype(auto) deref(E& element)
    {
        if constexpr (SyncFieldsDetail::IsSharedPtr<std::remove_const_t<E>>::value ||
                      SyncFieldsDetail::IsRefPtr<std::remove_const_t<E>>::value) {
            return *element;
        } else {
            return (element);
        }
    }
    template <class M>
    void put(const M& member)
    {
        m_out.scalar(member);
    }

    Translation& m_translation;
    ActionWriter& m_out;
};

// The clients' side. Checking (Applies = false) takes every value and stores none; applying
// stores them. Both stop taking values at the first damage (every read then gives zeros).
template <bool Applies>
class SyncReader {
public:
    static constexpr bool kReads = true;
    static constexpr bool kApplies = Applies;

    SyncReader(const Translation& translation, ActionReader& in) : m_translation(translation), m_in(in) {}

    const Translation& translation() const { return m_translation; }
    ActionReader& in() const { return m_in; }
    bool failed() const { return m_in.failed(); }

    std::uint32_t changes(Database::Data& record)
    {
        const std::uint32_t bits = m_in.u32();
        if constexpr (Applies) {
            record.markChanged(bits);
        }
        return bits;
    }
    // An applier marks the bits in the nested word as it marks the record's (a reaction reads
    // what arrived there).
    template <class W, class M>
    W word(M& member)
    {
        const W value = take<W>();
        if constexpr (Applies) {
            member = static_cast<M>(member | static_cast<M>(value));
        }
        return value;
    }
    static bool has(std::uint32_t word, std::uint32_t bit) { return (word & bit) != 0; }

    template <class... M>
    void field(M&... members)
    {
        (store(members, take<M>()), ...);
    }
    template <class W, class M>
    void as(M& member)
    {
        store(member, static_cast<M>(take<W>()));
    }
    template <class W>
    W value(W)
    {
        return take<W>();
    }

    // Ids inside a body that the Translation does not map (or map a record of another class)
    // leave no record.
    template <class R, class C>
    void ref(Core::RefPtr<R, C>& record)
    {
        const std::uint32_t id = m_in.u32();
        if constexpr (Applies) {
            record = resolve<R>(id);
        }
    }
    template <class R, class C>
    void id(Core::RefPtr<R, C>& record)
    {
        ref(record);
    }
    template <class R, class C>
    void known(Core::RefPtr<R, C>& record)
    {
        ref(record);
    }

    template <class Count>
    Count count(std::size_t, std::uint32_t bytes)
    {
        const Count n = take<Count>();
        if (failed()) {
            return 0;
        }
        if constexpr (std::is_signed_v<Count>) {
            if (n < 0) {
                m_in.refuse(ActionStreamError::CountTooLarge);
                return 0;
            }
        }
        if (static_cast<std::uint64_t>(n) * bytes > m_in.remaining()) {
            m_in.refuse(ActionStreamError::CountTooLarge);
            return 0;
        }
        return n;
    }
    template <class E, class A>
    void resize(std::vector<E, A>& list, std::size_t n)
    {
        if constexpr (Applies) {
            list.resize(n);
            if constexpr (SyncFieldsDetail::IsSharedPtr<E>::value) {
                for (E& element : list) {
                    if (!element) {
                        element = std::make_shared<typename E::element_type>();
                    }
                }
            }
        }
    }
    template <class List>
    auto& at(List& list, std::size_t i)
    {
        using E = std::remove_cvref_t<decltype(list[0])>;
        using Walked = SyncFieldsDetail::Element<E>;
        if constexpr (Applies) {
            if (i < list.size()) {
                if constexpr (std::is_same_v<Walked, E>) {
                    return list[i];
                } else if (list[i]) {
                    return *list[i];
                }
            }
        }
        return SyncFieldsDetail::scratch<Walked>();
    }
    bool index(std::size_t i, std::size_t size)
    {
        if (i >= size && !failed()) {
            m_in.refuse(ActionStreamError::IndexOutOfRange);
        }
        return i < size && !failed();
    }

    template <class M>
    void clear(M&)
    {
    }
    static void done(Database::Data&) {}

private:
    template <class M>
    M take()
    {
        return m_in.template scalar<M>();
    }
    template <class M>
    void store(M& member, M value)
    {
        if constexpr (Applies) {
            member = value;
        }
    }
    template <class R>
    R* resolve(std::uint32_t id) const
    {
        if (id == 0 || static_cast<std::int32_t>(id) < 0) {
            return nullptr;
        }
        return dynamic_cast<R*>(m_translation.find(id));
    }

    const Translation& m_translation;
    ActionReader& m_in;
};

using SyncChecker = SyncReader<false>;
using SyncApplier = SyncReader<true>;

} // namespace Shared
