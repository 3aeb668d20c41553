#pragma once
// The acceptance (ukeire) of each discard from a 3n+2 hand: for every kind
// held, the shanten number of the hand less one tile of that kind, and the
// number of unseen tiles that would lower it.
#include <cstdint>
#include <span>

#include "hand/Tile.h"

namespace balvek::hand {

struct UkeireEntry {
  std::uint8_t kind;   // the kind discarded
  int syanten;         // count-form shanten of the hand less one tile of `kind`
  int acceptance;      // unseen tiles of the kinds that lower it
};

// `hand`: the counts of the closed hand before a discard. `seen`: the tiles
// of each kind the player can see (0..4; 4 for a kind the game has none of).
// Writes one entry per kind held, ascending, and returns how many.
// A kind t counts toward the acceptance of discarding k when the hand less
// k plus t has a lower shanten number than the hand less k; it adds
// max(0, 4 - seen[t]).
std::size_t CalcUkeire(const CountVector& hand, const CountVector& seen, std::span<UkeireEntry, kKinds> out);

// The same for a review that reports only the best discards and the one
// made: the entries of the kinds of the lowest shanten number and of
// `chosen` (when held), ascending. The acceptance of the other kinds is
// never evaluated.
std::size_t CalcUkeireBest(const CountVector& hand, const CountVector& seen, int chosen,
                           std::span<UkeireEntry, kKinds> out);

}  // namespace balvek::hand
