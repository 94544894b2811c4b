#pragma once

namespace Shared {

class DataMgr;
class IniValues;

// Fills the ship types of the rule tables from "/ini/shipdata.ini" (sections "Ship%02u", 0 to 99;
// a section defines a type only with a "Fluss" value whose low byte is not 0) and the largest
// gun-position count of one gun group into the sea-battle data.
class ShipTypeReader {
public:
    static constexpr unsigned kMaxTypes = 100;

    static void readShipTypes(DataMgr& data, const IniValues& ini);
};

} // namespace Shared
