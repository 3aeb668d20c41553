/*
 * Generates a seeded stream of made-up game records and writes each one as a gzip file.
 * CorpusGenerator keeps one random generator and a running hour count. Each Next() moves the clock
 * on, then draws the setup, seat names and record name from that generator, and only then has
 * SimulateGame draw the game itself. The order of these draws therefore fixes what a given seed
 * produces. WriteCorpus calls Next() once per game and puts each record in the folder of its
 * month.
 */
#include "balvek-recgen/Corpus.h"

#include <zlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "balvek-recgen/GameSimulator.h"
#include "balvek-recgen/Profiles.h"

namespace balvek::recgen {
namespace {

struct Date {
  int year, month, day;
};

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
Date DateOfDays(std::int64_t days) {
  // Shifts the epoch to 0000-03-01, so each 400-year era of 146097 days starts in March and the
  // leap day falls at a year's end; months are counted from March (mp 0) and mapped back. Example:
  // days 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10, which is 1970-01-01.
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned day = doy - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int>(yoe + era * 400 + (month <= 2)), static_cast<int>(month),
          static_cast<int>(day)};
}

// Forty years of 365 days plus ten leap days, so day 0 of hour_ is 2010-01-01.
constexpr std::int64_t kDays1970To2010 = 14610;
constexpr std::array<int, 7> kGameTypes = {0x0001, 0x0009, 0x0029, 0x00A9,
                                           0x00E1, 0x0041, 0x0089};

}  // namespace

// rng_ is declared before hour_, so it is seeded before hour_ draws the first record's hour within
// the first year.
CorpusGenerator::CorpusGenerator(std::uint64_t seed, std::uint32_t players)
    : rng_(seed), hour_(static_cast<std::int64_t>(rng_.Below(365 * 24))), players_(players) {}

GeneratedRecord CorpusGenerator::Next() {
  // Each record comes 1 to 48 hours after the one before, so the names sort in time order.
  hour_ += 1 + rng_.Below(48);
  const Date date = DateOfDays(kDays1970To2010 + hour_ / 24);
  GameSetup setup;
  setup.gameType = kGameTypes[rng_.Below(kGameTypes.size())];
  // The lobby is either 0 or 1000 to 9999, which fits the four digits of %04d in the name.
  setup.lobby = rng_.Chance(80) ? 0 : static_cast<int>(1000 + rng_.Below(9000));
  for (PlayerProfile& p : setup.players) p = RandomProfile(rng_);
  // Now and then the setup gets a start time in seconds since 1970: the record's hour plus a
  // random second within it.
  if (rng_.Chance(20)) {
    setup.rootTime = static_cast<std::uint64_t>((kDays1970To2010 * 24 + hour_) * 3600 +
                                                rng_.Below(3600));
  }
  const unsigned id = static_cast<unsigned>(rng_.Next());
  const unsigned owner = rng_.Below(4);
  if (players_) {
    // The owner's name by the square of a uniform draw: the first names
    // own many records, the last few. The other seats' names differ from it.
    const double u = rng_.Below(1u << 30) / static_cast<double>(1u << 30);
    // Example: with players_ 100 and u 0.5 the owner is name 25; since u*u < 0.5 whenever u <
    // 0.707, about 71% of the owners come from the first half of the names.
    const auto mine = static_cast<std::uint32_t>(u * u * players_);
    for (unsigned seat = 0; seat < setup.players.size(); ++seat) {
      // other is drawn for the owner's seat too, so every record uses the same number of draws
      // whoever owns it. The redraw needs at least two names or it would never end. Seats other
      // than the owner's may share a name with each other.
      std::uint32_t other = rng_.Below(players_);
      if (players_ > 1)
        while (other == mine) other = rng_.Below(players_);
      setup.players[seat].name = NumberedName(seat == owner ? mine : other);
    }
  }
  // Example: 2010-03-05 at hour 14, type 0x0009, lobby 0, id 0x1a2b3c4d, owner 2 gives
  // 2010030514gm-0009-0000-1a2b3c4d&tw=2, far below 64 bytes.
  char name[64];
  std::snprintf(name, sizeof name, "%04d%02d%02d%02dgm-%04x-%04d-%08x&tw=%u", date.year,
                date.month, date.day, static_cast<int>(hour_ % 24), setup.gameType,
                setup.lobby, id, owner);
  char month[16];
  std::snprintf(month, sizeof month, "%04d%02d", date.year, date.month);
  // The game is simulated last, after every other draw for this record.
  return {name, month, SimulateGame(setup, rng_)};
}

std::vector<std::string> WriteCorpus(const std::string& outdir, int games, std::uint64_t seed,
                                     std::uint32_t players) {
  CorpusGenerator generator(seed, players);
  std::vector<std::string> paths;
  for (int i = 0; i < games; ++i) {
    const GeneratedRecord record = generator.Next();
    const std::filesystem::path folder = std::filesystem::path(outdir) / "log" / record.month;
    // Does nothing when the folder already exists, so the records of one month share it.
    std::filesystem::create_directories(folder);
    const std::string path = (folder / (record.name + ".mjlog")).string();
    gzFile file = gzopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot create " + path);
    const int written = gzwrite(file, record.text.data(), static_cast<unsigned>(record.text.size()));
    // gzclose runs even when gzwrite fell short, so the file is closed before the throw; gzwrite
    // returns the number of uncompressed bytes it took.
    if (gzclose(file) != Z_OK || written != static_cast<int>(record.text.size())) {
      throw std::runtime_error("cannot write " + path);
    }
    paths.push_back(path);
  }
  return paths;
}

}  // namespace balvek::recgen
