/*
 * Defines record types that hold each other through counted references, and the small structures
 * they carry, each with a save and a load that walk the same fields in the same order. Loaded
 * records can form cycles that reference counts alone would never free. A caller therefore gathers
 * the graph through collect, then calls takeApart on each record to break it. Construction and
 * destruction keep a shared live count, which shows whether every record went away. The types must
 * be registered with the type library before an archive can create them by name.
 */
#pragma once
// Records of the archive fuzz target: together their bodies use every record form, and any of
// them may refer to any other, so a damaged stream can build any graph.
#include "database/Dataset.h"
#include "database/RecordArray.h"
#include "database/RecordForms.h"
#include "services/serialization/InternedString.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace ArchiveFuzz {

using Database::BinaryInArchive;
using Database::BinaryOutArchive;

// Records alive now; inline, so every source file that includes this header shares the one
// counter.
inline int g_live = 0;

class Record : public Database::Dataset {
public:
    Record() { ++g_live; }
    ~Record() override { --g_live; }
    // The records this one holds, directly or through its structures.
    virtual void collect(std::vector<Record*>& out) const = 0;
    // Lets go of the records held here. The caller needs its own reference meanwhile: in a cycle,
    // the dropped one may be the last that keeps this record alive.
    virtual void takeApart() = 0;
};

// A structure rather than a record, so it is not part of g_live. Its subject is a counted
// reference and may lead back to the record that holds the note.
struct Note {
    static constexpr std::uint8_t kLayoutVersion = 0;

    void save(BinaryOutArchive& out) const
    {
        Database::saveReference(out, subject);
        out.saveScalar(value);
    }
    void load(BinaryInArchive& in, std::uint8_t)
    {
        Database::loadReference(in, subject);
        value = in.loadScalar<std::int32_t>();
    }

    Core::RefPtr<Record> subject;
    std::int32_t value = 0;
};

struct Cell {
    static constexpr std::uint8_t kLayoutVersion = 1;

    void save(BinaryOutArchive& out) const
    {
        out.saveScalar(x);
        out.saveScalar(y);
    }
    void load(BinaryInArchive& in, std::uint8_t version)
    {
        // Layout 0 packed both values into one 32-bit number, x in the high half: 0x00030007 gives
        // x = 3 and y = 7.
        if (version == 0) {
            const auto packed = in.loadScalar<std::uint32_t>();
            x = static_cast<std::uint16_t>(packed >> 16);
            y = static_cast<std::uint16_t>(packed);
            return;
        }
        x = in.loadScalar<std::uint16_t>();
        y = in.loadScalar<std::uint16_t>();
    }

    std::uint16_t x = 0xFFFF;
    std::uint16_t y = 0xFFFF;
};

// Empty notes and notes without a subject add nothing; a note listed twice adds its subject twice.
inline void collectNotes(const std::vector<std::shared_ptr<Note>>& notes, std::vector<Record*>& out)
{
    for (const auto& note : notes) {
        if (note && note->subject) {
            out.push_back(note->subject.get());
        }
    }
}

class Town;

class World : public Record {
public:
    static constexpr std::uint32_t kTypeVersion = 4;

    void saveBody(BinaryOutArchive& out, std::uint32_t) const
    {
        Database::saveHead(out, *this);
        Database::saveReferences(out, things);
        Database::saveReference(out, capital);
        Database::saveWideText(out, name);
        // The tag is stored as a length and its bytes without the terminator: "abc" writes 3 and
        // then three bytes.
        const auto length = static_cast<std::uint32_t>(std::strlen(tag));
        out.saveScalar(length);
        out.saveBinary(tag, static_cast<int>(length));
        Database::saveScalars(out, values);
        Database::saveFixedArray<std::uint16_t>(out, stock);
        Database::saveStructures(out, cells);
        Database::saveFixedStructures<Cell>(out, corners);
        // The notes are written by hand as a version, a count and one pointer each; loadBody must
        // read them in just this order.
        Database::saveVersion(out);
        out.saveScalar(static_cast<std::uint32_t>(notes.size()));
        for (const auto& note : notes) {
            Database::saveStructurePointer(out, note);
        }
    }
    void loadBody(BinaryInArchive& in, std::uint32_t)
    {
        Database::loadHead(in, *this);
        Database::loadReferences(in, things);
        Database::loadReference(in, capital);
        Database::loadWideText(in, name);
        // The tag points at interned text, which the record does not own and must not free.
        tag = Serialization::readInternedString(in);
        Database::loadScalars(in, values);
        Database::loadFixedArray<std::uint16_t>(in, stock);
        Database::loadStructures(in, cells);
        Database::loadFixedStructures<Cell>(in, corners);
        Database::loadVersion(in);
        const std::uint32_t count = in.readCount(4);
        notes.clear();
        // The reservation goes through capacityFor instead of trusting the stream's count
        // directly.
        notes.reserve(in.capacityFor(count, 4));
        // Stops as soon as the archive has failed, so a large count in a damaged stream does not
        // go on filling the list with empty notes.
        for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
            std::shared_ptr<Note> note;
            Database::loadStructurePointer(in, note);
            notes.push_back(std::move(note));
        }
    }
    // Only the members that can hold records are emptied; the plain values stay as they were.
    void dropReferences()
    {
        things.clear();
        capital.reset();
        notes.clear();
    }
    void collect(std::vector<Record*>& out) const override;
    void takeApart() override { dropReferences(); }

    Database::RecordArray<Record> things;
    Core::RefPtr<Town> capital;
    Core::WideString name;
    const char* tag = "";
    std::vector<std::uint32_t> values;
    std::array<std::uint16_t, 4> stock = {};
    std::vector<Cell> cells;
    std::array<Cell, 2> corners = {};
    std::vector<std::shared_ptr<Note>> notes;
};

// Version 2 added the rating; before it a flag byte stood there.
class Town : public Record {
public:
    static constexpr std::uint32_t kTypeVersion = 2;

    void saveBody(BinaryOutArchive& out, std::uint32_t) const
    {
        Database::saveHead(out, *this);
        Database::saveReference(out, world);
        Database::saveStructurePointer(out, note);
        out.saveScalar(rating);
    }
    void loadBody(BinaryInArchive& in, std::uint32_t version)
    {
        Database::loadHead(in, *this);
        Database::loadReference(in, world);
        Database::loadStructurePointer(in, note);
        // The byte is read in every version so that the stream stays in step. Version 1 with a
        // stored 1 still gives a rating of 50, while version 2 with a stored 80 gives 80.
        const auto stored = in.loadScalar<std::uint8_t>();
        rating = version >= 2 ? stored : 50;
    }
    void dropReferences()
    {
        world.reset();
        note.reset();
    }
    void collect(std::vector<Record*>& out) const override
    {
        if (world) {
            out.push_back(world.get());
        }
        if (note && note->subject) {
            out.push_back(note->subject.get());
        }
    }
    void takeApart() override { dropReferences(); }

    // Together with World::capital this can close a cycle: the world holds the town and the town
    // holds the world.
    Core::RefPtr<World> world;
    std::shared_ptr<Note> note;
    std::uint8_t rating = 50;
};

// The smallest way to build chains and loops: next may be any record, even the link itself.
class Link : public Record {
public:
    static constexpr std::uint32_t kTypeVersion = 0;

    void saveBody(BinaryOutArchive& out, std::uint32_t) const
    {
        Database::saveHead(out, *this);
        Database::saveReference(out, next);
    }
    void loadBody(BinaryInArchive& in, std::uint32_t)
    {
        Database::loadHead(in, *this);
        Database::loadReference(in, next);
    }
    void dropReferences() { next.reset(); }
    void collect(std::vector<Record*>& out) const override
    {
        if (next) {
            out.push_back(next.get());
        }
    }
    void takeApart() override { dropReferences(); }

    Core::RefPtr<Record> next;
};

// Defined down here because turning a Town pointer into a Record pointer needs the complete Town
// class. One record may be added several times, for instance as a thing and as the capital, so a
// walk over the graph has to remember what it has visited.
inline void World::collect(std::vector<Record*>& out) const
{
    for (const auto& thing : things) {
        if (thing) {
            out.push_back(thing.get());
        }
    }
    if (capital) {
        out.push_back(capital.get());
    }
    collectNotes(notes, out);
}

// Record is abstract and cannot be created from a stream, so just the concrete types are
// registered.
inline void registerRecords(Serialization::TypeLibrary& library)
{
    library.registerType<World>("World");
    library.registerType<Town>("Town");
    library.registerType<Link>("Link");
}

} // namespace ArchiveFuzz
