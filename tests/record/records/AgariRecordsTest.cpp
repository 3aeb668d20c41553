// The scorer against every win of the real records: each AGARI node's own
// hand, scored with the situation its own yaku name, must give the yaku, fu,
// han, points, limit and score changes the service wrote.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fakes/RecordingDialogs.h"
#include "hand/AgariScore.h"
#include "record/RecordReader.h"

namespace balvek::record {
namespace {

using hand::AgariHand;
using hand::AgariResult;
using Ints = std::vector<int>;

// A file that cannot be opened gives an empty string, which the reader's header check then
// refuses.
std::string ReadGzip(const std::filesystem::path& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  std::string text;
  if (!file) return text;
  char block[1 << 14];
  int n;
  while ((n = gzread(file, block, sizeof block)) > 0) text.append(block, static_cast<std::size_t>(n));
  gzclose(file);
  return text;
}

// The numbers of attribute `name` of a node's text; `found` says whether it is there.
Ints Attribute(std::string_view node, std::string_view name, bool* found = nullptr) {
  Ints values;
  // The leading space and the trailing =" make "hai" match neither the tail of doraHai nor hai0.
  const std::string key = " " + std::string(name) + "=\"";
  const std::size_t at = node.find(key);
  if (found) *found = at != std::string_view::npos;
  if (at == std::string_view::npos) return values;
  const char* p = node.data() + at + key.size();
  const char* end = node.data() + node.size();
  while (p < end && *p != '"') {
    double value = 0;
    // Values are read as double and truncated toward zero, so 10.8 gives 10 and -30.9 gives -30;
    // the first byte that is not a number, such as a space, ends the list.
    const auto [next, ec] = std::from_chars(p, end, value);
    if (ec != std::errc()) break;
    values.push_back(static_cast<int>(value));
    p = next;
    if (p < end && *p == ',') ++p;
  }
  return values;
}

struct Win {
  std::string where;
  AgariHand hand;
  // What the service wrote.
  Ints yaku, yakuman, ten, sc;
};

template <class List>
void Fill(List& list, const Ints& values) {
  // Each value is cast to the list's own element type.
  for (int v : values) list.push_back(static_cast<typename std::remove_reference_t<decltype(*list.begin())>>(v));
}

// Only even positions are checked, because yaku is written as id,han pairs; a han equal to the id
// is not taken for it.
bool Has(const Ints& pairs, int id) {
  for (std::size_t i = 0; i < pairs.size(); i += 2)
    if (pairs[i] == id) return true;
  return false;
}

// The wins of one record.
void ReadWins(const std::filesystem::path& path, std::vector<Win>& wins) {
  std::string text = ReadGzip(path);
  RecordReader reader(text);
  if (!reader.ReadHeader()) return;
  // round starts at -1, so the first INIT node makes it 0.
  int type = 0, oya = 0, bakaze = 0, round = -1;
  bool lastWasAgari = false;
  for (Node node = reader.NextNode(); node.kind != Node::kEnd; node = reader.NextNode()) {
    const bool agari = node.kind == Node::kNamed && node.name[0] == 'A' && node.name[1] == 'G';
    if (node.kind == Node::kNamed && node.name[0] == 'G' && node.name[1] == 'O') type = Attribute(node.text, "type")[0];
    if (node.kind == Node::kNamed && node.name[0] == 'I' && node.name[1] == 'N') {
      oya = Attribute(node.text, "oya")[0];
      // The wind is the first seed number divided by 4, so a first seed of 5 gives 1.
      bakaze = Attribute(node.text, "seed")[0] / 4;
      ++round;
    }
    if (agari) {
      Win win;
      win.where = path.filename().string() + " round " + std::to_string(round);
      AgariHand& h = win.hand;
      Fill(h.hai, Attribute(node.text, "hai"));
      Fill(h.naki, Attribute(node.text, "m"));
      h.machi = static_cast<std::uint8_t>(Attribute(node.text, "machi")[0]);
      h.who = Attribute(node.text, "who")[0];
      h.from = Attribute(node.text, "fromWho")[0];
      h.oya = oya;
      h.bakaze = bakaze;
      Fill(h.dora, Attribute(node.text, "doraHai"));
      Fill(h.ura, Attribute(node.text, "doraHaiUra"));
      h.type = type;
      const Ints ba = Attribute(node.text, "ba");
      // Honba and sticks go to the first winner of a double ron.
      h.honba = lastWasAgari ? 0 : ba[0];
      h.kyotaku = lastWasAgari ? 0 : ba[1];
      bool pao = false;
      const Ints paoWho = Attribute(node.text, "paoWho", &pao);
      // A win without paoWho has pao -1.
      h.pao = pao ? paoWho[0] : -1;
      win.yaku = Attribute(node.text, "yaku");
      win.yakuman = Attribute(node.text, "yakuman");
      win.ten = Attribute(node.text, "ten");
      win.sc = Attribute(node.text, "sc");
      hand::AgariSituation& s = h.situation;
      // Riichi is set by yaku id 1 or by the presence of any ura indicator.
      s.riichi = Has(win.yaku, 1) || !h.ura.empty();
      s.doubleRiichi = Has(win.yaku, 21);
      s.ippatsu = Has(win.yaku, 2);
      s.chankan = Has(win.yaku, 3);
      s.rinshan = Has(win.yaku, 4);
      s.haitei = Has(win.yaku, 5);
      s.houtei = Has(win.yaku, 6);
      // First draw is set when the yakuman list holds 37 or 38.
      s.firstDraw = std::count(win.yakuman.begin(), win.yakuman.end(), 37) + std::count(win.yakuman.begin(), win.yakuman.end(), 38) > 0;
      wins.push_back(std::move(win));
    }
    // This is true only if the node just before was an AGARI, so in a double ron only the first
    // winner gets honba and sticks.
    lastWasAgari = agari;
  }
}

std::string Text(const Ints& values) {
  std::string s;
  for (int v : values) s += (s.empty() ? "" : ",") + std::to_string(v);
  return s;
}

// Our result in the record's terms.
struct Written {
  Ints yaku, yakuman, ten, sc;
  bool operator==(const Written&) const = default;
};

Written Ours(const AgariResult& r) {
  Written w;
  // Our yaku are flattened into id,han pairs, the layout the record uses.
  for (const hand::YakuHan& y : r.yaku) w.yaku.insert(w.yaku.end(), {y.id, y.han});
  for (std::uint8_t id : r.yakuman) w.yakuman.push_back(id);
  w.ten = {r.fu, r.points, static_cast<int>(r.limit)};
  // Our score changes are divided by 100 to match the record's figures, truncating toward zero.
  for (int d : r.sc) w.sc.push_back(d / 100);
  return w;
}

Written Theirs(const Win& win) {
  Written w{win.yaku, win.yakuman, win.ten, {}};
  // The record's sc alternates two numbers per seat; only the odd positions, the changes, are
  // kept. For example, "250,-10,240,10" keeps -10 and 10.
  for (std::size_t i = 1; i < win.sc.size(); i += 2) w.sc.push_back(win.sc[i]);
  // The result is cut or zero-padded to four seats.
  w.sc.resize(4);
  return w;
}

TEST(AgariRecordsTest, EveryWinScoresAsTheServiceWrote) {
  balvek::testing::RecordingDialogs dialogs;
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(BALVEK_REAL_RECORDS))
    if (entry.path().extension() == ".mjlog") paths.push_back(entry.path());
  // Sorting fixes the read order, so the round labels and the first printed failures are the same
  // on every run.
  std::sort(paths.begin(), paths.end());
  std::vector<Win> wins;
  for (const auto& path : paths) ReadWins(path, wins);
  // Fewer than 1000 wins means the records were not found, and the test must not pass without
  // checking anything.
  ASSERT_GT(wins.size(), 1000u);

  int differing = 0;
  for (const Win& win : wins) {
    const AgariResult result = hand::CalcAgari(win.hand);
    const Written ours = Ours(result), theirs = Theirs(win);
    if (ours == theirs) continue;
    // Every difference is counted, but only the first 15 are printed in full.
    if (++differing <= 15) {
      std::ostringstream s;
      s << win.where << " hai=" << Text(Ints(win.hand.hai.begin(), win.hand.hai.end()))
        << " m=" << Text(Ints(win.hand.naki.begin(), win.hand.naki.end())) << " machi=" << int(win.hand.machi)
        << " who=" << win.hand.who << " from=" << win.hand.from << " oya=" << win.hand.oya
        << " type=" << win.hand.type << "\n  service: yaku=" << Text(theirs.yaku) << " yakuman=" << Text(theirs.yakuman)
        << " ten=" << Text(theirs.ten) << " sc=" << Text(theirs.sc) << "\n  ours:    yaku=" << Text(ours.yaku)
        << " yakuman=" << Text(ours.yakuman) << " ten=" << Text(ours.ten) << " sc=" << Text(ours.sc);
      ADD_FAILURE() << s.str();
    }
  }
  std::printf("wins %zu, matching %zu\n", wins.size(), wins.size() - differing);
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace balvek::record
