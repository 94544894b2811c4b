#pragma once
// Field lists. A class that is saved states its members once, in stream order, in
//
//     template <class Self, class V>
//     static void fields(Self& self, V& v, std::uint32_t version);
//
// and every walker goes through that one list: the writer (Self is const, version is the
// class's current one), the reader (version is the stored one), the reference dropper and the
// reference collector. Save, load, teardown and graph walks therefore cannot drift apart.
//
// The form of a member follows from its type (v.field):
//   arithmetic                      scalar: its own bytes, little-endian
//   std::array<E, N>                fixed array: u32 count N, then the N elements in their
//                                   forms (a structure element with its version byte)
//   a type with a field list        nested structure: version byte, then its fields
//   Core::RefPtr<T>                 record reference: version byte 0, then the type library's
//                                   reference form (the body at the first occurrence)
//   std::vector<Core::RefPtr<T>>    array of record references: version byte 0, u32 count,
//                                   then per element the reference form without version byte
//   std::vector<arithmetic>         growable scalars: version byte 0, u32 count, the elements
//   std::vector<structure>          growable structures: version byte 0, u32 count, then per
//                                   element version byte and fields
//   std::shared_ptr<structure>      plain structure pointer: u32 object reference (FF FF FF FF
//                                   for null); when not null the version byte and, the first
//                                   time the archive meets it, its fields
//   std::vector<std::shared_ptr<S>> growable structure pointers: version byte 0, u32 count,
//                                   then the pointers
//   std::shared_ptr<Core::WideString> a text owned through a plain structure pointer: u32 object
//                                   reference (FF FF FF FF for null); when not null version
//                                   byte 0 and, the first time the archive meets it, u32 count
//                                   and the units when the count is above 1
//   Core::WideString                wide text: version byte 0, u32 count of units with the
//                                   terminating 0, the units only when the count is above 1
//   const char*                     interned text: u32 byte count, the bytes, no terminator
//
// A narrow text (interned `const char*` or `std::string`) stored in a zero-terminated form goes
// through v.as with its form:
//   Stored<TerminatedText>          u32 byte count including the terminating 0, then the bytes
//                                   and the 0 (a count of 0 or 1 is the empty text)
//   Stored<CountedText>             version byte 0, then the TerminatedText form
//   Stored<ShortText>               version byte 0, u32 byte count including the terminating
//                                   0, the bytes and the 0 only when the count is 2 or more (a
//                                   smaller count, or bytes that begin with the 0, read as no
//                                   text: the member keeps its value);
//                                   a growable array of them (std::vector<std::string>):
//                                   version byte 0, u32 count, the texts
//
// A version byte that the list states on its own (before a group of members that older formats
// kept in a sub-record) is v.version(value): written as the value, read and not examined.
//
// A structure with several layouts declares kLayoutVersion: its writer puts that before the
// fields, and the reader hands the stored byte to the field list as its version (a checked
// archive refuses a layout newer than the class's). Every other version byte is written 0 and
// never examined; a structure without kLayoutVersion, and a base-class part, read as layout 0.
// Enumerations go through v.enumeration with their range (declare them with a fixed
// underlying type). A condition that every body the game writes meets, and that the code using
// the members relies on, is stated with v.require: checked input that breaks it is refused.
//
// Two forms that no member type implies:
//   v.nested(member)      a member that is not a structure written like one: version byte 0,
//                         then the member's own form (five values behind a version byte)
//   v.repair(self, fn)    fn(self) once the members before it have been read, and again once
//                         they have been written: a repair that must hold for loaded and for
//                         saved objects alike (the saved object is changed after its bytes)
//   v.unsaved(members...) members that are not part of the body (references the game keeps
//                         at run time and rebuilds after a load): never written or read, but
//                         the reference walks drop and collect them like every other member
//
// Forms of bodies that keep no version byte where the member forms above have one:
//   v.reference(member)   a record reference (Core::RefPtr) without its version byte: the type
//                         library's reference form alone
//   v.counted(member)     a growable array without its version byte: u32 count, then the
//                         elements as a growable array holds them (a record reference without
//                         version byte, a structure with its version byte and fields)
//   v.countedNested(member) a growable array without its version byte whose every element
//                         stands behind a version byte of its own: u32 count, then per element
//                         version byte 0 and the element's form (an interned text: u32 byte
//                         count and the bytes)
//   v.owner(self, member) a pointer (plain, or a Core::RefPtr when the owner is counted) to an
//                         object that lives outside the stored ones and that the archive knows
//                         already, as an import its caller registered (the device that made
//                         the object): u32 FF FF FF FF for null, otherwise u32 kOwnerMarker,
//                         version byte 0 and the u32 object reference. Writing an object the
//                         archive does not know ends in a fatal report; reading refuses a
//                         reference the archive does not know and an object of another class
//                         than the member's, in the name of self's class
// A structure whose fields take more than its version byte may state the bytes it takes at
// least, version byte included, as kMinimumBytes: a checked count of an array of it is held
// to that.
//
// A plain structure, whose members are all scalars, fixed arrays of them or other plain
// structures, may name them once as member pointers in stream order,
//     using StoredMembers = Serialization::Members<&S::x, &S::y>;
// with StoredMembers::fields(self, v) as its field list. Its form is that of every structure;
// its bytes are known from its type, so a reader takes it from the bytes in place together with
// the members beside it, and the reference walks pass over it.
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/WideString.h"
#include "services/serialization/Archives/Binary/ArchiveReference.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/ErrorCodes.h"
#include "services/serialization/StoredMembers.h"
#include "services/serialization/TypeLibrary.h"

#include <array>
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Serialization {

// Names a stored width or form where the member's own type does not say it: a member stored
// narrower than it is held (v.as), or a member an older layout had and the current one dropped
// (v.skip).
template <class T>
struct Stored {};

// The zero-terminated forms of a narrow text (see the table above).
struct TerminatedText {};
struct CountedText {};
struct ShortText {};

// The base-class part of an object: the object seen as its base class B, const when it is.
template <class B, class Self>
auto& part(Self& self)
{
    if constexpr (std::is_const_v<Self>) {
        return static_cast<const B&>(self);
    } else {
        return static_cast<B&>(self);
    }
}

namespace detail {

// Stands in for a walker when asking whether a type has a field list.
struct FieldProbe;

template <class T>
struct IsStdArray : std::false_type {};
template <class E, std::size_t N>
struct IsStdArray<std::array<E, N>> : std::true_type {};

template <class T>
struct IsRefPtr : std::false_type {};
template <class T, class C>
struct IsRefPtr<Core::RefPtr<T, C>> : std::true_type {};

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

// A text reached through a plain structure pointer: the wide text is the structure.
template <class T>
struct IsTextPointer : std::false_type {};
template <>
struct IsTextPointer<std::shared_ptr<Core::WideString>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};

template <class M>
constexpr std::size_t inPlaceBytesOf();

template <class P>
struct MemberPointer;
template <class C, class M>
struct MemberPointer<M C::*> {
    using Class = C;
    using Member = M;
};

template <auto P>
using MemberOf = typename MemberPointer<decltype(P)>::Member;

// Whether a list of stored members makes S a plain structure: every pointer names a member of
// S itself (a class derived from a plain structure is not one) whose bytes are known.
template <class S, class L>
struct IsPlainList : std::false_type {};
template <class S, auto... P>
struct IsPlainList<S, Members<P...>> {
    static constexpr bool value = sizeof...(P) != 0 &&
                                  (std::is_same_v<typename MemberPointer<decltype(P)>::Class, S> && ...) &&
                                  ((inPlaceBytesOf<MemberOf<P>>() != 0) && ...);
};

} // namespace detail

// A structure whose members are all stated in its StoredMembers list (and none of several
// layouts): its form is known from its type.
template <class S>
concept PlainStructure = requires { typename S::StoredMembers; } && !requires { S::kLayoutVersion; } &&
                         detail::IsPlainList<S, typename S::StoredMembers>::value;

namespace detail {

template <auto... P>
constexpr std::size_t storedBytesOf(Members<P...>)
{
    return (inPlaceBytesOf<MemberOf<P>>() + ...);
}

// Bytes a member takes in the stream when they are known from its type alone: a scalar's
// width; for a fixed array of scalars or plain structures its u32 count and the elements (its
// count stored in full); for a plain structure its version byte and members; 0 for every other
// member.
template <class M>
constexpr std::size_t inPlaceBytesOf()
{
    if constexpr (std::is_arithmetic_v<M>) {
        return sizeof(M);
    } else if constexpr (IsStdArray<M>::value) {
        using E = typename M::value_type;
        if constexpr ((std::is_arithmetic_v<E> || PlainStructure<E>) && std::tuple_size_v<M> != 0 &&
                      std::tuple_size_v<M> <= 0xFFFFFFFFu) {
            return sizeof(std::uint32_t) + inPlaceBytesOf<E>() * std::tuple_size_v<M>;
        } else {
            return 0;
        }
    } else if constexpr (PlainStructure<M>) {
        return 1 + storedBytesOf(typename M::StoredMembers{});
    } else {
        return 0;
    }
}

// Whether a member whose bytes are known holds a fixed array, whose stored count must be checked.
template <class M>
constexpr bool holdsCount();

template <auto... P>
constexpr bool anyHoldsCount(Members<P...>)
{
    return (holdsCount<MemberOf<P>>() || ...);
}

template <class M>
constexpr bool holdsCount()
{
    if constexpr (IsStdArray<M>::value) {
        return true;
    } else if constexpr (PlainStructure<M>) {
        return anyHoldsCount(typename M::StoredMembers{});
    } else {
        return false;
    }
}

// The same as constants, for the readers' offsets.
template <class M>
inline constexpr std::size_t kInPlaceBytes = inPlaceBytesOf<M>();

// How many of the members from the first on start a run whose bytes are known: 0 when the
// first is none of them, or when it would be a scalar standing alone (read as it is).
template <class... M>
constexpr std::size_t inPlaceRunLength()
{
    constexpr bool kKnown[] = {(inPlaceBytesOf<M>() != 0)..., false};
    std::size_t length = 0;
    while (kKnown[length]) {
        ++length;
    }
    constexpr bool kScalar[] = {std::is_arithmetic_v<M>..., false};
    return length == 1 && kScalar[0] ? 0 : length;
}

// The bytes the first n of the members take.
template <class... M>
constexpr std::size_t inPlaceBytesOfFirst(std::size_t n)
{
    constexpr std::size_t kBytes[] = {inPlaceBytesOf<M>()..., 0};
    std::size_t total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        total += kBytes[i];
    }
    return total;
}

} // namespace detail

// A type whose members are stated in a field list.
template <class S>
concept HasFields = requires(S& s, detail::FieldProbe& probe) { S::fields(s, probe, std::uint32_t{}); };

// A structure held by value or through a plain structure pointer: not counted.
template <class S>
concept FieldStructure = HasFields<S> && std::default_initializable<S>;

// What a plain structure pointer may point to: a structure, or a wide text.
template <class S>
concept PointedStructure = FieldStructure<S> || std::same_as<S, Core::WideString>;

// Members the reference walks pass over: nothing in them is counted.
template <class M>
constexpr bool holdsNoReference()
{
    return std::is_arithmetic_v<M> || std::is_enum_v<M> || std::same_as<M, Core::WideString> ||
           std::same_as<M, const char*> || detail::IsTextPointer<M>::value || PlainStructure<M>;
}

// The version byte a structure's writer puts before its fields.
template <class S>
constexpr std::uint8_t layoutVersionOf()
{
    if constexpr (requires { S::kLayoutVersion; }) {
        static_assert(S::kLayoutVersion <= 0xFF, "a layout version is written as one byte");
        return static_cast<std::uint8_t>(S::kLayoutVersion);
    } else {
        return 0;
    }
}

// The version a class's own field list is walked with when nothing was stored.
template <class T>
constexpr std::uint32_t currentVersionOf()
{
    if constexpr (requires { T::kTypeVersion; }) {
        return T::kTypeVersion;
    } else {
        return 0;
    }
}

// The base-class part of a record: the base named by the class (RecordBase).
template <class Self>
using RecordBaseOf = typename std::remove_const_t<Self>::RecordBase;

// Bytes that one element of a fixed or growable array takes at least in the stream.
template <class E>
constexpr std::uint32_t minimumBytesOf()
{
    if constexpr (std::is_arithmetic_v<E>) {
        return sizeof(E);
    } else if constexpr (detail::IsStdArray<E>::value || detail::IsRefPtr<E>::value || detail::IsSharedPtr<E>::value) {
        return 4;
    } else if constexpr (requires { E::kMinimumBytes; }) {
        return E::kMinimumBytes;
    } else {
        return 1;
    }
}

// Bytes that one element of v.countedNested takes at least: its version byte and its form.
template <class E>
constexpr std::uint32_t minimumNestedBytesOf()
{
    if constexpr (std::same_as<E, const char*>) {
        return 1 + 4; // the count of an interned text
    } else {
        return 1 + minimumBytesOf<E>();
    }
}

// The owner form's first word when the owner is there (FF FF FF FF stands for none).
inline constexpr std::uint32_t kOwnerMarker = 0xFE880887u;

// ------------------------------------------------------------------------------------------
// The writer: every member of the current layout, in list order.
class FieldWriter {
public:
    static constexpr bool kLoads = false;

    explicit FieldWriter(BinaryOutArchive& out) : m_out(out), m_library(*TypeLibrary::instance()) {}

    BinaryOutArchive& archive() const { return m_out; }

    template <class... M>
    void field(const M&... members)
    {
        (write(members), ...);
    }

    // The base-class part: version byte, then the base's field list (for a class derived
    // directly from Dataset this is the body head: version byte 0 and the record id).
    template <class Self>
    void base(const Self& self)
    {
        using B = RecordBaseOf<Self>;
        writeVersion(layoutVersionOf<B>());
        B::fields(static_cast<const B&>(self), *this, layoutVersionOf<B>());
    }

    // A bare version byte.
    void version(std::uint8_t value) { writeVersion(value); }

    // An enumeration in its underlying width; `count` bounds the values a reader accepts.
    template <class E>
    void enumeration(const E& value, E /*count*/)
    {
        static_assert(std::is_enum_v<E>);
        m_out.saveScalar(static_cast<std::underlying_type_t<E>>(value));
    }

    // A scalar member stored in another width.
    template <class S, class M>
    void as(const M& member, Stored<S>)
    {
        m_out.saveScalar(static_cast<S>(member));
    }
    // A narrow text in a zero-terminated form.
    void as(const char* const& text, Stored<TerminatedText>) { writeTerminated(text); }
    void as(const std::string& text, Stored<TerminatedText>) { writeTerminated(text.c_str()); }
    void as(const char* const& text, Stored<CountedText>)
    {
        writeVersion(0);
        writeTerminated(text);
    }
    void as(const std::string& text, Stored<CountedText>) { as(text.c_str(), Stored<CountedText>{}); }
    void as(const std::string& text, Stored<ShortText>) { writeShort(text); }
    void as(const std::vector<std::string>& texts, Stored<ShortText>)
    {
        writeVersion(0);
        m_out.saveScalar(static_cast<std::uint32_t>(texts.size()));
        for (const std::string& text : texts) {
            writeShort(text);
        }
    }

    // A member that older layouts had: never written.
    template <class S>
    void skip(Stored<S>)
    {
    }

    // A member that appears from layout `from` on; older layouts leave the fallback (or the
    // constructor's value) in it.
    template <class M>
    void since(std::uint32_t version, std::uint32_t from, const M& member)
    {
        if (version >= from) {
            write(member);
        }
    }
    template <class M, class D>
    void since(std::uint32_t version, std::uint32_t from, const M& member, const D&)
    {
        since(version, from, member);
    }

    // A member whose references the class's release keeps (only the dropper sees the mark).
    template <class M>
    void kept(const M& member)
    {
        write(member);
    }

    template <class... M>
    void unsaved(const M&...)
    {
    }

    template <class M>
    void nested(const M& member)
    {
        writeVersion(0);
        write(member);
    }

    template <class T, class C>
    void reference(const Core::RefPtr<T, C>& member)
    {
        m_library.saveConstruct(m_out, member.get());
    }

    template <class E, class A>
    void counted(const std::vector<E, A>& member)
    {
        writeElements(member);
    }

    template <class E, class A>
    void countedNested(const std::vector<E, A>& member)
    {
        m_out.saveScalar(static_cast<std::uint32_t>(member.size()));
        for (const E& element : member) {
            writeVersion(0);
            write(element);
        }
    }

    template <class Self, class T>
    void owner(const Self&, T* const& member)
    {
        writeOwner(static_cast<const void*>(member));
    }
    template <class Self, class T, class C>
    void owner(const Self&, const Core::RefPtr<T, C>& member)
    {
        writeOwner(static_cast<const void*>(member.get()));
    }

    // Conversions of an older layout: only the reader runs them.
    template <class Self, class F>
    void onLoad(Self&, F&&)
    {
    }
    // A value of an older layout, read in its stored form and converted into members.
    template <class Self, class S, class F>
    void convert(Self&, Stored<S>, F&&)
    {
    }

    // A condition on the members read so far: only a checked reader tests it.
    template <class Self, class F>
    void require(const Self&, F&&)
    {
    }

    // Objects are never created const; the writer only sees them through const.
    template <class Self, class F>
    void repair(const Self& self, F&& fn)
    {
        fn(const_cast<Self&>(self));
    }

private:
    void writeVersion(std::uint8_t value) { m_out.writeInt8(static_cast<std::int8_t>(value)); }

    template <class M>
    void write(const M& member)
    {
        static_assert(!std::is_enum_v<M>, "an enumeration is written with v.enumeration and its range");
        if constexpr (std::is_arithmetic_v<M>) {
            m_out.saveScalar(member);
        } else if constexpr (detail::IsStdArray<M>::value) {
            m_out.saveScalar(static_cast<std::uint32_t>(member.size()));
            for (const auto& element : member) {
                writeElement(element);
            }
        } else if constexpr (detail::IsRefPtr<M>::value) {
            writeVersion(0);
            m_library.saveConstruct(m_out, member.get());
        } else if constexpr (detail::IsSharedPtr<M>::value) {
            writePointer(member);
        } else if constexpr (detail::IsVector<M>::value) {
            writeVersion(0);
            writeElements(member);
        } else if constexpr (std::same_as<M, Core::WideString>) {
            writeWideText(member);
        } else if constexpr (std::same_as<M, const char*>) {
            writeInterned(member);
        } else {
            static_assert(FieldStructure<M>, "no form for this member type");
            writeStructure(member);
        }
    }

    // The count and the elements of a growable array (references without version byte).
    template <class E, class A>
    void writeElements(const std::vector<E, A>& elements)
    {
        m_out.saveScalar(static_cast<std::uint32_t>(elements.size()));
        for (const E& element : elements) {
            if constexpr (detail::IsRefPtr<E>::value) {
                m_library.saveConstruct(m_out, element.get());
            } else {
                writeElement(element);
            }
        }
    }

    // An element of a fixed or growable array.
    template <class E>
    void writeElement(const E& element)
    {
        if constexpr (FieldStructure<E>) {
            writeStructure(element);
        } else {
            write(element);
        }
    }

    template <class S>
    void writeStructure(const S& structure)
    {
        writeVersion(layoutVersionOf<S>());
        S::fields(structure, *this, layoutVersionOf<S>());
    }

    template <class S>
    void writePointer(const std::shared_ptr<S>& pointer)
    {
        static_assert(PointedStructure<S>, "a structure pointer points to a structure with a field list or a text");
        if (!pointer) {
            m_out.saveScalar(ArchiveReference::kNull);
            return;
        }
        const BinaryOutArchive::Numbered numbered = m_out.numberObject(pointer.get());
        m_out.saveScalar(numbered.reference);
        if constexpr (std::same_as<S, Core::WideString>) {
            writeVersion(0);
            if (numbered.isNew) {
                writeTextUnits(*pointer);
            }
        } else {
            writeVersion(layoutVersionOf<S>());
            if (numbered.isNew) {
                S::fields(static_cast<const S&>(*pointer), *this, layoutVersionOf<S>());
            }
        }
    }

    void writeOwner(const void* owner);
    void writeWideText(const Core::WideString& text);
    // The count and the units of a wide text, without its version byte.
    void writeTextUnits(const Core::WideString& text);
    void writeInterned(const char* text);
    void writeTerminated(const char* text);
    void writeShort(const std::string& text);

    BinaryOutArchive& m_out;
    const TypeLibrary& m_library;
};

// ------------------------------------------------------------------------------------------
// The reader: the members of the stored layout. Game data meets damage with the system's fatal
// reports; checked input (save games, peers) refuses the whole load, and from then on every
// read delivers zeros, every count 0 and every reference null.
class FieldReader {
public:
    static constexpr bool kLoads = true;

    explicit FieldReader(BinaryInArchive& in) : m_in(in), m_library(*TypeLibrary::instance()) {}

    BinaryInArchive& archive() const { return m_in; }

    // Members in a row whose bytes are known from their types (scalars, plain structures, fixed
    // arrays of either) are read as one run: when the bytes in place hold the whole run and every
    // fixed array in it is stored with its full count, straight from there; otherwise one by
    // one, as every other member. Either way each member gets the same value.
    template <class... M>
    [[gnu::always_inline]] void field(M&... members)
    {
        if constexpr (sizeof...(M) != 0) {
            readGroup(members...);
        }
    }

    template <class Self>
    [[gnu::always_inline]] void base(Self& self)
    {
        using B = RecordBaseOf<Self>;
        const std::uint8_t version = readLayoutVersion<B>();
        if (m_in.failed()) {
            return;
        }
        B::fields(static_cast<B&>(self), *this, version);
    }

    // A bare version byte: read, handed back, never examined here.
    [[gnu::always_inline]] std::uint8_t version()
    {
        std::int8_t value = 0;
        m_in.readInt8(value);
        return static_cast<std::uint8_t>(value);
    }
    // A version byte the list states: read, not examined.
    [[gnu::always_inline]] void version(std::uint8_t) { version(); }

    template <class E>
    void enumeration(E& value, E count)
    {
        static_assert(std::is_enum_v<E>);
        using U = std::underlying_type_t<E>;
        const U stored = m_in.loadScalar<U>();
        if (static_cast<std::make_unsigned_t<U>>(stored) >= static_cast<std::make_unsigned_t<U>>(count) &&
            m_in.mode() == ReadMode::Checked) {
            m_in.refuse(LoadError::Malformed, kSerializationErrorCode, "Serialization::FieldReader::enumeration",
                        "enumeration value out of range");
            return;
        }
        value = static_cast<E>(stored);
    }

    template <class S, class M>
    void as(M& member, Stored<S>)
    {
        member = static_cast<M>(m_in.loadScalar<S>());
    }
    // Interned texts are interned again; the text ends at its first 0 byte.
    void as(const char*& text, Stored<TerminatedText>) { text = readTerminatedInterned(); }
    void as(std::string& text, Stored<TerminatedText>) { text = readTerminated(); }
    void as(const char*& text, Stored<CountedText>)
    {
        version();
        text = readTerminatedInterned();
    }
    void as(std::string& text, Stored<CountedText>)
    {
        version();
        text = readTerminated();
    }
    void as(std::string& text, Stored<ShortText>) { readShort(text); }
    // Each element starts empty before its text is read.
    void as(std::vector<std::string>& texts, Stored<ShortText>)
    {
        version();
        const std::uint32_t count = m_in.readCount(kShortTextBytes);
        std::vector<std::string>().swap(texts);
        texts.reserve(m_in.capacityFor(count, kShortTextBytes));
        for (std::uint32_t i = 0; i < count && !m_in.failed(); ++i) {
            readShort(texts.emplace_back());
        }
    }

    // Reads a dropped member of an older layout and discards it.
    template <class S>
    void skip(Stored<S>)
    {
        S discarded{};
        read(discarded);
    }

    template <class M>
    void since(std::uint32_t version, std::uint32_t from, M& member)
    {
        if (version >= from) {
            read(member);
        }
    }
    template <class M, class D>
    void since(std::uint32_t version, std::uint32_t from, M& member, const D& fallback)
    {
        if (version >= from) {
            read(member);
        } else {
            member = fallback;
        }
    }

    template <class M>
    void kept(M& member)
    {
        read(member);
    }

    // Not in the stream: the members keep what they hold (a record being loaded is new).
    template <class... M>
    void unsaved(M&...)
    {
    }

    template <class Self, class F>
    void onLoad(Self& self, F&& convert)
    {
        if (!m_in.failed()) {
            convert(self);
        }
    }
    template <class Self, class S, class F>
    void convert(Self& self, Stored<S>, F&& convert)
    {
        S stored{};
        read(stored);
        if (!m_in.failed()) {
            convert(self, stored);
        }
    }

    // Checked input whose members read so far break the condition is refused as malformed;
    // the game's own data is taken as it stands.
    template <class Self, class F>
    void require(const Self& self, F&& holds)
    {
        if (m_in.mode() == ReadMode::Checked && !m_in.failed() && !holds(self)) {
            refuseBrokenCondition();
        }
    }

    template <class M>
    void nested(M& member)
    {
        version();
        read(member);
    }

    template <class T, class C>
    void reference(Core::RefPtr<T, C>& member)
    {
        m_library.loadConstruct(m_in, member);
    }

    template <class E, class A>
    void counted(std::vector<E, A>& member)
    {
        readElements(member, m_in.readCount(minimumBytesOf<E>()));
    }

    // The array starts empty; each element starts as its type's value.
    template <class E, class A>
    void countedNested(std::vector<E, A>& member)
    {
        constexpr std::uint32_t kBytes = minimumNestedBytesOf<E>();
        const std::uint32_t count = m_in.readCount(kBytes);
        std::vector<E, A>().swap(member);
        member.reserve(m_in.capacityFor(count, kBytes));
        for (std::uint32_t i = 0; i < count && !m_in.failed(); ++i) {
            E element{};
            version();
            read(element);
            if (!m_in.failed()) {
                member.push_back(std::move(element));
            }
        }
    }

    // The member becomes the object the archive knows, or null.
    template <class Self, class T>
    void owner(const Self& self, T*& member)
    {
        member = nullptr;
        Core::ReferencedObject* known = readOwner(typeid(self));
        if (known == nullptr) {
            return;
        }
        member = dynamic_cast<T*>(known);
        if (member == nullptr) {
            refuseOwner(typeid(self), LoadError::WrongClass, kSerializationErrorCode, "the owner is of another class");
        }
    }
    template <class Self, class T, class C>
    void owner(const Self& self, Core::RefPtr<T, C>& member)
    {
        T* found = nullptr;
        owner(self, found);
        member = found;
    }

    template <class Self, class F>
    void repair(Self& self, F&& fn)
    {
        if (!m_in.failed()) {
            fn(self);
        }
    }

private:
    // A structure's version byte: the stored layout for a structure with several layouts (a
    // checked archive refuses one newer than the class's), 0 for any other.
    template <class S>
    [[gnu::always_inline]] std::uint8_t readLayoutVersion()
    {
        const std::uint8_t stored = version();
        if constexpr (requires { S::kLayoutVersion; }) {
            if (stored > layoutVersionOf<S>() && m_in.mode() == ReadMode::Checked) {
                refuseNewerLayout();
            }
            return stored;
        } else {
            return 0;
        }
    }
    // A fixed array stored longer than the member: checked input is refused; game data has the
    // surplus read and dropped, so the stream stays aligned and nothing is written past it.
    bool admitFixedCount(std::uint32_t count, std::size_t length);

    // Scalars and structures are read in place; the other forms have functions of their own.
    template <class M>
    [[gnu::always_inline]] void read(M& member)
    {
        static_assert(!std::is_enum_v<M>, "an enumeration is read with v.enumeration and its range");
        if constexpr (std::is_arithmetic_v<M>) {
            member = m_in.loadScalar<M>();
        } else if constexpr (detail::IsStdArray<M>::value) {
            readFixedArray(member);
        } else if constexpr (detail::IsRefPtr<M>::value) {
            readReference(member);
        } else if constexpr (detail::IsSharedPtr<M>::value) {
            readPointer(member);
        } else if constexpr (detail::IsVector<M>::value) {
            readVector(member);
        } else if constexpr (std::same_as<M, Core::WideString>) {
            readWideText(member);
        } else if constexpr (std::same_as<M, const char*>) {
            member = readInterned();
        } else {
            static_assert(FieldStructure<M>, "no form for this member type");
            readStructure(member);
        }
    }

    template <class E, std::size_t N>
    void readFixedArray(std::array<E, N>& member)
    {
        const std::uint32_t count = m_in.readCount(minimumBytesOf<E>());
        if (!admitFixedCount(count, member.size())) {
            return;
        }
        for (std::uint32_t i = 0; i < count && !m_in.failed(); ++i) {
            if (i < member.size()) {
                readElement(member[i]);
            } else {
                E surplus{};
                readElement(surplus);
            }
        }
    }

    template <class T, class C>
    void readReference(Core::RefPtr<T, C>& member)
    {
        version();
        m_library.loadConstruct(m_in, member);
    }

    template <class E, class A>
    void readVector(std::vector<E, A>& member)
    {
        version();
        readElements(member, m_in.readCount(minimumBytesOf<E>()));
    }

    // The members of a field group, in runs (see field).
    template <class First, class... Rest>
    [[gnu::always_inline]] void readGroup(First& first, Rest&... rest)
    {
        constexpr std::size_t kRun = detail::inPlaceRunLength<First, Rest...>();
        if constexpr (kRun == 0) {
            read(first);
            if constexpr (sizeof...(Rest) != 0) {
                readGroup(rest...);
            }
        } else {
            constexpr std::size_t kBytes = detail::inPlaceBytesOfFirst<First, Rest...>(kRun);
            const unsigned char* bytes = m_in.peek(kBytes);
            if (bytes != nullptr && fullCounts<kRun>(bytes, first, rest...)) {
                m_in.consume(kBytes);
                takeRun<kRun>(bytes, first, rest...);
            } else {
                readEach<kRun>(first, rest...);
            }
        }
    }

    // True when every fixed array among the first n members is stored with its full count.
    template <std::size_t N, class First, class... Rest>
    [[gnu::always_inline]] static bool fullCounts(const unsigned char* bytes, const First&, const Rest&... rest)
    {
        if (!fitsInPlace<First>(bytes)) {
            return false;
        }
        if constexpr (N > 1) {
            return fullCounts<N - 1>(bytes + detail::kInPlaceBytes<First>, rest...);
        } else {
            return true;
        }
    }

    // Takes the first n members from bytes that hold them whole, then reads the rest.
    template <std::size_t N, class First, class... Rest>
    [[gnu::always_inline]] void takeRun(const unsigned char* bytes, First& first, Rest&... rest)
    {
        takeInPlace(bytes, first);
        if constexpr (N > 1) {
            takeRun<N - 1>(bytes + detail::kInPlaceBytes<First>, rest...);
        } else if constexpr (sizeof...(Rest) != 0) {
            readGroup(rest...);
        }
    }

    // Whether the bytes of a member whose bytes are known hold every fixed array in it with its
    // full count.
    template <class M>
    [[gnu::always_inline]] static bool fitsInPlace(const unsigned char* bytes)
    {
        if constexpr (!detail::holdsCount<M>()) {
            return true;
        } else if constexpr (detail::IsStdArray<M>::value) {
            using E = typename M::value_type;
            if (decodeLittleEndianAt<std::uint32_t>(bytes) != std::tuple_size_v<M>) {
                return false;
            }
            if constexpr (detail::holdsCount<E>()) {
                for (std::size_t i = 0; i < std::tuple_size_v<M>; ++i) {
                    if (!fitsInPlace<E>(bytes + sizeof(std::uint32_t) + i * detail::kInPlaceBytes<E>)) {
                        return false;
                    }
                }
            }
            return true;
        } else {
            return membersFitInPlace(bytes + 1, typename M::StoredMembers{});
        }
    }

    template <auto... P>
    [[gnu::always_inline]] static bool membersFitInPlace(const unsigned char* bytes, Members<P...>)
    {
        bool fits = true;
        std::size_t at = 0;
        ((fits = fits && fitsInPlace<detail::MemberOf<P>>(bytes + at), at += detail::kInPlaceBytes<detail::MemberOf<P>>),
         ...);
        return fits;
    }

    // A member whose bytes are known, from bytes that hold it whole (a plain structure's version
    // byte is not examined, as for every structure of one layout).
    template <class M>
    [[gnu::always_inline]] static void takeInPlace(const unsigned char* bytes, M& member)
    {
        if constexpr (std::is_arithmetic_v<M>) {
            member = decodeLittleEndianAt<M>(bytes);
        } else if constexpr (detail::IsStdArray<M>::value) {
            using E = typename M::value_type;
            const unsigned char* elements = bytes + sizeof(std::uint32_t);
            if constexpr (std::is_arithmetic_v<E> && std::endian::native == std::endian::little &&
                          !std::is_same_v<E, bool>) {
                std::memcpy(member.data(), elements, sizeof(E) * member.size());
            } else {
                for (std::size_t i = 0; i < member.size(); ++i) {
                    takeInPlace(elements + i * detail::kInPlaceBytes<E>, member[i]);
                }
            }
        } else {
            takeMembersInPlace(bytes + 1, member, typename M::StoredMembers{});
        }
    }

    template <class S, auto... P>
    [[gnu::always_inline]] static void takeMembersInPlace(const unsigned char* bytes, S& structure, Members<P...>)
    {
        std::size_t at = 0;
        ((takeInPlace(bytes + at, structure.*P), at += detail::kInPlaceBytes<detail::MemberOf<P>>), ...);
    }

    // Reads the first n members one by one, then the rest.
    template <std::size_t N, class First, class... Rest>
    [[gnu::always_inline]] void readEach(First& first, Rest&... rest)
    {
        read(first);
        if constexpr (N > 1) {
            readEach<N - 1>(rest...);
        } else if constexpr (sizeof...(Rest) != 0) {
            readGroup(rest...);
        }
    }

    // The elements of a growable array whose count has been read (references without version
    // byte); the array starts empty.
    template <class E, class A>
    void readElements(std::vector<E, A>& member, std::uint32_t count)
    {
        std::vector<E, A>().swap(member);
        if constexpr (std::is_arithmetic_v<E> && !std::is_same_v<E, bool> && std::endian::native == std::endian::little) {
            // Scalars that the bytes in place hold whole are copied at once.
            const std::size_t bytes = std::size_t{count} * sizeof(E);
            if (const unsigned char* elements = m_in.peek(bytes); elements != nullptr && count != 0) {
                member.resize(count);
                std::memcpy(member.data(), elements, bytes);
                m_in.consume(bytes);
                return;
            }
        }
        member.reserve(m_in.capacityFor(count, minimumBytesOf<E>()));
        for (std::uint32_t i = 0; i < count && !m_in.failed(); ++i) {
            E element{};
            if constexpr (detail::IsRefPtr<E>::value) {
                m_library.loadConstruct(m_in, element);
            } else {
                readElement(element);
            }
            member.push_back(std::move(element));
        }
    }

    template <class E>
    [[gnu::always_inline]] void readElement(E& element)
    {
        if constexpr (FieldStructure<E>) {
            readStructure(element);
        } else {
            read(element);
        }
    }

    template <class S>
    [[gnu::always_inline]] void readStructure(S& structure)
    {
        const std::uint8_t version = readLayoutVersion<S>();
        if (m_in.failed()) {
            return;
        }
        S::fields(structure, *this, version);
    }

    // A structure met twice loads as one shared structure.
    template <class S>
    void readPointer(std::shared_ptr<S>& pointer)
    {
        static_assert(PointedStructure<S>, "a structure pointer points to a structure with a field list or a text");
        pointer.reset();
        const auto reference = m_in.loadScalar<std::uint32_t>();
        if (m_in.failed() || reference == ArchiveReference::kNull) {
            return;
        }
        const std::uint8_t version = readLayoutVersion<S>();
        if (m_in.failed()) {
            return;
        }
        const BinaryInArchive::Structure* known = m_in.findStructure(reference);
        if ((known != nullptr && *known->type != typeid(S)) || m_in.findObject(reference) != nullptr) {
            refuseStructureType();
            return;
        }
        if (known != nullptr) {
            pointer = std::static_pointer_cast<S>(known->object);
            return;
        }
        BinaryInArchive::BodyScope scope(m_in);
        if (!scope.entered()) {
            return;
        }
        auto structure = std::make_shared<S>();
        m_in.registerStructure(reference, structure, typeid(S));
        if constexpr (std::same_as<S, Core::WideString>) {
            readTextUnits(*structure);
        } else {
            S::fields(*structure, *this, version);
        }
        pointer = std::move(structure);
    }

    // The object of an owner form, or null (none stored, or refused).
    Core::ReferencedObject* readOwner(const std::type_info& loading);
    void refuseOwner(const std::type_info& loading, LoadError reason, std::uint32_t code, const char* text);
    void refuseStructureType();
    void refuseNewerLayout();
    void refuseBrokenCondition();
    void readWideText(Core::WideString& text);
    void readTextUnits(Core::WideString& text);
    const char* readInterned();
    std::string readTerminated();
    const char* readTerminatedInterned();
    void readShort(std::string& text);
    std::string readTextBytes(std::uint32_t count);

    static constexpr std::uint32_t kShortTextBytes = 5; // the version byte and the count

    BinaryInArchive& m_in;
    const TypeLibrary& m_library;
};

// ------------------------------------------------------------------------------------------
// What the two reference walks share: they neither read nor write, so version bytes, stored
// widths and conversions mean nothing to them; each visits the members of the current layout
// (Derived::visit) and decides what a kept member is (Derived::visitKept).
template <class Derived>
class ReferenceWalk {
public:
    static constexpr bool kLoads = false;

    template <class... M>
    void field(M&... members)
    {
        (walker().visit(members), ...);
    }

    template <class Self>
    void base(Self& self)
    {
        baseFields(self);
    }

    void version(std::uint8_t) {}
    template <class E>
    void enumeration(E&, std::remove_const_t<E>)
    {
    }
    template <class S, class M>
    void as(M&, Stored<S>)
    {
    }
    template <class S>
    void skip(Stored<S>)
    {
    }
    template <class M>
    void since(std::uint32_t version, std::uint32_t from, M& member)
    {
        if (version >= from) {
            walker().visit(member);
        }
    }
    template <class M, class D>
    void since(std::uint32_t version, std::uint32_t from, M& member, const D&)
    {
        since(version, from, member);
    }
    template <class M>
    void kept(M& member)
    {
        walker().visitKept(member);
    }
    template <class... M>
    void unsaved(M&... members)
    {
        (walker().visit(members), ...);
    }

    template <class M>
    void nested(M& member)
    {
        walker().visit(member);
    }
    template <class M>
    void reference(M& member)
    {
        walker().visit(member);
    }
    template <class M>
    void counted(M& member)
    {
        walker().visit(member);
    }
    template <class M>
    void countedNested(M& member)
    {
        walker().visit(member);
    }
    // A plain owner pointer holds no reference; a counted owner is dropped and collected like
    // every other counted member.
    template <class Self, class T>
    void owner(Self&, T* const&)
    {
    }
    template <class Self, class M>
        requires detail::IsRefPtr<std::remove_const_t<M>>::value
    void owner(Self&, M& member)
    {
        walker().visit(member);
    }

    template <class Self, class F>
    void onLoad(Self&, F&&)
    {
    }
    template <class Self, class S, class F>
    void convert(Self&, Stored<S>, F&&)
    {
    }
    template <class Self, class F>
    void require(const Self&, F&&)
    {
    }
    template <class Self, class F>
    void repair(Self&, F&&)
    {
    }

protected:
    // A structure's fields, in the current layout.
    template <class S>
    void structure(S& structure)
    {
        std::remove_const_t<S>::fields(structure, walker(), layoutVersionOf<std::remove_const_t<S>>());
    }

private:
    Derived& walker() { return static_cast<Derived&>(*this); }

    template <class Self>
    void baseFields(Self& self)
    {
        using B = RecordBaseOf<Self>;
        using Part = std::conditional_t<std::is_const_v<Self>, const B, B>;
        B::fields(static_cast<Part&>(self), walker(), layoutVersionOf<B>());
    }
};

// The reference dropper: releases every counted reference an object holds (also inside the
// structures it holds) and touches nothing else; structure pointers are let go as well, so
// structures that point to each other cannot keep themselves alive. Takes apart the objects of
// a refused load and the records of a graph being taken down.
class ReferenceDropper : public ReferenceWalk<ReferenceDropper> {
public:
    enum class Kept : std::uint8_t {
        Respect, // the class's own release: members marked kept stay
        Drop,    // a refused load or a teardown: everything goes
    };

    explicit ReferenceDropper(Kept kept = Kept::Respect) : m_kept(kept) {}

    template <class M>
    void visit(M& member)
    {
        if constexpr (holdsNoReference<M>()) {
            // holds no reference
        } else if constexpr (detail::IsStdArray<M>::value) {
            for (auto& element : member) {
                visit(element);
            }
        } else if constexpr (detail::IsRefPtr<M>::value) {
            member.reset();
        } else if constexpr (detail::IsSharedPtr<M>::value) {
            // Let go first: a structure reached again through itself is then already empty.
            M held = std::move(member);
            if (held) {
                structure(*held);
            }
        } else if constexpr (detail::IsVector<M>::value) {
            using E = typename M::value_type;
            if constexpr (holdsNoReference<E>()) {
                // holds no reference
            } else if constexpr (detail::IsRefPtr<E>::value || detail::IsSharedPtr<E>::value) {
                M held;
                held.swap(member);
                for (auto& element : held) {
                    visit(element);
                }
            } else {
                for (auto& element : member) {
                    visit(element);
                }
            }
        } else {
            static_assert(FieldStructure<M>, "no form for this member type");
            structure(member);
        }
    }

    template <class M>
    void visitKept(M& member)
    {
        if (m_kept == Kept::Drop) {
            visit(member);
        }
    }

private:
    Kept m_kept;
};

// The reference collector: every counted object a class holds, directly or through its
// structures (each shared structure visited once), null references left out.
class ReferenceCollector : public ReferenceWalk<ReferenceCollector> {
public:
    explicit ReferenceCollector(std::vector<Core::ReferencedObject*>& out) : m_out(out) {}

    template <class M>
    void visit(const M& member)
    {
        if constexpr (holdsNoReference<M>()) {
            // holds no reference
        } else if constexpr (detail::IsStdArray<M>::value) {
            for (const auto& element : member) {
                visit(element);
            }
        } else if constexpr (detail::IsRefPtr<M>::value) {
            if (member) {
                m_out.push_back(member.get());
            }
        } else if constexpr (detail::IsSharedPtr<M>::value) {
            if (member && m_structures.insert(member.get()).second) {
                structure(static_cast<const typename M::element_type&>(*member));
            }
        } else if constexpr (detail::IsVector<M>::value) {
            if constexpr (!holdsNoReference<typename M::value_type>()) {
                for (const auto& element : member) {
                    visit(element);
                }
            }
        } else {
            static_assert(FieldStructure<M>, "no form for this member type");
            structure(member);
        }
    }

    template <class M>
    void visitKept(const M& member)
    {
        visit(member);
    }

private:
    std::vector<Core::ReferencedObject*>& m_out;
    std::unordered_set<const void*> m_structures;
};

} // namespace Serialization
