#pragma once
#include <string>

namespace os {

// The ISO 639 name of the user's language ("de", "en", ...) from the locale the program runs
// under (LC_ALL, LC_MESSAGES, LANG, the first that is set); empty for the C and POSIX locales
// and when none is set.
std::string localeLanguage();

} // namespace os
