/*
 * Turns load errors into report texts and sorts out which of them mean a damaged table, the split
 * CL10nLib uses to decide whether a refusal is reported.
 */
#include "l10n/TableError.h"

namespace NL10nIntern {

const char* tableErrorText(TableError error)
{
    switch (error) {
    case TableError::None: return "no error";
    case TableError::NoSource: return "no path or data given";
    case TableError::AlreadyLoaded: return "a table of that name is already loaded";
    case TableError::OpenFailed: return "the file cannot be opened";
    case TableError::ReadFailed: return "the file cannot be read";
    case TableError::ShorterThanHeader: return "the table is shorter than its header";
    case TableError::BadMagic: return "the table does not start with \"L10N\"";
    case TableError::NoEntries: return "the table has no entries";
    case TableError::EntriesPastEnd: return "the entry count needs more bytes than the table holds";
    case TableError::TextPastEnd: return "a text runs past the end of the table";
    case TableError::TextMisaligned: return "a text starts at an odd byte offset";
    case TableError::TooLarge: return "the table is too large to load";
    }
    // Reached only for a value outside the cases above, so the result is never null and fits a %s.
    return "unknown error";
}

bool isDamage(TableError error)
{
    switch (error) {
    case TableError::ShorterThanHeader:
    case TableError::BadMagic:
    case TableError::EntriesPastEnd:
    case TableError::TextPastEnd:
    case TableError::TextMisaligned:
    case TableError::TooLarge:
        return true;
    // Source, open, read, duplicate-name and no-entries errors land here, as would a new
    // enumerator not listed above.
    default:
        return false;
    }
}

} // namespace NL10nIntern
