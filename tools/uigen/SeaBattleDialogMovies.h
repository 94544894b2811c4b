#pragma once
// The sea-battle pop-ups: the attack, defend, escape and siege dialogs (both sides' figures,
// the emblems and the choice buttons) and the battle's result dialog.
#include <string>

std::string seaBattleAttackMovie();
std::string seaBattleDefendMovie();
std::string seaBattleEscapeMovie();
std::string seaBattleSiegeMovie();
std::string seaBattleResultMovie();
