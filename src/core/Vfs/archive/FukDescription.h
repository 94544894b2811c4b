#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace Core {

// The texts beside an archive: its description (name suffixes of the files it takes, one per
// line) and its update policy (lines "archive suffix,source suffix"). Lines end at LF, a line
// is cut at its first CR, and lines left empty are skipped.
class FukDescription {
public:
    struct PolicyRule {
        std::string archiveSuffix; // files of the archive taken fresh from the tree...
        std::string sourceSuffix;  // ...when a file with this suffix is newer than the archive
    };

    static std::vector<std::string> lines(std::string_view text);
    static std::vector<std::string> suffixes(std::string_view text) { return lines(text); }
    // Lines with other than exactly one comma are skipped.
    static std::vector<PolicyRule> policy(std::string_view text);
};

} // namespace Core
