#pragma once

namespace Database {
class Convoy;
class Town;
} // namespace Database

namespace Client {

class Reaction;

// What the client does when a convoy sets out (a plain move or one by way of a town): before
// the move, a local convoy that leaves a town other than its target lowers the town's counter
// and closes the selected convoy's market trade there; after it, the convoy list hears of it.
class ConvoyDeparture {
public:
    ConvoyDeparture(const Reaction& reaction, Database::Convoy* convoy);

    void beforeMove(const Database::Town* target) const;
    void afterMove() const;

private:
    const Reaction& m_reaction;
    Database::Convoy* m_convoy;
    bool m_local;
};

} // namespace Client
