// libFuzzer target: any bytes as the text page script gives the scorer's
// member. Text the reader takes is scored (a win, or each wait of a ready
// hand); every answer pays out exactly what the winner takes, the riichi
// sticks coming from the table.
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string_view>

#include "FuzzSupport.h"
#include "hand/AgariScore.h"
#include "hand/AgariText.h"

namespace {

using namespace balvek::hand;

void CheckPayments(const AgariResult& r, const AgariHand& hand) {
  const int sum = std::accumulate(r.sc.begin(), r.sc.end(), 0);
  if (!r.agari || r.han == 0) {
    FUZZ_CHECK(sum == 0 && r.points == 0);
    return;
  }
  FUZZ_CHECK(sum == 1000 * hand.kyotaku);
  FUZZ_CHECK(r.points > 0 && r.sc[hand.who] >= r.points);
  FUZZ_CHECK(r.yakuman.empty() ? r.limit != Limit::kYakuman || r.han >= 13 : r.limit == Limit::kYakuman);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto query = ParseAgariQuery(text);
  if (!query) return 0;
  const std::string answer = AnswerAgariQuery(*query);
  FUZZ_CHECK(answer.size() >= 2 && answer.front() == '{' && answer.back() == '}');
  if (query->win) {
    CheckPayments(CalcAgari(query->hand), query->hand);
    return 0;
  }
  MachiValues waits;
  CalcMachiValues(query->hand, waits);
  for (const MachiValue& w : waits) {
    AgariHand ron = query->hand, tsumo = query->hand;
    ron.from = (ron.who + 1) % (ron.type & kTypeSanma ? 3 : 4);
    CheckPayments(w.ron, ron);
    CheckPayments(w.tsumo, tsumo);
  }
  return 0;
}
