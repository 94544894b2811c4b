/*
 * Derives a lower-case language name from the locale variables in the environment.
 */
#include "platform/os/Locale.h"

#include <cstdlib>
#include <string_view>

namespace os {

std::string localeLanguage()
{
    const char* value = nullptr;
    // An empty variable counts as unset and the search goes on. After the loop the value may still
    // be null or empty; the empty case is caught by the length test below.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            break;
        }
    }
    if (value == nullptr) {
        return {};
    }
    // language[_territory][.codeset][@modifier]
    const std::string_view locale(value);
    // Cuts at the first separator: "de_DE.UTF-8" gives "de", and a value without separators is
    // kept whole.
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    for (const char c : language) {
        if (!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z')) {
            return {};
        }
    }
    // "C.UTF-8" has been cut to "C" by now, so it is turned away like the plain name.
    if (language.size() < 2 || language == "C" || language == "POSIX") {
        return {};
    }
    std::string name(language);
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return name;
}

} // namespace os
