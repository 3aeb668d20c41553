// The cost of a window.external call and of an analyzer callback (of the
// counting page: each draw and discard reads the hand's shanten) inside the
// real web process (a WebKitWebView under its own Xvfb, balvek-webext.so)
// against the same page script in the headless runner, measured in one run:
// rounds alternate between the two, and the medians are compared.
//   bench_page_calls [ROUNDS] [GAMES]
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/DataFolder.h"
#include "page/PageHarness.h"

namespace {

using namespace balvek;

// One round's results from one side, each parsed from the JSON that the page script reports; a
// field missing from that JSON is left at -1.
struct Figures {
  double versionNs = 0, syantenNs = 0, runMs = 0, callbacks = 0;
};

// Reads the number after `"name":` by skipping the name plus its two quotes and the colon: for
// `{"runMs":12.5}` and "runMs", that is 5 + 3 characters past the opening quote, giving 12.5. It
// returns -1 when the key is absent.
double Field(const std::string& json, const std::string& name) {
  const std::size_t at = json.find("\"" + name + "\":");
  return at == std::string::npos ? -1 : std::atof(json.c_str() + at + name.size() + 3);
}

Figures Parse(const std::string& json) {
  return {Field(json, "versionNs"), Field(json, "syantenNs"), Field(json, "runMs"), Field(json, "callbacks")};
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The runner in a data folder of its own, on the same record folder.
Figures Headless(const std::string& runner, const std::string& records, const std::string& data) {
  // Each round's runner gets its own data folder under the harness home but reads the same records
  // as the web view, so only the data folder differs between runs.
  const std::string command = "XDG_DATA_HOME='" + data + "' '" + runner + "' --quiet --record-folder '" + records +
                              "' '" BALVEK_PAGE_SCRIPT "'";
  // If popen fails or the runner prints nothing, the output is empty and every field parses as -1.
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  while (pipe && fgets(buffer, sizeof buffer, pipe)) out += buffer;
  if (pipe) pclose(pipe);
  return Parse(out);
}

// A failed load gives all zeros. After the script starts, the page is polled for
// window.benchResult for up to five minutes. If the wait ends first, the result stays "null" and
// every field parses as -1.
Figures InWebView(test::PageHarness& page, const std::string& url, const std::string& script) {
  if (!page.Load(url)) return {};
  // The appended return makes Run get a plain 0 back instead of whatever value the script's last
  // statement leaves.
  page.Run(script + "\nreturn 0;");
  std::string result;
  page.WaitUntil([&] {
    result = page.Run("return window.benchResult || null;");
    return result != "null";
  }, std::chrono::minutes(5));
  return Parse(result);
}

// With an even count this takes the upper middle value: four values give the third smallest. An
// empty list gives 0.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  const int games = argc > 2 ? std::atoi(argv[2]) : 50;
  test::XvfbDisplay display;
  if (!display.ok()) {
    std::fprintf(stderr, "%s\n", display.error().c_str());
    return 1;
  }
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
  gtk_init(&argc, &argv);
  const std::string runner =
      (std::filesystem::path(app::ProgramPath()).parent_path() / "balvek-script").string();
  const std::string script = ReadFile(BALVEK_PAGE_SCRIPT);

  test::PageHarness page;
  // The records are made once, before any round, so every round on both sides analyses the same
  // games.
  test::MakeRecords(page.records, games, 11);
  page.server.Add("/0/bench.html", "<!doctype html><title>bench</title>");
  const std::string url = page.server.Url("/0/bench.html");

  std::vector<Figures> web, headless;
  for (int i = 0; i < rounds; ++i) {
    web.push_back(InWebView(page, url, script));
    headless.push_back(Headless(runner, page.records, page.home / ("runner-" + std::to_string(i))));
  }
  // The pointer to member picks which field of each round goes into the median.
  const auto median = [](const std::vector<Figures>& all, double Figures::*field) {
    std::vector<double> values;
    for (const Figures& f : all) values.push_back(f.*field);
    return Median(values);
  };
  std::printf("%d rounds, %d records, %.0f callbacks per run (web view) / %.0f (runner)\n", rounds, games,
              median(web, &Figures::callbacks), median(headless, &Figures::callbacks));
  std::printf("%-34s %12s %12s %8s\n", "median", "web process", "runner", "ratio");
  const auto row = [&](const char* name, double Figures::*field, double scale) {
    const double w = median(web, field) * scale, h = median(headless, field) * scale;
    // The ratio is web over runner. It shows 0 when the runner's median is not positive, which
    // includes the -1 of a missing field.
    std::printf("%-34s %12.1f %12.1f %8.2f\n", name, w, h, h > 0 ? w / h : 0);
  };
  row("mjCommand(\"VERSION\") ns/call", &Figures::versionNs, 1);
  row("mjCalcSyanten34(34 counts) ns/call", &Figures::syantenNs, 1);
  std::vector<double> webPer, headlessPer;
  // Per-callback cost is worked out for each round before taking the median: 200 ms over 40000
  // callbacks gives 5000 ns. A round with no callbacks counts as 0.
  for (const Figures& f : web) webPer.push_back(f.callbacks > 0 ? f.runMs * 1e6 / f.callbacks : 0);
  for (const Figures& f : headless) headlessPer.push_back(f.callbacks > 0 ? f.runMs * 1e6 / f.callbacks : 0);
  const double w = Median(webPer), h = Median(headlessPer);
  std::printf("%-34s %12.1f %12.1f %8.2f\n", "analysis run ns/callback", w, h, h > 0 ? w / h : 0);
  return 0;
}
