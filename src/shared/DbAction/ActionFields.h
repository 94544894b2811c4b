#pragma once
// Action field lists. An action states its members once, in wire order, in
//
//     template <class Self, class V>
//     static void fields(Self& self, V& v);
//
// and the writer, the reader (own streams and peers' streams alike: the ActionReader knows
// which), the reference collector and the readable dump all walk that one list. Derive the
// action from FieldAction<Class> (FieldAction.h) and the walkers are its write, read,
// collectReferences and describe.
//
// Forms (the wire notation in brackets):
//   v.field(members...)        each by its type: arithmetic in its own width [u8 … u64, s8 …
//                              s32, f32], bool [one byte 1 or 0; any value but 0 reads true],
//                              an enumeration in its underlying type, Core::WideString [wstr],
//                              std::string [cstr], and a structure with its own field list
//                              (fields(self, v) or a record structure's fields(self, v, version))
//                              as its members one after another, without a version byte
//   v.as<W>(member)            a member carried in another width or signedness than it is held
//   v.strictBool(member)       a bool that only 1 makes true on reading
//   v.zeroByte()               one byte 0 that readers take and ignore
//   v.ref(record)              [ref] the record's network id, mapped when it has none; 0 none
//   v.id(record)               [id] the record's stored id, without mapping; 0 none
//   v.id(record, id)           the same, keeping the id as the stream carried it in `id`
//   v.created(record)          [new] a record the action creates: the reader makes a fresh one
//                              and enters it under the id (0 from a peer is refused)
//   v.createdOrNone(record)    [new or 0] the same, where 0 leaves the field empty
//   v.gone(record)             [gone] a record the action removes: both sides unmap it
//   v.gone(record, id)         the same, keeping the id as the stream carried it in `id` (the
//                              record's own id ends with its mapping)
//   v.list<Count>(vector)      a count of type Count, then the elements in their field forms;
//                              a checked reader refuses a count beyond the bytes left
//   v.refs<Count>(vector)      a count, then the records by [ref] (an unmapped id is kept as
//   v.ids<Count>(vector)       an empty element), or by [id]
//   v.archived(member)         a structure in the binary archives' form (version byte, fields)
//   v.custom(self, write, read) the rare form that depends on what the reader made of the
//                              fields before it (a record class chosen by a kind byte):
//                              write(self, translation, out), read(self, translation, in)
//
// A field list may branch on members walked before (a count of 0 that ends the action): the
// writer sees the values it writes, the reader the values it has read. A reader stops taking
// values at the first damage of a peer's stream (every read then delivers zeros and no record).
#include "core/RefPtr.h"
#include "core/WideString.h"
#include "database/Data.h"
#include "services/serialization/Fields.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

#include <concepts>
#include <cstdint>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace Shared {

namespace ActionFieldsDetail {

struct Probe;

template <class T>
struct IsRefPtr : std::false_type {};
template <class T, class C>
struct IsRefPtr<Core::RefPtr<T, C>> : std::true_type {};

} // namespace ActionFieldsDetail

// A structure carried inside an action by its own field list (without a version byte).
template <class S>
concept ActionStructure = requires(S& s, ActionFieldsDetail::Probe& v) { S::fields(s, v); };
// A record structure (a field list with a version) carried by its members alone.
template <class S>
concept VersionedStructure = !ActionStructure<S> && Serialization::HasFields<S>;

template <class E>
constexpr std::uint32_t wireBytesOf()
{
    if constexpr (requires { E::kWireBytes; }) {
        return E::kWireBytes;
    } else if constexpr (std::is_arithmetic_v<E>) {
        return sizeof(E);
    } else if constexpr (std::is_enum_v<E>) {
        return sizeof(std::underlying_type_t<E>);
    } else if constexpr (ActionFieldsDetail::IsRefPtr<E>::value) {
        return 4;
    } else {
        return 1;
    }
}

// Writes an action's fields into the stream.
class ActionFieldWriter {
public:
    static constexpr bool kReads = false;

    ActionFieldWriter(Translation& translation, ActionWriter& out) : m_translation(translation), m_out(out) {}

    Translation& translation() const { return m_translation; }
    ActionWriter& out() const { return m_out; }

    template <class... M>
    void field(const M&... members)
    {
        (write(members), ...);
    }
    template <class W, class M>
    void as(const M& member)
    {
        write(static_cast<W>(member));
    }
    void strictBool(const bool& member) { m_out.boolean(member); }
    void zeroByte() { m_out.zeroByte(); }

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
    void id(const Core::RefPtr<R, C>& record, const std::uint32_t&)
    {
        id(record);
    }
    template <class R, class C>
    void created(const Core::RefPtr<R, C>& record)
    {
        createdOrNone(record);
    }
    template <class R, class C>
    void createdOrNone(const Core::RefPtr<R, C>& record)
    {
        if (record) {
            m_out.created(m_translation, *record);
        } else {
            m_out.u32(0);
        }
    }
    template <class R, class C>
    void gone(const Core::RefPtr<R, C>& record)
    {
        m_out.gone(m_translation, record.get());
    }
    template <class R, class C>
    void gone(const Core::RefPtr<R, C>& record, const std::uint32_t&)
    {
        gone(record);
    }

    template <class Count, class E, class A>
    void list(const std::vector<E, A>& elements)
    {
        write(static_cast<Count>(elements.size()));
        for (const E& element : elements) {
            write(element);
        }
    }
    template <class Count, class R, class C, class A>
    void refs(const std::vector<Core::RefPtr<R, C>, A>& records)
    {
        write(static_cast<Count>(records.size()));
        for (const auto& record : records) {
            ref(record);
        }
    }
    template <class Count, class R, class C, class A>
    void ids(const std::vector<Core::RefPtr<R, C>, A>& records)
    {
        write(static_cast<Count>(records.size()));
        for (const auto& record : records) {
            id(record);
        }
    }

    template <class S>
    void archived(const S& member)
    {
        Serialization::FieldWriter(m_out.archive()).field(member);
    }

    template <class Self, class W, class R>
    void custom(Self& self, W&& write, R&&)
    {
        write(self, m_translation, m_out);
    }

private:
    template <class M>
    void write(const M& member)
    {
        if constexpr (std::is_arithmetic_v<M> || std::is_enum_v<M>) {
            m_out.scalar(member);
        } else if constexpr (std::same_as<M, Core::WideString>) {
            m_out.wstr(member);
        } else if constexpr (std::same_as<M, std::string>) {
            m_out.cstr(member);
        } else if constexpr (ActionFieldsDetail::IsRefPtr<M>::value) {
            ref(member);
        } else if constexpr (ActionStructure<M>) {
            M::fields(member, *this);
        } else if constexpr (VersionedStructure<M>) {
            M::fields(member, *this, 0);
        } else {
            static_assert(sizeof(M) == 0, "no wire form for this member type");
        }
    }

    Translation& m_translation;
    ActionWriter& m_out;
};

// Reads an action's fields from the stream.
class ActionFieldReader {
public:
    static constexpr bool kReads = true;

    ActionFieldReader(Translation& translation, ActionReader& in) : m_translation(translation), m_in(in) {}

    Translation& translation() const { return m_translation; }
    ActionReader& in() const { return m_in; }

    template <class... M>
    void field(M&... members)
    {
        (read(members), ...);
    }
    template <class W, class M>
    void as(M& member)
    {
        W value{};
        read(value);
        member = static_cast<M>(value);
    }
    void strictBool(bool& member) { member = m_in.booleanOne(); }
    void zeroByte() { m_in.zeroByte(); }

    template <class R, class C>
    void ref(Core::RefPtr<R, C>& record)
    {
        m_in.ref(m_translation, record);
    }
    template <class R, class C>
    void id(Core::RefPtr<R, C>& record)
    {
        m_in.id(m_translation, record);
    }
    template <class R, class C>
    void id(Core::RefPtr<R, C>& record, std::uint32_t& carriedId)
    {
        carriedId = m_in.refWithId(m_translation, record);
    }
    template <class R, class C>
    void created(Core::RefPtr<R, C>& record)
    {
        m_in.created(m_translation, record);
    }
    template <class R, class C>
    void createdOrNone(Core::RefPtr<R, C>& record)
    {
        m_in.createdOrNone(m_translation, record);
    }
    template <class R, class C>
    void gone(Core::RefPtr<R, C>& record)
    {
        m_in.gone(m_translation, record);
    }
    template <class R, class C>
    void gone(Core::RefPtr<R, C>& record, std::uint32_t& carriedId)
    {
        carriedId = m_in.u32();
        m_in.gone(m_translation, carriedId, record);
    }

    template <class Count, class E, class A>
    void list(std::vector<E, A>& elements)
    {
        const std::uint32_t count = readCount<Count>(wireBytesOf<E>());
        elements.clear();
        elements.reserve(m_in.archive().capacityFor(count, wireBytesOf<E>()));
        for (std::uint32_t i = 0; i < count && !m_in.failed(); ++i) {
            E element{};
            read(element);
            elements.push_back(std::move(element));
        }
    }
    template <class Count, class R, class C, class A>
    void refs(std::vector<Core::RefPtr<R, C>, A>& records)
    {
        references<Count>(records, [this](Core::RefPtr<R, C>& record) { ref(record); });
    }
    template <class Count, class R, class C, class A>
    void ids(std::vector<Core::RefPtr<R, C>, A>& records)
    {
        references<Count>(records, [this](Core::RefPtr<R, C>& record) { id(record); });
    }

    template <class S>
    void archived(S& member)
    {
        Serialization::FieldReader(m_in.archive()).field(member);
    }

    template <class Self, class W, class R>
    void custom(Self& self, W&&, R&& read)
    {
        read(self, m_translation, m_in);
    }

private:
    // A count in its wire type; a negative one, or one the bytes left cannot hold, refuses a
    // peer's stream (and reads as 0).
    template <class Count>
    std::uint32_t readCount(std::uint32_t elementBytes)
    {
        Count count{};
        read(count);
        if constexpr (std::is_signed_v<Count>) {
            if (count < 0) {
                if (m_in.checked()) {
                    m_in.refuse(ActionStreamError::CountTooLarge);
                }
                return 0;
            }
        }
        return m_in.archive().admitCount(static_cast<std::uint32_t>(count), elementBytes);
    }

    template <class Count, class V, class F>
    void references(V& records, F&& readOne)
    {
        const std::uint32_t count = readCount<Count>(4);
        records.clear();
        records.reserve(m_in.archive().capacityFor(count, 4));
        for (std::uint32_t i = 0; i < count && !m_in.failed(); ++i) {
            records.emplace_back();
            readOne(records.back());
        }
    }

    template <class M>
    void read(M& member)
    {
        if constexpr (std::is_arithmetic_v<M> || std::is_enum_v<M>) {
            member = m_in.template scalar<M>();
        } else if constexpr (std::same_as<M, Core::WideString>) {
            m_in.wstr(member);
        } else if constexpr (std::same_as<M, std::string>) {
            m_in.cstr(member);
        } else if constexpr (ActionFieldsDetail::IsRefPtr<M>::value) {
            ref(member);
        } else if constexpr (ActionStructure<M>) {
            M::fields(member, *this);
        } else if constexpr (VersionedStructure<M>) {
            M::fields(member, *this, 0);
        } else {
            static_assert(sizeof(M) == 0, "no wire form for this member type");
        }
    }

    Translation& m_translation;
    ActionReader& m_in;
};

// Collects the records an action holds (every reference form of its list).
class ActionReferenceCollector {
public:
    static constexpr bool kReads = false;

    explicit ActionReferenceCollector(std::vector<Database::Data*>& records) : m_records(records) {}

    template <class... M>
    void field(const M&... members)
    {
        (visit(members), ...);
    }
    template <class W, class M>
    void as(const M&)
    {
    }
    void strictBool(const bool&) {}
    void zeroByte() {}
    template <class R, class C>
    void ref(const Core::RefPtr<R, C>& record)
    {
        if (record) {
            m_records.push_back(record.get());
        }
    }
    template <class R, class C>
    void id(const Core::RefPtr<R, C>& record)
    {
        ref(record);
    }
    template <class R, class C>
    void id(const Core::RefPtr<R, C>& record, const std::uint32_t&)
    {
        ref(record);
    }
    template <class R, class C>
    void created(const Core::RefPtr<R, C>& record)
    {
        ref(record);
    }
    template <class R, class C>
    void createdOrNone(const Core::RefPtr<R, C>& record)
    {
        ref(record);
    }
    template <class R, class C>
    void gone(const Core::RefPtr<R, C>& record)
    {
        ref(record);
    }
    template <class R, class C>
    void gone(const Core::RefPtr<R, C>& record, const std::uint32_t&)
    {
        ref(record);
    }
    template <class Count, class E, class A>
    void list(const std::vector<E, A>& elements)
    {
        for (const E& element : elements) {
            visit(element);
        }
    }
    template <class Count, class R, class C, class A>
    void refs(const std::vector<Core::RefPtr<R, C>, A>& records)
    {
        for (const auto& record : records) {
            ref(record);
        }
    }
    template <class Count, class R, class C, class A>
    void ids(const std::vector<Core::RefPtr<R, C>, A>& records)
    {
        refs<Count>(records);
    }
    template <class S>
    void archived(const S&)
    {
    }
    template <class Self, class W, class R>
    void custom(Self&, W&&, R&&)
    {
    }

private:
    template <class M>
    void visit(const M& member)
    {
        if constexpr (ActionFieldsDetail::IsRefPtr<M>::value) {
            ref(member);
        } else if constexpr (ActionStructure<M>) {
            M::fields(member, *this);
        } else if constexpr (VersionedStructure<M>) {
            M::fields(member, *this, 0);
        }
    }

    std::vector<Database::Data*>& m_records;
};

// A readable form of an action's fields, one entry per form: "u16 3, ref #12, wstr "Hansa"".
class ActionFieldDump {
public:
    static constexpr bool kReads = false;

    explicit ActionFieldDump(std::ostringstream& text) : m_text(text) {}

    template <class... M>
    void field(const M&... members)
    {
        (show(members), ...);
    }
    template <class W, class M>
    void as(const M& member)
    {
        show(static_cast<W>(member));
    }
    void strictBool(const bool& member) { show(member); }
    void zeroByte() { entry() << "zero"; }
    template <class R, class C>
    void ref(const Core::RefPtr<R, C>& record)
    {
        reference("ref", record.get());
    }
    template <class R, class C>
    void id(const Core::RefPtr<R, C>& record)
    {
        reference("id", record.get());
    }
    template <class R, class C>
    void id(const Core::RefPtr<R, C>& record, const std::uint32_t&)
    {
        reference("id", record.get());
    }
    template <class R, class C>
    void created(const Core::RefPtr<R, C>& record)
    {
        reference("new", record.get());
    }
    template <class R, class C>
    void createdOrNone(const Core::RefPtr<R, C>& record)
    {
        reference("new", record.get());
    }
    template <class R, class C>
    void gone(const Core::RefPtr<R, C>& record)
    {
        reference("gone", record.get());
    }
    template <class R, class C>
    void gone(const Core::RefPtr<R, C>& record, const std::uint32_t&)
    {
        reference("gone", record.get());
    }
    template <class Count, class E, class A>
    void list(const std::vector<E, A>& elements)
    {
        entry() << "count " << elements.size();
        for (const E& element : elements) {
            show(element);
        }
    }
    template <class Count, class R, class C, class A>
    void refs(const std::vector<Core::RefPtr<R, C>, A>& records)
    {
        entry() << "count " << records.size();
        for (const auto& record : records) {
            ref(record);
        }
    }
    template <class Count, class R, class C, class A>
    void ids(const std::vector<Core::RefPtr<R, C>, A>& records)
    {
        entry() << "count " << records.size();
        for (const auto& record : records) {
            id(record);
        }
    }
    template <class S>
    void archived(const S&)
    {
        entry() << "structure";
    }
    template <class Self, class W, class R>
    void custom(Self&, W&&, R&&)
    {
        entry() << "…";
    }

private:
    std::ostringstream& entry()
    {
        if (!m_first) {
            m_text << ", ";
        }
        m_first = false;
        return m_text;
    }
    void reference(const char* form, const Database::Data* record)
    {
        entry() << form << " #" << (record != nullptr ? record->id() : 0);
    }

    template <class M>
    void show(const M& member)
    {
        if constexpr (std::same_as<M, bool>) {
            entry() << "bool " << (member ? 1 : 0);
        } else if constexpr (std::is_enum_v<M>) {
            show(static_cast<std::underlying_type_t<M>>(member));
        } else if constexpr (std::is_floating_point_v<M>) {
            entry() << "f" << sizeof(M) * 8 << " " << member;
        } else if constexpr (std::is_arithmetic_v<M>) {
            if constexpr (std::is_signed_v<M>) {
                entry() << "s" << sizeof(M) * 8 << " " << static_cast<long long>(member);
            } else {
                entry() << "u" << sizeof(M) * 8 << " " << static_cast<unsigned long long>(member);
            }
        } else if constexpr (std::same_as<M, Core::WideString>) {
            entry() << "wstr \"" << member.toUtf8Buffer() << "\"";
        } else if constexpr (std::same_as<M, std::string>) {
            entry() << "cstr \"" << member << "\"";
        } else if constexpr (ActionFieldsDetail::IsRefPtr<M>::value) {
            ref(member);
        } else if constexpr (ActionStructure<M>) {
            M::fields(member, *this);
        } else if constexpr (VersionedStructure<M>) {
            M::fields(member, *this, 0);
        }
    }

    std::ostringstream& m_text;
    bool m_first = true;
};

} // namespace Shared
