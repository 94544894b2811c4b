#pragma once
// The text of each rule-table file the generator authors.
#include <string>

namespace Worldgen {

std::string townListIni();
std::string townPosIni();
std::string tradeSystemIni();
std::string buildingsIni();
std::string gamePlayIni();
std::string shipDataIni();
std::string seaBattleIni();

} // namespace Worldgen
