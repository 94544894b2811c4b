/*
 * Defines construction and destruction where Trader is included, for the reference member.
 */
#include "database/Traders/GuildMember.h"

#include "database/Traders/Trader.h"

namespace Database {

GuildMember::GuildMember() = default;
GuildMember::GuildMember(Trader* member) : trader(member) {}
GuildMember::~GuildMember() = default;

} // namespace Database
