#pragma once

namespace Shared {

class DataMgr;
class IniValues;

// Fills the town records and the start-town sets of the rule tables: the town list
// ("/ini/townlist.ini": the town count, the lists, the production goods and the countryways that
// flag their towns) and then the town details ("/ini/townpos.ini", one section "Stadt%u" per town).
class TownListReader {
public:
    // Empties and re-creates the town records. More than 255 towns is a fatal report.
    static void readTownList(DataMgr& data, const IniValues& ini);
    // For every town record: each key of its section, the default where the key is absent.
    static void readTownDetails(DataMgr& data, const IniValues& ini);

private:
    static void readCountryways(DataMgr& data, const IniValues& ini);
};

} // namespace Shared
