#pragma once

namespace NL10nIntern {

// Why a string table was not loaded.
enum class TableError {
    None,
    NoSource,          // null path or data, or an empty block
    AlreadyLoaded,     // a loaded table has the same name
    OpenFailed,
    ReadFailed,
    ShorterThanHeader, // the file or block ends inside its header
    BadMagic,
    NoEntries,
    EntriesPastEnd,    // the entry count needs more bytes than the table holds
    TextPastEnd,       // a text's offset plus length lies beyond the table
    TextMisaligned,    // a text starts at an odd byte offset
    TooLarge,          // the table's data could not be allocated
};

const char* tableErrorText(TableError error);
// Errors that mean the table's bytes are damaged, as opposed to missing or refused.
bool isDamage(TableError error);

} // namespace NL10nIntern
