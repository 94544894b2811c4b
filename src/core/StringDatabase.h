#pragma once
#include "core/CountedSingleton.h"
#include "core/ReferencedObject.h"

#include <mutex>
#include <string_view>
#include <unordered_set>
#include <string>

namespace Core {

// Store of interned narrow texts: one stored copy per content, alive until the database goes.
// Interned texts compare by pointer. Safe for concurrent callers (threads intern their queue
// names while the main thread interns too).
class StringDatabase : public ReferencedObject,
                       public CountedSingleton<StringDatabase, SingletonCreation::ByList> {
public:
    static constexpr const char* kSingletonName = "StringDatabase";

    StringDatabase() = default;
    ~StringDatabase() override = default;

    // The one stored copy of the text; null for null.
    const char* intern(const char* text);
    std::size_t size() const;

private:
    mutable std::mutex m_mutex;
    std::unordered_set<std::string> m_texts; // nodes never move: c_str() stays valid
};

} // namespace Core
