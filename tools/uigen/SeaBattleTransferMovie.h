#pragma once
// The goods transfer after a won sea battle: the two holds side by side, eight goods rows with
// the transfer overlay and its slider, the close button and both emblems.
#include <string>

std::string seaBattleTransferMovie();
