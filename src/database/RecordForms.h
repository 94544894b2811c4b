#pragma once
// The forms in which record bodies write their members. A body writes its members in the
// order of its class's layout table: for a class derived directly from Dataset (or through
// Event) the body head first, for a class derived from another record class a version byte 0
// and then that class's whole body. Saving always writes the current layout; the version a
// body is handed on load decides what an older layout means.
#include "core/RefPtr.h"
#include "core/WideString.h"
#include "database/Data.h"
#include "services/serialization/Archives/Binary/ArchiveReference.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/ErrorCodes.h"
#include "services/serialization/TypeLibrary.h"

#include <concepts>
#include <cstdint>
#include <memory>
#include <span>
#include <typeinfo>
#include <vector>

namespace Database {

using Serialization::ArchiveScalar;
using Serialization::BinaryInArchive;
using Serialization::BinaryOutArchive;

// A structure held by value or through a plain structure pointer: not a record, not counted.
//   kLayoutVersion      the version byte its saver writes
//   save(out)           writes its fields
//   load(in, version)   reads fields of the stored layout version
template <class S>
concept ArchiveStructure = std::default_initializable<S> && requires(const S& cs, S& s, BinaryOutArchive& out,
                                                                     BinaryInArchive& in, std::uint8_t version) {
    { S::kLayoutVersion } -> std::convertible_to<std::uint8_t>;
    cs.save(out);
    s.load(in, version);
};

// Version byte: the layout version of the member that follows.
inline void saveVersion(BinaryOutArchive& out, std::uint8_t version = 0)
{
    out.writeInt8(static_cast<std::int8_t>(version));
}

inline std::uint8_t loadVersion(BinaryInArchive& in)
{
    std::int8_t version = 0;
    in.readInt8(version);
    return static_cast<std::uint8_t>(version);
}

// Body head: version byte 0, u32 record id. A loaded record keeps change bits 0.
inline void saveHead(BinaryOutArchive& out, const Data& record)
{
    saveVersion(out);
    out.saveScalar(record.id());
}

inline void loadHead(BinaryInArchive& in, Data& record)
{
    loadVersion(in);
    record.setId(in.loadScalar<std::uint32_t>());
}

template <ArchiveScalar T>
void saveScalar(BinaryOutArchive& out, T value)
{
    out.saveScalar(value);
}

template <ArchiveScalar T>
void loadScalar(BinaryInArchive& in, T& value)
{
    value = in.loadScalar<T>();
}

namespace detail {

// A stored count larger than a fixed array: checked input is refused; game data has the
// surplus read and dropped, so the stream stays aligned and nothing is written past the array.
inline bool admitFixedCount(BinaryInArchive& in, std::uint32_t count, std::size_t length)
{
    if (count > length && in.mode() == Serialization::ReadMode::Checked) {
        in.refuse(Serialization::LoadError::Malformed, Serialization::kSerializationErrorCode,
                  "Database::loadFixedArray", "fixed array count larger than the array");
        return false;
    }
    return true;
}

} // namespace detail

// Fixed array of scalars: u32 count (the length), then the elements. Fewer stored elements
// leave the rest at their values.
template <ArchiveScalar T>
void saveFixedArray(BinaryOutArchive& out, std::span<const T> elements)
{
    out.saveScalar(static_cast<std::uint32_t>(elements.size()));
    for (const T& element : elements) {
        out.saveScalar(element);
    }
}

template <ArchiveScalar T>
void loadFixedArray(BinaryInArchive& in, std::span<T> elements)
{
    const std::uint32_t count = in.readCount(sizeof(T));
    if (!detail::admitFixedCount(in, count, elements.size())) {
        return;
    }
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        const T value = in.loadScalar<T>();
        if (i < elements.size()) {
            elements[i] = value;
        }
    }
}

// Nested structure held by value: version byte, then its fields.
template <ArchiveStructure S>
void saveStructure(BinaryOutArchive& out, const S& structure)
{
    saveVersion(out, S::kLayoutVersion);
    structure.save(out);
}

template <ArchiveStructure S>
void loadStructure(BinaryInArchive& in, S& structure)
{
    const std::uint8_t version = loadVersion(in);
    structure.load(in, version);
}

// Fixed array of structures: u32 count (the length), then per element version byte and fields.
template <ArchiveStructure S>
void saveFixedStructures(BinaryOutArchive& out, std::span<const S> elements)
{
    out.saveScalar(static_cast<std::uint32_t>(elements.size()));
    for (const S& element : elements) {
        saveStructure(out, element);
    }
}

template <ArchiveStructure S>
void loadFixedStructures(BinaryInArchive& in, std::span<S> elements)
{
    const std::uint32_t count = in.readCount(1);
    if (!detail::admitFixedCount(in, count, elements.size())) {
        return;
    }
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        if (i < elements.size()) {
            loadStructure(in, elements[i]);
        } else {
            S surplus;
            loadStructure(in, surplus);
        }
    }
}

// Record reference: version byte 0, then the type library's record-reference form. The
// first reference to a record carries its body; every later one takes 10 bytes.
template <class T, class C>
void saveReference(BinaryOutArchive& out, const Core::RefPtr<T, C>& member)
{
    saveVersion(out);
    Serialization::TypeLibrary::instance()->saveConstruct(out, member.get());
}

// The member takes a reference to the record read and releases what it held.
template <class T, class C>
void loadReference(BinaryInArchive& in, Core::RefPtr<T, C>& member)
{
    loadVersion(in);
    Serialization::TypeLibrary::instance()->loadConstruct(in, member);
}

// Array of record references: version byte 0, u32 count, then per element the
// record-reference form without a version byte (a later reference takes 9 bytes).
template <class T, class C>
void saveReferences(BinaryOutArchive& out, const std::vector<Core::RefPtr<T, C>>& array)
{
    saveVersion(out);
    out.saveScalar(static_cast<std::uint32_t>(array.size()));
    const Serialization::TypeLibrary& library = *Serialization::TypeLibrary::instance();
    for (const Core::RefPtr<T, C>& element : array) {
        library.saveConstruct(out, element.get());
    }
}

// Null elements load as null entries.
template <class T, class C>
void loadReferences(BinaryInArchive& in, std::vector<Core::RefPtr<T, C>>& array)
{
    loadVersion(in);
    const std::uint32_t count = in.readCount(4);
    array.clear();
    array.reserve(in.capacityFor(count, 4));
    const Serialization::TypeLibrary& library = *Serialization::TypeLibrary::instance();
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        Core::RefPtr<T, C> element;
        library.loadConstruct(in, element);
        array.push_back(std::move(element));
    }
}

// Growable array of scalars: version byte 0, u32 count, the elements.
template <ArchiveScalar T>
void saveScalars(BinaryOutArchive& out, const std::vector<T>& array)
{
    saveVersion(out);
    out.saveScalar(static_cast<std::uint32_t>(array.size()));
    for (const T& element : array) {
        out.saveScalar(element);
    }
}

template <ArchiveScalar T>
void loadScalars(BinaryInArchive& in, std::vector<T>& array)
{
    loadVersion(in);
    const std::uint32_t count = in.readCount(sizeof(T));
    std::vector<T>().swap(array);
    array.reserve(in.capacityFor(count, sizeof(T)));
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        array.push_back(in.loadScalar<T>());
    }
}

// Growable array of structures: version byte 0, u32 count, per element version byte and fields.
template <ArchiveStructure S>
void saveStructures(BinaryOutArchive& out, const std::vector<S>& array)
{
    saveVersion(out);
    out.saveScalar(static_cast<std::uint32_t>(array.size()));
    for (const S& element : array) {
        saveStructure(out, element);
    }
}

template <ArchiveStructure S>
void loadStructures(BinaryInArchive& in, std::vector<S>& array)
{
    loadVersion(in);
    const std::uint32_t count = in.readCount(1);
    std::vector<S>().swap(array);
    array.reserve(in.capacityFor(count, 1));
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        S element;
        loadStructure(in, element);
        array.push_back(std::move(element));
    }
}

// Wide text: version byte 0, u32 count of code units with the terminating 0, then the units
// only when the count is above 1.
void saveWideText(BinaryOutArchive& out, const Core::WideString& text);
// A count of 0 or 1 reads nothing more and leaves the text as it is; otherwise the text
// becomes the first count - 1 units and a terminating 0.
void loadWideText(BinaryInArchive& in, Core::WideString& text);

// Plain structure pointer: u32 object reference (FF FF FF FF for null); when not null the
// structure's version byte and, the first time the archive meets it, its fields. Structures
// share the archive's numbering with the records; a structure met twice loads as one shared
// structure.
template <ArchiveStructure S>
void saveStructurePointer(BinaryOutArchive& out, const std::shared_ptr<S>& pointer)
{
    if (!pointer) {
        out.saveScalar(Serialization::ArchiveReference::kNull);
        return;
    }
    const BinaryOutArchive::Numbered numbered = out.numberObject(pointer.get());
    out.saveScalar(numbered.reference);
    saveVersion(out, S::kLayoutVersion);
    if (numbered.isNew) {
        pointer->save(out);
    }
}

template <ArchiveStructure S>
void loadStructurePointer(BinaryInArchive& in, std::shared_ptr<S>& pointer)
{
    pointer.reset();
    const auto reference = in.loadScalar<std::uint32_t>();
    if (in.failed() || reference == Serialization::ArchiveReference::kNull) {
        return;
    }
    const std::uint8_t version = loadVersion(in);
    if (in.failed()) {
        return;
    }
    const BinaryInArchive::Structure* known = in.findStructure(reference);
    if ((known != nullptr && *known->type != typeid(S)) || in.findObject(reference) != nullptr) {
        in.refuse(Serialization::LoadError::WrongClass, Serialization::kSerializationErrorCode,
                  "Database::loadStructurePointer", "Failed to load structure. Type mismatch!");
        return;
    }
    if (known != nullptr) {
        pointer = std::static_pointer_cast<S>(known->object);
        return;
    }
    BinaryInArchive::BodyScope scope(in);
    if (!scope.entered()) {
        return;
    }
    auto structure = std::make_shared<S>();
    in.registerStructure(reference, structure, typeid(S));
    structure->load(in, version);
    pointer = std::move(structure);
}

} // namespace Database
