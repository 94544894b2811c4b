// The name families of the string tables: first names, surnames and convoy names per region,
// female and male first names, professions and pirate names. Names are the same in every language;
// professions are not.
#include "Files.h"
#include "IniText.h"

#include <array>

namespace Worldgen {

namespace {

// Sets the number of rows in each region table, and the row index becomes the RG number in the
// keys.
constexpr int kRegions = 8;

using Names = std::vector<const char*>;

// A name's place decides its key. Adding a name to one region shifts the numbers of the regions
// after it, so the same key then stands for another name.
const std::array<Names, kRegions> kFirstNames = {{
    {"Arnold", "Bertram", "Dietmar", "Eggert"},
    {"Folkert", "Gerold", "Hinrik", "Isebrand"},
    {"Jasper", "Kersten", "Lambert", "Marquard"},
    {"Nikolaus", "Ortwin", "Reimar", "Sievert"},
    {"Tidemann", "Udo", "Volrad", "Wennemar"},
    {"Albrecht", "Bodo", "Clawes", "Detlev"},
    {"Erik", "Gunnar", "Haakon", "Ivar"},
    {"Jarl", "Knut", "Leif", "Magnus"},
}};
const std::array<Names, kRegions> kSurnames = {{
    {"Brandt", "Dreier", "Engel", "Frese"},
    {"Garbe", "Hagen", "Iden", "Jessen"},
    {"Kruse", "Lange", "Moller", "Nagel"},
    {"Osten", "Pape", "Quast", "Rode"},
    {"Schack", "Timm", "Ulrich", "Voss"},
    {"Wegener", "Ahlers", "Bock", "Claussen"},
    {"Dahl", "Ek", "Falk", "Gran"},
    {"Hald", "Lund", "Nyberg", "Strand"},
}};
const std::array<Names, kRegions> kConvoyNames = {{
    {"Salt Road", "Grey Gull", "Morning Tide"},
    {"Amber Wind", "Herring Run", "Linden Bough"},
    {"Tide Keeper", "Red Cog", "Good Hope"},
    {"Stone Harbour", "North Star", "Swift Otter"},
    {"Copper Sail", "Quiet Sound", "Silver Pike"},
    {"Iron Anchor", "Long Reach", "Faithful Heart"},
    {"Fjord Runner", "White Hare", "Sea Raven"},
    {"Ice Wake", "Whale Path", "Snow Goose"},
}};
const Names kFemale = {"Adelheid", "Beke", "Geseke", "Margarete", "Tale", "Wobbeke"};
const Names kMale = {"Bernd", "Claus", "Gerd", "Hans", "Lorenz", "Tonnies"};
// German first, English second; nameTexts picks the column. The umlaut stays in the bytes of this
// source, as nothing here converts it.
const std::array<std::array<const char*, 2>, 5> kProfessions = {{
    {"Schiffer", "Skipper"},
    {"Böttcher", "Cooper"},
    {"Zimmermann", "Carpenter"},
    {"Schmied", "Smith"},
    {"Brauer", "Brewer"},
}};
const Names kPirates = {"Black Henning", "Klaas the Red",     "One-Eyed Godeke",  "Wolf of the Sound",
                        "Grim Ludeke",   "Hinnerk Saltbeard", "Red-Handed Tewes", "Marten Crowfoot"};

// A region family: the numbers run on from one region to the next.
void addRegionFamily(std::vector<std::string>& entries, const char* pattern, const std::array<Names, kRegions>& family)
{
    // Declared outside the region loop so that it is not reset. With four first names in region 0,
    // region 1 begins with "ID_NAME_PRENAME_RG1_4 = Folkert"; with three convoy names it begins
    // with "ID_NAME_CONVOY_RG1_3 = Amber Wind".
    std::size_t number = 0;
    for (int region = 0; region < kRegions; ++region) {
        for (const char* name : family[static_cast<std::size_t>(region)]) {
            // The pattern must take an int and then a size_t (%d, %zu). It is passed as a
            // variable, so the compiler cannot check it against the arguments.
            entries.push_back(format(pattern, region, number++) + " = " + name);
        }
    }
}

// For families without regions: numbers start at 0 and the pattern takes a single %zu.
void addFamily(std::vector<std::string>& entries, const char* pattern, const Names& family)
{
    for (std::size_t n = 0; n < family.size(); ++n) {
        entries.push_back(format(pattern, n) + " = " + family[n]);
    }
}

} // namespace

// Both languages give the same 113 keys in the same order; the flag changes just the text of the
// five professions. Entries have the form "KEY = text", one string each.
std::vector<std::string> nameTexts(bool german)
{
    std::vector<std::string> entries;
    addRegionFamily(entries, "ID_NAME_PRENAME_RG%d_%zu", kFirstNames);
    addRegionFamily(entries, "ID_NAME_NAME_RG%d_%zu", kSurnames);
    addRegionFamily(entries, "ID_NAME_CONVOY_RG%d_%zu", kConvoyNames);
    addFamily(entries, "ID_NAME_PRENAME_FEMALE_%zu", kFemale);
    addFamily(entries, "ID_NAME_PRENAME_MALE_%zu", kMale);
    for (std::size_t n = 0; n < kProfessions.size(); ++n) {
        // For n = 1 this gives "ID_NAME_PROFESSION_1 = Böttcher" in German and
        // "ID_NAME_PROFESSION_1 = Cooper" otherwise.
        entries.push_back(format("ID_NAME_PROFESSION_%zu = %s", n, kProfessions[n][german ? 0 : 1]));
    }
    addFamily(entries, "ID_NAME_PIRATE_%zu", kPirates);
    return entries;
}

} // namespace Worldgen
