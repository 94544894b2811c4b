/*
 * Checks that interning gives one pointer per distinct text, on a single thread and with four
 * threads calling at once.
 */
#include "core/StringDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(StringDatabase, InternsOneCopyPerContent)
{
    auto* db = new Core::StringDatabase();
    std::string first = "!System!";
    std::string second = "!System!";
    const char* a = db->intern(first.c_str());
    const char* b = db->intern(second.c_str());
    EXPECT_EQ(a, b);
    // The result is the database's own copy, not the caller's buffer.
    EXPECT_NE(a, first.c_str());
    EXPECT_STREQ(a, "!System!");
    EXPECT_NE(db->intern("other"), a);
    EXPECT_EQ(db->intern(nullptr), nullptr);
    // "!System!" and "other" make two entries; the repeated text and the null add none.
    EXPECT_EQ(db->size(), 2u);
    db->removeReference();
}

TEST(StringDatabase, ConcurrentCallersGetTheSamePointer)
{
    auto* db = new Core::StringDatabase();
    std::vector<const char*> seen(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([db, &seen, t] {
            for (int i = 0; i < 500; ++i) {
                db->intern(("name" + std::to_string(i)).c_str());
            }
            // Each thread writes its own element, so the vector needs no lock.
            seen[t] = db->intern("worker");
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (const char* p : seen) {
        EXPECT_EQ(p, seen[0]);
    }
    // 500 shared names plus "worker", however many threads asked for them.
    EXPECT_EQ(db->size(), 501u);
    db->removeReference();
}

} // namespace
