/*
 * Runs the language lookup against a table of values for LC_ALL, LC_MESSAGES and LANG. A scoped
 * guard puts each case's values into the process environment and restores the old ones before the
 * next case starts.
 */
#include "platform/os/Locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets or clears the locale variables for one case and puts them back afterwards.
class LocaleVariables {
public:
    LocaleVariables(const char* all, const char* messages, const char* lang)
    {
        // The old values are copied as strings before the first change, since a pointer from
        // getenv may not outlive a setenv.
        for (int i = 0; i < 3; ++i) {
            if (const char* old = std::getenv(kNames[i])) {
                m_old[i] = old;
            }
        }
        set(0, all);
        set(1, messages);
        set(2, lang);
    }
    ~LocaleVariables()
    {
        for (int i = 0; i < 3; ++i) {
            set(i, m_old[i] ? m_old[i]->c_str() : nullptr);
        }
    }
    LocaleVariables(const LocaleVariables&) = delete;
    LocaleVariables& operator=(const LocaleVariables&) = delete;

private:
    static void set(int i, const char* value) { value ? ::setenv(kNames[i], value, 1) : ::unsetenv(kNames[i]); }

    static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::optional<std::string> m_old[3];
};

TEST(LocaleTest, TheLanguageComesFromTheFirstLocaleVariableSet)
{
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        const char* expected;
    };
    // An empty LC_ALL counts as unset, so the second case falls through to fr_FR and gives "fr".
    // POSIX counts as set: it gives no language, and de_DE behind it is not consulted.
    const Case cases[] = {
        {"de_DE.UTF-8", "fr_FR", "it_IT", "de"},
        {"", "fr_FR.UTF-8", "it_IT", "fr"},
        {nullptr, nullptr, "pt_BR@euro", "pt"},
        {nullptr, nullptr, "EN", "en"},
        {nullptr, nullptr, "C.UTF-8", ""},
        {"POSIX", nullptr, "de_DE", ""},
        {nullptr, nullptr, "x", ""},
        {nullptr, nullptr, "../de", ""},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        const LocaleVariables variables(c.all, c.messages, c.lang);
        EXPECT_EQ(os::localeLanguage(), c.expected) << (c.lang ? c.lang : "-");
    }
}

} // namespace
