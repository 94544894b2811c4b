#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Core {

class FsWriterHandle;

// One section of an INI document: key/value pairs found by key (byte-wise, case-sensitive).
class IniSection {
public:
    explicit IniSection(std::string name) : m_name(std::move(name)) {}
    IniSection(const IniSection&) = delete;
    IniSection& operator=(const IniSection&) = delete;

    const std::string& name() const { return m_name; }
    // The value of the key, or null for a missing key or one that begins with "+".
    const char* getValue(const char* key) const;

    struct Pair {
        std::string key;
        std::string value;
    };
    // The pairs in index order (the order in which their keys were first entered).
    std::span<const Pair> pairs() const { return {m_pairs, m_count}; }

private:
    friend class IniDocument;
    IniSection() = default;

    // Numbers the repeated keys of the pairs as read and folds keys read twice; `keys` is room
    // for the work.
    void finish(std::vector<std::string*>& keys);
    void enter(Pair pair);
    // The index of the key's pair among the first `count`; `count` when it is not there.
    std::size_t findAmong(std::string_view key, std::size_t count) const;
    // The pair at count - 1 joins the index, which is built once a section has many pairs.
    void indexUpTo(std::size_t count);

    // A section of few pairs is searched in order; a larger one through the index.
    static constexpr std::size_t kFewPairs = 16;

    std::string m_name;
    // The pairs: as parsed, a run of the document's shared list; once a pair is entered later,
    // the section's own list.
    Pair* m_pairs = nullptr;
    std::size_t m_count = 0;
    std::vector<Pair> m_own;
    std::unique_ptr<std::unordered_map<std::string, std::size_t>> m_index;
};

// INI text read into sections of key/value pairs. A ";" starts a comment anywhere in a line;
// sections and keys whose names begin with "+" repeat and are numbered from 0 in text order.
class IniDocument {
public:
    IniDocument() = default;
    IniDocument(const IniDocument&) = delete;
    IniDocument& operator=(const IniDocument&) = delete;

    // Clears the document, then parses length bytes of text (up to a zero byte among them). A
    // document parsed again reuses the storage of the last parse; clear releases it.
    void parse(std::size_t length, const char* text);
    void clear();

    // Makes the named section current; false (no current section) when there is none.
    bool selectSection(const char* name);
    IniSection* currentSection() const { return m_current; }
    // The sections in text order, then those entered later.
    const std::vector<IniSection*>& sections() const { return m_sections; }

    // Typed array reads: elements are separated by ",". Missing sections or keys give the
    // defaults (strings: empty) and false.
    bool getUIntArray(const char* section, const char* key, std::uint32_t* out, int count, std::uint32_t defaultValue);
    bool getFloatArray(const char* section, const char* key, float* out, int count, float defaultValue);
    bool getStringArray(const char* section, const char* key, std::string* out, int count);

    // False when the section or key is empty or begins with "+".
    bool setValue(const char* section, const char* key, const char* value);
    bool setString(const char* value, const char* section, const char* key);
    bool setInt(const char* section, const char* key, std::int32_t value);

    // The document as text: "[name]\r\n" per section, then "key = value\r\n" per pair.
    std::string toText() const;
    // Writes the text to the stream; nothing for no stream.
    void write(FsWriterHandle* stream) const;

private:
    // Sections by name, found through open addressing over the sections' own names: an entry
    // costs no allocation of its own. A name in it must not change while it is there.
    class SectionIndex {
    public:
        void clear();
        // Empties the index, keeping its room.
        void reset();
        void reserve(std::size_t count);
        IniSection* find(std::string_view name) const;
        // The slot holding the name's section, or an empty slot where it would go.
        IniSection*& slot(std::string_view name);
        // Fills an empty slot that `slot` gave.
        void fill(IniSection*& slot, IniSection* section);

    private:
        // A slot keeps its name's hash, so that a search reads the sections only on a match.
        struct Slot {
            IniSection* section = nullptr;
            std::size_t hash = 0;
        };
        std::size_t position(std::string_view name, std::size_t hash) const;

        std::vector<Slot> m_slots;
        std::size_t m_used = 0;
    };

    const char* findValue(const char* section, const char* key);
    void parseText(char* text, char* end);
    void parseSectionLine(char* line);
    void addParsedPair(IniSection& section, const char* key, const char* value);
    void finish();
    IniSection* newSection(std::string name);
    // Empties the document but keeps its storage for the next parse.
    void reset();

    // The text being parsed, cut into lines in place.
    std::vector<char> m_text;
    IniSection* m_current = nullptr;
    // The sections live in blocks, so that they keep their places as more are made.
    std::vector<std::unique_ptr<IniSection[]>> m_blocks;
    std::vector<IniSection*> m_sections;
    // The pairs of the sections as parsed, in runs; a block never grows past the room it was
    // made with, so the runs keep their places. The first `m_pairBlocksUsed` are in use.
    std::vector<std::vector<IniSection::Pair>> m_pairBlocks;
    std::size_t m_pairBlocksUsed = 0;
    // The last section of each name, which a look-up finds; while parsing, the one section of
    // each name that does not repeat.
    SectionIndex m_byName;
};

} // namespace Core
