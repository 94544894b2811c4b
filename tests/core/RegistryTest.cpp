/*
 * Checks that a registry creates its application page once and that the page stores, replaces,
 * removes and defaults integers. The page looks its values up by key pointer and not by text, so
 * the fixture owns a string database and the tests intern their keys through it. The page has to
 * be created before values can be set on it.
 */
#include "core/Registry.h"
#include "core/StringDatabase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { strings = Core::makeRef<Core::StringDatabase>(); }
    const char* key(const char* text) { return strings->intern(text); }

    Core::RefPtr<Core::StringDatabase> strings;
    Core::RefPtr<Core::Registry> registry = Core::makeRef<Core::Registry>();
};

TEST_F(RegistryTest, ApplicationPageIsCreatedOnce)
{
    EXPECT_EQ(registry->findPage("Application"), nullptr);
    ASSERT_TRUE(registry->createApplicationPage());
    Core::RegistryPage* page = registry->findPage("Application");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->name(), "Application");
    page->setInt(key("MemoryMode"), 1);

    // The refused second call leaves the existing page in place: same pointer, and the stored 1
    // still wins over the default 0.
    EXPECT_FALSE(registry->createApplicationPage());
    EXPECT_EQ(registry->findPage("Application"), page);
    EXPECT_EQ(page->getInt(key("MemoryMode"), 0), 1);
    EXPECT_EQ(registry->findPage("Other"), nullptr);
}

TEST_F(RegistryTest, IntegersReplaceRemoveAndDefault)
{
    registry->createApplicationPage();
    Core::RegistryPage& page = *registry->findPage(Core::Registry::kApplicationPage);
    const char* sound = key(Core::Registry::kMaxSoundCfg);

    EXPECT_EQ(page.getInt(sound, Core::Registry::kDefaultMaxSoundCfg), 6);
    page.setInt(sound, 5);
    page.setInt(sound, 2);
    EXPECT_EQ(page.getInt(sound, 6), 2);
    EXPECT_EQ(page.valueType(sound), Core::RegistryPage::TypeInt);

    // Same text, not interned: a different key.
    const std::string copy = "maxSoundCfg";
    EXPECT_EQ(page.getInt(copy.c_str(), 6), 6);

    EXPECT_TRUE(page.removeValue(sound));
    EXPECT_FALSE(page.removeValue(sound));
    EXPECT_EQ(page.getInt(sound, 6), 6);
    // With nothing stored the type reads as 0.
    EXPECT_EQ(page.valueType(sound), 0u);
}

} // namespace
