/*
 * Keeps a bit set of town sites with a mask of changed words and a cached empty flag. Every set
 * shares the process-wide site count, which has to be stored first: while it is 0, set, clear and
 * contains refuse every site. Single-bit writes mark their word even when the bit already had that
 * state, while whole-word edits go through storeWord, which marks real changes only. After
 * setUnchecked, clearAllWords or mergeWords the empty flag can lag behind the words until
 * updateEmpty or another recomputing operation runs.
 */
#include "database/TownMap/TownSiteSet.h"

#include "database/Towns/Town.h"
#include "database/World/World.h"

#include <algorithm>
#include <atomic>

namespace Database {

namespace {

// 0 until the rule tables set it.
std::atomic<std::uint32_t> s_siteCount{0};
std::atomic<bool> s_siteCountSet{false};

std::uint32_t wordOf(std::uint32_t site) { return site / 32; }
std::uint32_t bitOf(std::uint32_t site) { return 1u << (site % 32); }

} // namespace

void TownSiteSet::setSiteCount(std::uint32_t sites)
{
    // The exchange claims the one permitted call, so even a first call with 0 fixes the count for
    // good.
    if (s_siteCountSet.exchange(true)) {
        return;
    }
    s_siteCount.store(std::min(sites, kMaxSites));
}

std::uint32_t TownSiteSet::siteCount() { return s_siteCount.load(); }

// Rounds up to whole words: 40 sites give 71 / 32 = 2 words, 0 sites give none.
std::uint32_t TownSiteSet::wordsInUse() { return (siteCount() + 31) / 32; }

void TownSiteSet::storeWord(std::uint32_t w, std::uint32_t value)
{
    if (m_words[w] != value) {
        m_words[w] = value;
        m_changedWords = static_cast<std::uint8_t>(m_changedWords | (1u << w));
    }
}

bool TownSiteSet::allWordsZero() const
{
    return std::all_of(m_words.begin(), m_words.end(), [](std::uint32_t word) { return word == 0; });
}

bool TownSiteSet::set(std::uint32_t site)
{
    if (site >= siteCount()) {
        return false;
    }
    const bool added = !contains(site);
    m_words[wordOf(site)] |= bitOf(site);
    m_changedWords = static_cast<std::uint8_t>(m_changedWords | (1u << wordOf(site)));
    m_empty = 0;
    return added;
}

bool TownSiteSet::clear(std::uint32_t site)
{
    if (site >= siteCount()) {
        return false;
    }
    const bool removed = contains(site);
    m_words[wordOf(site)] &= ~bitOf(site);
    m_changedWords = static_cast<std::uint8_t>(m_changedWords | (1u << wordOf(site)));
    updateEmpty();
    return removed;
}

bool TownSiteSet::contains(std::uint32_t site) const
{
    return site < siteCount() && (m_words[wordOf(site)] & bitOf(site)) != 0;
}

// The 8-bit parameter is the bounds check here: 255 / 32 = 7 is the last word, so no site can
// index past the array.
bool TownSiteSet::setUnchecked(std::uint8_t site)
{
    const bool added = !containsUnchecked(site);
    m_words[wordOf(site)] |= bitOf(site);
    m_changedWords = static_cast<std::uint8_t>(m_changedWords | (1u << wordOf(site)));
    return added;
}

bool TownSiteSet::containsUnchecked(std::uint8_t site) const { return (m_words[wordOf(site)] & bitOf(site)) != 0; }

void TownSiteSet::setWord(std::uint32_t w, std::uint32_t value)
{
    if (w >= kWordCount || m_words[w] == value) {
        return;
    }
    storeWord(w, value);
    updateEmpty();
}

void TownSiteSet::clearAll()
{
    for (std::uint32_t w = 0; w < wordsInUse(); ++w) {
        storeWord(w, 0);
    }
    m_empty = 1;
}

void TownSiteSet::clearAllWords()
{
    for (std::uint32_t w = 0; w < kWordCount; ++w) {
        storeWord(w, 0);
    }
}

void TownSiteSet::merge(const TownSiteSet& other)
{
    bool empty = true;
    for (std::uint32_t w = 0; w < wordsInUse(); ++w) {
        storeWord(w, m_words[w] | other.m_words[w]);
        // Judges only the words in use, unlike updateEmpty, which looks at all eight.
        empty = empty && m_words[w] == 0;
    }
    m_empty = empty ? 1 : 0;
}

void TownSiteSet::mergeWords(const TownSiteSet& other)
{
    for (std::uint32_t w = 0; w < kWordCount; ++w) {
        storeWord(w, m_words[w] | other.m_words[w]);
    }
}

void TownSiteSet::addWorldTowns(const World& world)
{
    for (const Core::RefPtr<Town>& town : world.towns()) {
        if (town && town->index < siteCount()) {
            set(town->index);
        }
    }
}

void TownSiteSet::updateEmpty() { m_empty = allWordsZero() ? 1 : 0; }

void TownSiteSet::replaceAllWords(const TownSiteSet& other)
{
    m_words = other.m_words;
    // All eight bits are set even for words that were already equal, so a full replacement counts
    // as changed throughout.
    m_changedWords = 0xFF;
    updateEmpty();
}

} // namespace Database
