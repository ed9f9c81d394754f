/*
 * Measures how the page copes with terminal floods: memory while a shown tab takes 400 MB, echo
 * time with and without a hidden tab flooding, and the time to close or interrupt a flooding tab.
 * A script runs inside the page, works its buttons and keeps its figures in one object on the
 * page, which a query reads back as text. Meanwhile this process samples the UI process's memory
 * from outside. The two sides are joined by wall clock: the page marks its idle and flood spans
 * with Date.now(), and the samples between those marks are picked out afterwards. Printing starts
 * once the window is stopped and the report has parsed.
 */
#include "flood.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/pair_ratios.hpp"
#include "window_process.hpp"

namespace fs = std::filesystem;

namespace mireval::bench {
namespace {

// One pair is a flooded side, then a quiet side, in the same page with the same echo session, so
// slow drift of the machine touches both sides alike.
constexpr int kPairs = 7;
// With 7 pairs this gives 70 echoes for each side of the comparison.
constexpr int kEchoesPerSide = 10;
constexpr int kInterrupts = 5;
// Decimal megabytes. The page compares it with the UTF-8 length of the text received, not with the
// string length, because the flood's Chinese characters take three bytes but one string unit.
constexpr double kFloodBytes = 400e6;
// Covers the whole run, so it must stay above the 600 s that the page's script allows for the 400
// MB alone; otherwise the wait here would end before the page could say what went wrong.
constexpr auto kRunTimeout = std::chrono::seconds(900);
// Samples of the flood's memory in its first seconds are not counted as its level.
constexpr double kRampMs = 3000;

// Claude echoes (the console's own echo, then cat's line); Codex floods without end.
fs::path write_fake_tools(const fs::path& bin) {
  write_installed_tools(bin);
  // The version branch must exit, since cat would otherwise wait for input and the version call
  // would not return. The page's echo is timed on the console's own echo: the text is sent without
  // a line end, so cat has nothing to repeat until the later carriage return.
  write_tool(bin, "claude", "if [ \"$1\" = --version ]; then echo 1.0.0; exit 0; fi\nexec /bin/cat");
  // exec puts yes in the shell's place, so the Ctrl-C byte the page writes becomes an interrupt
  // that ends the flood itself. The line mixes one-byte and three-byte characters.
  write_tool(bin, "codex",
             "if [ \"$1\" = --version ]; then echo codex-cli 0.5.0; exit 0; fi\n"
             "exec /usr/bin/yes '洪水 flood 0123456789 终端输出 abcdefghijklmnopqrstuvwxyz'");
  return bin;
}

// Runs in the page once it shows the shell and answers "ok {json}" or "failed REASON". Times are
// taken at the drawn rows: a MutationObserver on the shown view's rows sees the text arrive.
constexpr const char* kDriver = R"(async (bench, folder, pairs, echoes, interrupts, floodBytes) => {
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const until = async (check, what, ms = 60000) => {
    const end = performance.now() + ms;
    for (;;) {
      const value = check();
      if (value) return value;
      if (performance.now() > end) throw new Error('no ' + what);
      await sleep(10);
    }
  };
  const internals = window.__MIREVAL_INTERNALS__;
  const tabs = () => [...document.querySelectorAll('[role=tab]')];
  const panels = () => [...document.querySelectorAll('[role=tabpanel]')];
  const shownRows = () => document.querySelector('[role=tabpanel][aria-hidden=false] .xterm-rows');
  let nextId = 1;
  const start = async (label) => {
    const before = tabs().length;
    const button = await until(() => [...document.querySelectorAll('main button')]
        .find((b) => b.textContent === label && !b.disabled), label + ' button');
    button.click();
    await until(() => tabs().length === before + 1 && panels()[before].querySelector('.xterm-rows'), 'new tab');
    return nextId++;
  };
  const show = async (index) => {
    tabs()[index].click();
    await until(() => panels()[index].getAttribute('aria-hidden') === 'false', 'shown tab');
  };
  const closeShown = async () => {
    const count = panels().length;
    const index = panels().findIndex((panel) => panel.getAttribute('aria-hidden') === 'false');
    const close = tabs()[index].parentElement.querySelector('[aria-label^="Close "]');
    const begin = performance.now();
    close.click();
    await until(() => panels().length === count - 1, 'closed tab');
    return performance.now() - begin;
  };
  const drawnAt = (text) => new Promise((resolve) => {
    const rows = shownRows();
    const observer = new MutationObserver(() => {
      if (!rows.textContent.includes(text)) return;
      observer.disconnect();
      resolve(performance.now());
    });
    observer.observe(rows, {childList: true, subtree: true, characterData: true});
  });
  let mark = 0;
  // When each echo's text first reached the page, seen by a listener of its own: the echo's time
  // split into the way to the page and the drawing there.
  const arrivals = new Map();
  const arrivedIn = [];
  const watchArrivals = (id) => internals.invoke('plugin:event|listen', {event: 'terminal-output-' + id,
      target: {kind: 'Any'}, handler: internals.transformCallback((message) => {
        for (const found of message.payload.data.match(/e\d+z/g) || []) {
          if (!arrivals.has(found)) arrivals.set(found, performance.now());
        }
      })});
  // How busy the page's thread is: a message posted to itself again and again; a gap of more
  // than 5 ms between two of them is the thread doing something else.
  const busy = {since: 0, gaps: [], on: false};
  const ping = new MessageChannel();
  let lastPing = 0;
  ping.port1.onmessage = () => {
    const now = performance.now();
    if (now - lastPing > 5) busy.gaps.push(now - lastPing);
    lastPing = now;
    if (busy.on) ping.port2.postMessage(0);
  };
  // Time spent in animation frame callbacks (the widgets' drawing, the hidden views' slices)
  // and in timer callbacks (the widgets' parsing), from wrappers around the two.
  const spent = {frame: 0, timer: 0};
  for (const [name, key] of [['requestAnimationFrame', 'frame'], ['setTimeout', 'timer']]) {
    const original = window[name].bind(window);
    window[name] = (callback, ...rest) => typeof callback !== 'function' ? original(callback, ...rest) :
        original((...args) => {
          const from = performance.now();
          try { return callback(...args); } finally { spent[key] += performance.now() - from; }
        }, ...rest);
  }
  let spentBefore = {...spent};
  const watchBusy = (on) => {
    busy.on = on;
    if (!on) {
      const span = performance.now() - busy.since;
      return {share: busy.gaps.reduce((a, b) => a + b, 0) / span, gaps: busy.gaps,
          frame: (spent.frame - spentBefore.frame) / span, timer: (spent.timer - spentBefore.timer) / span};
    }
    spentBefore = {...spent};
    busy.gaps = [];
    busy.since = performance.now();
    lastPing = busy.since;
    ping.port2.postMessage(0);
  };
  const echo = async (id) => {
    const text = 'e' + (++mark) + 'z';
    const drawn = drawnAt(text);
    const begin = performance.now();
    await internals.invoke('write_terminal', {id, data: text});
    const at = await Promise.race([drawn, sleep(20000).then(() => { throw new Error('no echo of ' + text); })]);
    arrivedIn.push(arrivals.has(text) ? arrivals.get(text) - begin : -1);
    await internals.invoke('write_terminal', {id, data: '\r'});
    await sleep(40);
    return at - begin;
  };
  try {
    document.querySelector('nav a[href="/terminal"]').click();
    const field = await until(() => document.querySelector('main input[type=text]'), 'folder field');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, folder);
    field.dispatchEvent(new Event('input', {bubbles: true}));
    const echoId = await start('Claude');
    await watchArrivals(echoId);
    await echo(echoId);

    const result = {idle: [], flood: [], received: 0, echoFlood: [], echoQuiet: [], close: [], interrupt: [],
        platform: [], arriveFlood: [], arriveQuiet: [], busyFlood: [], busyQuiet: []};
    await sleep(1000);
    result.idle = [Date.now()];
    await sleep(3000);
    result.idle.push(Date.now());

    // 400 MB into the shown tab, counted by a listener of its own.
    const floodId = nextId;
    const encoder = new TextEncoder();
    const handler = internals.transformCallback((message) => {
      result.received += encoder.encode(message.payload.data).length;
    });
    const eventId = await internals.invoke('plugin:event|listen',
        {event: 'terminal-output-' + floodId, target: {kind: 'Any'}, handler});
    await start('Codex');
    result.flood = [Date.now()];
    await until(() => result.received >= floodBytes, '400 MB', 600000);
    result.flood.push(Date.now());
    await internals.invoke('plugin:event|unlisten', {event: 'terminal-output-' + floodId, eventId});
    await internals.invoke('write_terminal', {id: floodId, data: '\x03'});
    await closeShown();
    await sleep(1000);

    for (let pair = 0; pair < pairs; pair++) {
      // A: a hidden tab floods while the shown one echoes.
      await start('Codex');
      await show(0);
      await sleep(1000);
      const flooded = [];
      arrivedIn.length = 0;
      // Whether the hidden view draws while it floods.
      let hiddenChanges = 0;
      const hiddenRows = document.querySelector('[role=tabpanel][aria-hidden=true] .xterm-rows');
      const hiddenObserver = new MutationObserver((records) => { hiddenChanges += records.length; });
      if (hiddenRows) hiddenObserver.observe(hiddenRows, {childList: true, subtree: true, characterData: true});
      watchBusy(true);
      for (let i = 0; i < echoes; i++) {
        flooded.push(await echo(echoId));
        const asked = performance.now();
        await internals.invoke('get_platform', {});
        result.platform.push(performance.now() - asked);
      }
      result.busyFlood.push({...watchBusy(false), hiddenChanges});
      hiddenObserver.disconnect();
      result.echoFlood.push(flooded);
      result.arriveFlood.push(...arrivedIn);
      // The flooding tab shown, then closed.
      await show(1);
      await sleep(500);
      result.close.push(await closeShown());
      await sleep(500);
      // B: the same echo with nothing flooding.
      const quiet = [];
      arrivedIn.length = 0;
      watchBusy(true);
      for (let i = 0; i < echoes; i++) quiet.push(await echo(echoId));
      result.busyQuiet.push(watchBusy(false));
      result.echoQuiet.push(quiet);
      result.arriveQuiet.push(...arrivedIn);
    }

    for (let n = 0; n < interrupts; n++) {
      const id = await start('Codex');
      await sleep(1000);
      const rows = shownRows();
      let last = performance.now();
      const observer = new MutationObserver(() => { last = performance.now(); });
      observer.observe(rows, {childList: true, subtree: true, characterData: true});
      const begin = performance.now();
      await internals.invoke('write_terminal', {id, data: '\x03'});
      await until(() => performance.now() - last > 1500, 'the end of the scrolling', 30000);
      observer.disconnect();
      result.interrupt.push(last - begin);
      await closeShown();
      await sleep(300);
    }
    bench.report = 'ok ' + JSON.stringify(result);
  } catch (error) {
    bench.report = 'failed ' + String(error && error.message ? error.message : error).replace(/\n/g, ' ');
  }
})";

// Builds the expression that both starts the run and reads its result. It gives an empty string
// until the app page shows its terminal link, and again while the script is running, then the "ok"
// or "failed" text. The script is not awaited, so an evaluation returns at once.
std::string flood_query(const std::string& folder) {
  // __floodBench is set before the script is called, so evaluating the query again finds it and
  // does not start a second run. Doubled braces are literal ones for fmt; the script goes in as an
  // argument, which is why its own braces stay single. The arguments must keep the order of the
  // script's parameters.
  return fmt::format(R"((() => {{
  if (location.protocol !== 'app:' || !window.__MIREVAL_INTERNALS__) return '';
  if (!document.querySelector('nav a[href="/terminal"]') || document.querySelector('[data-static-frame]')) return '';
  if (!window.__floodBench) {{
    window.__floodBench = {{report: ''}};
    ({})(window.__floodBench, {}, {}, {}, {}, {});
  }}
  return window.__floodBench.report;
}})())",
                     kDriver, js_string(folder), kPairs, kEchoesPerSide, kInterrupts, kFloodBytes);
}

// One reading of the UI process's memory.
struct Sample {
  // Wall clock in milliseconds, to be comparable with the page's Date.now(); a steady clock would
  // share no zero point with the page.
  double at_ms;
  // PSS, in which a page of memory shared by several processes counts in parts. Child processes of
  // the UI are not included.
  double ui_mib;
};

// The memory values read between two wall clock times, in the order they were taken; empty if no
// sample fell there.
std::vector<double> in_window(const std::vector<Sample>& samples, double from, double to) {
  std::vector<double> values;
  for (const Sample& sample : samples) {
    // Both ends count: from 1000 to 4000, samples at 1000, 1250 and so on up to 4000 give 13
    // values.
    if (sample.at_ms >= from && sample.at_ms <= to) values.push_back(sample.ui_mib);
  }
  return values;
}

// Nearest-rank percentile: the result is a value that was measured, never one interpolated between
// two. Takes a copy because it sorts; an empty list gives 0.
double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // The rank counts from 1, hence the minus one, and share must be above 0. For 70 echoes and 0.95
  // the rank is 66.5 rounded up to 67, so index 66, the fourth slowest.
  const auto index = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size()))) - 1;
  // The bound keeps the index inside the list if rounding lifts the rank past the end.
  return values[std::min(index, values.size() - 1)];
}

// Gives 0 for an empty list, where max_element would return the end, which must not be read.
double max_of(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// The text is passed as an argument, not as the format, because the reports contain percent signs.
void print(const std::string& text) { std::printf("%s\n", text.c_str()); }

}  // namespace

// Runs the measurement and prints its report. Throws if the window does not start, if no report
// comes, or if the page reports a failure; in these cases no figures are printed.
void flood() {
  const fs::path work = fs::temp_directory_path() / "flood";
  // The project folder has to exist before the page enters its path in the folder field. Folders
  // left from an earlier run are no error here.
  fs::create_directories(work / "project");
  const fs::path tools = write_fake_tools(work / "bin");

  auto window = start_window(Page::App, flood_query((work / "project").string()), tools);
  if (!window) throw std::runtime_error(window.error());
  std::vector<Sample> samples;
  const pid_t ui = window->pid;
  // The callback runs while the report is awaited, so samples cover the time from the start of the
  // page to its last step, not just the flood.
  auto report = wait_for_report(*window, kRunTimeout, [&] {
    for (const ProcessMemory& process : memory_of_tree(ui)) {
      // The tree also holds the shells and tools of the sessions; only the process that was
      // started as the window is kept. A reading that does not find it adds no sample.
      if (process.pid == ui) samples.push_back({wall_clock_ms(), process.pss_mib});
    }
  });
  // Comes before the checks below, so the window is also stopped when the wait failed or the page
  // reported a failure.
  stop_window(*window);
  if (!report) throw std::runtime_error(report.error());
  if (!report->starts_with("ok ")) throw std::runtime_error("the page: " + *report);
  // Drops the three characters of "ok " in front of the JSON.
  const auto result = nlohmann::json::parse(report->substr(3));

  // Memory, sampled from outside every 250 ms.
  const double idle = median_of(in_window(samples, result["idle"][0], result["idle"][1]));
  // Set once the flooding tab is open, so starting the tool is not part of the span.
  const double flood_from = result["flood"][0];
  const double flood_to = result["flood"][1];
  const auto during = in_window(samples, flood_from, flood_to);
  // Without the first 3 s, to show whether memory levels off or keeps growing. A flood shorter
  // than that leaves this list empty, and the report then shows 0 for both bounds.
  const auto settled = in_window(samples, flood_from + kRampMs, flood_to);
  // The byte count can be a little above 400 MB, as the page's listener goes on counting until it
  // is removed, just after the end time is taken.
  print(fmt::format(
      "memory of the UI process (PSS) while a shown tab received {:.0f} MB of a flood in {:.1f} s: idle "
      "{:.1f} MiB; during the flood at most {:.1f} MiB (+{:.1f}); after its first {:.0f} s between {:.1f} "
      "and {:.1f} MiB ({} samples)",
      result["received"].get<double>() / 1e6, (flood_to - flood_from) / 1000, idle, max_of(during),
      max_of(during) - idle, kRampMs / 1000, settled.empty() ? 0 : *std::min_element(settled.begin(), settled.end()),
      max_of(settled), settled.size()));
  // All memory samples of the run: the hidden floods of the pairs included.
  std::vector<double> all;
  for (const Sample& sample : samples) all.push_back(sample.ui_mib);
  print(fmt::format("  over the whole run (hidden floods included): at most {:.1f} MiB (+{:.1f} above idle)",
                    max_of(all), max_of(all) - idle));

  // Echo: per pair, the median with a hidden flood against the median with none.
  std::vector<double> ratios, flooded_all, quiet_all, flooded_medians, quiet_medians;
  // Both lists have one entry per pair, since the page reports "ok" only after finishing every
  // pair.
  for (std::size_t pair = 0; pair < result["echoFlood"].size(); ++pair) {
    const auto flooded = result["echoFlood"][pair].get<std::vector<double>>();
    const auto quiet = result["echoQuiet"][pair].get<std::vector<double>>();
    flooded_all.insert(flooded_all.end(), flooded.begin(), flooded.end());
    quiet_all.insert(quiet_all.end(), quiet.begin(), quiet.end());
    flooded_medians.push_back(median_of(flooded));
    quiet_medians.push_back(median_of(quiet));
    // Above 1 means the hidden flood slows the echo: medians of 30 ms and 20 ms give 1.5.
    ratios.push_back(flooded_medians.back() / quiet_medians.back());
  }
  const RatioSummary echo = summary_of(ratios);
  // In each couple of figures the flooded side comes first. The medians here are over the echoes
  // of all pairs together, so dividing them need not give the median ratio. The slowest echo is
  // that of the flooded side.
  print(fmt::format(
      "echo in the shown tab from write_terminal to the text drawn, {} pairs of {} echoes, a hidden tab "
      "flooding against nothing flooding: ratio median {:.2f} (min {:.2f}, max {:.2f}); medians {:.1f} ms "
      "and {:.1f} ms; 95th percentile {:.1f} ms and {:.1f} ms; slowest {:.1f} ms",
      ratios.size(), kEchoesPerSide, echo.median, echo.min, echo.max, median_of(flooded_all), median_of(quiet_all),
      percentile(flooded_all, 0.95), percentile(quiet_all, 0.95), max_of(flooded_all)));

  // Times from the same start as the echo times, so the rest of an echo is drawing. A value of -1
  // marks an echo whose text the listener had not recorded by the time it was drawn.
  const auto arrive_flood = result["arriveFlood"].get<std::vector<double>>();
  const auto arrive_quiet = result["arriveQuiet"].get<std::vector<double>>();
  print(
      fmt::format("  of which the way to the page (write_terminal to the echo's arrival in a listener of the page): "
                  "medians {:.1f} ms and {:.1f} ms; 95th percentile {:.1f} ms and {:.1f} ms",
                  median_of(arrive_flood), median_of(arrive_quiet), percentile(arrive_flood, 0.95),
                  percentile(arrive_quiet, 0.95)));

  // The page's thread: share of the time in gaps over 5 ms, and those gaps.
  for (const char* side : {"busyFlood", "busyQuiet"}) {
    // Shares are one value per pair, while the gaps of all pairs are pooled. Two gaps of 20 and 30
    // ms in a span of 1000 ms make a share of 0.05, printed as 5%.
    std::vector<double> shares, gaps, frames, timers, hidden_changes;
    for (const auto& pair : result[side]) {
      shares.push_back(pair["share"].get<double>());
      frames.push_back(pair["frame"].get<double>());
      timers.push_back(pair["timer"].get<double>());
      // Recorded by the page for the flooded side alone, so the line about the hidden view is left
      // out for the quiet one.
      if (pair.contains("hiddenChanges")) hidden_changes.push_back(pair["hiddenChanges"].get<double>());
      for (const auto& gap : pair["gaps"]) gaps.push_back(gap.get<double>());
    }
    // The shares for frame and timer callbacks are of the whole span and include callbacks too
    // short to cause a gap, so they are not parts of the gap share and need not add up to it.
    print(fmt::format(
        "  the page's thread busy ({}): {:.0f}% of the time in gaps over 5 ms (median of pairs); gaps median "
        "{:.1f} ms, 95th percentile {:.1f} ms, slowest {:.1f} ms, {} gaps; in frame callbacks {:.0f}%, "
        "in timer callbacks {:.0f}%",
        side, 100 * median_of(shares), median_of(gaps), percentile(gaps, 0.95), max_of(gaps), gaps.size(),
        100 * median_of(frames), 100 * median_of(timers)));
    if (!hidden_changes.empty()) {
      print(
          fmt::format("  changes of the hidden view's drawn rows while it floods, per pair: median {:.0f}, most {:.0f}",
                      median_of(hidden_changes), max_of(hidden_changes)));
    }
  }

  // One call follows each flooded echo, which makes 70 calls in 7 pairs.
  const auto platform = result["platform"].get<std::vector<double>>();
  print(
      fmt::format("get_platform while a hidden tab floods, from the call to its answer: median {:.1f} ms, 95th "
                  "percentile {:.1f} ms, slowest {:.1f} ms ({} calls)",
                  median_of(platform), percentile(platform, 0.95), max_of(platform), platform.size()));
  // One run per pair. The page looks for the closed view about every 10 ms, so differences smaller
  // than that mean nothing.
  const auto close = result["close"].get<std::vector<double>>();
  print(
      fmt::format("closing a shown flooding tab, from the click to its view gone: median {:.0f} ms, slowest {:.0f} ms "
                  "({} runs)",
                  median_of(close), max_of(close), close.size()));
  // The page waits until the rows have been still for 1.5 s, but that wait is not in the figure: a
  // last change 120 ms after the write counts as 120 ms.
  const auto interrupt = result["interrupt"].get<std::vector<double>>();
  print(
      fmt::format("Ctrl-C during a flood in the shown tab, from the write of Ctrl-C to the last change of the drawn "
                  "rows: median {:.0f} ms, slowest {:.0f} ms ({} runs)",
                  median_of(interrupt), max_of(interrupt), interrupt.size()));
}

}  // namespace mireval::bench
