#pragma once
#include <array>
#include <cstdint>

namespace Database {

class World;

// A set of town sites: one bit per site (bit i in word i / 32), a mask of the words changed
// since the synchronisation last cleared it, and an empty flag. The number of town sites is
// one value for the whole process, set once from the rule tables; only the words it needs are
// in use, and the checked operations ignore sites at or above it.
class TownSiteSet {
public:
    static constexpr std::uint32_t kWordCount = 8;
    static constexpr std::uint32_t kMaxSites = kWordCount * 32;

    // Only the first call has an effect (at most kMaxSites are kept).
    static void setSiteCount(std::uint32_t sites);
    static std::uint32_t siteCount();
    // Words in use: (sites + 31) / 32.
    static std::uint32_t wordsInUse();

    // Each answers whether the bit changed.
    bool set(std::uint32_t site);
    bool clear(std::uint32_t site);
    bool contains(std::uint32_t site) const;
    // Without the site-count check; the empty flag stays as it is.
    bool setUnchecked(std::uint8_t site);
    bool containsUnchecked(std::uint8_t site) const;

    // For w of 7 or less and a changed value; the set is empty when every word is now 0.
    void setWord(std::uint32_t w, std::uint32_t value);
    // The words in use become 0; the set is empty.
    void clearAll();
    // All eight words become 0; the empty flag stays as it is.
    void clearAllWords();
    // ORs the other set's words in use into this one.
    void merge(const TownSiteSet& other);
    // ORs all eight words; the empty flag stays as it is.
    void mergeWords(const TownSiteSet& other);
    // Sets the site of every town of the world below the site count.
    void addWorldTowns(const World& world);

    // Takes the other set's words, every word marked as changed, and the empty flag from them.
    void replaceAllWords(const TownSiteSet& other);
    // The empty flag from the words (after loading).
    void updateEmpty();

    std::uint32_t word(std::uint32_t w) const { return m_words[w]; }
    const std::array<std::uint32_t, kWordCount>& words() const { return m_words; }
    std::uint8_t changedWords() const { return m_changedWords; }
    void clearChangedWords() { m_changedWords = 0; }
    bool isEmpty() const { return m_empty != 0; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.m_words);
    }

private:
    // Stores the word and marks it when it changes.
    void storeWord(std::uint32_t w, std::uint32_t value);
    bool allWordsZero() const;

    std::array<std::uint32_t, kWordCount> m_words = {};
    std::uint8_t m_changedWords = 0; // bit w: word w changed
    std::uint8_t m_empty = 0;
};

} // namespace Database
