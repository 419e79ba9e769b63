/*
 * Builds the report page as one HTML string from the report JSON, the ranked root causes and the
 * output directory. RenderHtmlReport appends its sections in a fixed order: run facts and counts
 * with a per-level bar chart, root causes, absent modules, every module with filter controls, and
 * files not processed, followed by the inline script. Text from the JSON and the UI texts passes
 * through E, which converts non-UTF-8 bytes and escapes markup. S turns any JSON value into a
 * string. SourceExcerpt shares one cache of split file lines across all causes, so each .my file
 * is read at most once per page.
 */
#include "driver/html_report.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/log.h"
#include "platform/platform.h"
#include "res/ui_texts.h"

namespace {

using json = nlohmann::ordered_json;

std::string T(UiText id) {
  return LoadUiTextUtf8(id);
}

// Escaped, and UTF-8 whatever bytes it came in (source lines of vendor files).
std::string E(const std::string& text) {
  return HtmlEscape(platform::IsUtf8(text) ? text : platform::ToUtf8(text));
}

// Strings are taken without quotes and null becomes "". Numbers, booleans, arrays and objects use
// their JSON text, so a level of 3 prints as "3".
std::string S(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  return value.dump();
}

constexpr std::size_t kDiagnosticWidth = 240;  // the table's first diagnostic, cut there
constexpr std::size_t kFirstErrorsShown = 3;   // errors shown under each root cause
// Longer lists end with a separator and a mark after the first 500 names.
constexpr std::size_t kHeldBackShown = 500;    // modules listed under each root cause

const char kStyle[] =
    "body{font:14px/1.45 system-ui,sans-serif;margin:1.5em;color:#1d1d1f;max-width:1200px}"
    "h1{font-size:1.5em}h2{font-size:1.2em;margin-top:1.6em;border-bottom:1px solid #ccc}"
    "table{border-collapse:collapse;width:100%}td,th{border:1px solid #ddd;padding:2px 6px;"
    "text-align:left;vertical-align:top}th{background:#f3f3f3}"
    ".ok{color:#176c2c}.ok-with-warnings{color:#8a6100}.ng{color:#b3261e}"
    ".undefined{color:#6b3fa0}.not-compiled{color:#555}"
    "table.counts{width:auto}dl.run{display:grid;grid-template-columns:max-content auto;gap:2px "
    "12px}dt{font-weight:600}"
    "dd{margin:0}.counts td{text-align:right}pre{background:#f6f6f6;padding:4px 8px;"
    "overflow-x:auto;margin:4px 0}pre b{background:#ffe3e0}details{margin:4px 0}"
    "summary{cursor:pointer}.n{font-variant-numeric:tabular-nums;display:inline-block;"
    "min-width:3em;text-align:right;margin-right:.6em}.filters{margin:.5em 0}"
    "code{font-size:.95em}"
    // A fixed layout: the browser lays out a table of thousands of rows without measuring
    // every cell first.
    "#modules{table-layout:fixed}#modules td{overflow-wrap:anywhere}";

// A module row stays visible when its data-status equals the chosen status (or no status is
// chosen) and its lower-cased data-name contains the lower-cased search text. The filter reruns on
// each keystroke and on each change of the select. Rows are hidden only by this script, so the
// full table shows when scripts are off.
const char kScript[] =
    "(function(){var n=document.getElementById('filter-name'),"
    "s=document.getElementById('filter-status'),"
    "rows=document.querySelectorAll('#modules tbody tr');"
    "function apply(){var q=n.value.toLowerCase(),st=s.value;"
    "for(var i=0;i<rows.length;i++){var r=rows[i];"
    "r.hidden=!((st===''||r.getAttribute('data-status')===st)&&"
    "r.getAttribute('data-name').indexOf(q)>=0);}}"
    "n.addEventListener('input',apply);s.addEventListener('change',apply);})();";

// The line `line` of the .my file `file` of the output directory, with the line before
// and after it, numbered, the line itself marked. "" when the file cannot be read.
std::string SourceExcerpt(const std::string& output_dir, const std::string& file, int line,
                          std::map<std::string, std::vector<std::string>>* cache) {
  // A diagnostic without a file, or with a zero or negative line, gets no excerpt.
  if (file.empty() || line <= 0) return "";
  // Only the file-name part is kept, so the file is looked up in the output directory whatever
  // directory the diagnostic named.
  const std::string name = platform::FileNamePart(file);
  auto it = cache->find(name);
  if (it == cache->end()) {
    std::string text;
    // An unreadable file is cached as zero lines, so it is not read again for later diagnostics,
    // and every excerpt from it is "".
    if (platform::ReadWholeFile(platform::JoinPath(output_dir, name), &text) != 0) text.clear();
    it = cache->emplace(name, platform::TextLines(text)).first;
  }
  const std::vector<std::string>& lines = it->second;
  // A line past the end of the file gives "".
  if (static_cast<std::size_t>(line) > lines.size()) return "";
  std::string out = "<pre>";
  const int last = std::min<int>(line + 1, static_cast<int>(lines.size()));
  for (int n = std::max(1, line - 1); n <= last; ++n) {
    // Numbers are right-aligned in five columns followed by two spaces, e.g. "   34  ".
    const std::string numbered = StrFormat("%5d  ", n) + E(lines[static_cast<std::size_t>(n - 1)]);
    out += n == line ? "<b>" + numbered + "</b>\n" : numbered + "\n";
  }
  return out + "</pre>";
}

// The first diagnostic of a module as a line of the table ("" when it has none).
std::string FirstDiagnostic(const json& module) {
  // Checking contains first avoids indexing a const object with a missing key.
  const json& diagnostics = module.contains("diagnostics") ? module["diagnostics"] : json();
  if (diagnostics.is_array() && !diagnostics.empty()) {
    const json& d = diagnostics[0];
    std::string text = S(d["text"]);
    // Only the first line is kept. With no newline, find gives npos and substr keeps the whole
    // text.
    text = text.substr(0, text.find('\n'));
    if (!d["file"].is_null()) text = S(d["file"]) + ":" + S(d["line"]) + ": " + text;
    return text;
  }
  // With no diagnostics, the modules that block this one are listed instead, e.g. "B (k1), C
  // (k2)".
  if (module.contains("blocked_by")) {
    std::string text;
    for (const json& b : module["blocked_by"]) {
      text += (text.empty() ? "" : ", ") + S(b["module"]) + " (" + S(b["kind"]) + ")";
    }
    return text;
  }
  return "";
}

std::string CutWithEllipsis(const std::string& text, std::size_t width) {
  const std::string cut = platform::CutUtf8(text, width);
  // The mark is appended only when CutUtf8 dropped something, that is, when the cut is shorter
  // than the input.
  return cut.size() < text.size() ? cut + "\xE2\x80\xA6" : cut;
}

// One bar a compile level: its modules by status.
std::string LevelBars(const json& modules) {
  // Counts modules by level, then by status. Modules without an integer level are left out of the
  // chart.
  std::map<int, std::map<std::string, int>> levels;
  for (const json& m : modules) {
    if (m["level"].is_number_integer()) ++levels[m["level"].get<int>()][S(m["status"])];
  }
  if (levels.empty()) return "";
  // Starting at 1 keeps the width division below from ever dividing by zero.
  int widest = 1;
  for (const auto& [level, statuses] : levels) {
    int n = 0;
    for (const auto& [status, count] : statuses) n += count;
    widest = std::max(widest, n);
  }
  // The extra 180 pixels leave room for the level label at x 0 and the total after the last
  // segment.
  const int bar_width = 600, row = 22;
  std::string svg = StrFormat("<svg width=\"%d\" height=\"%d\" role=\"img\">", bar_width + 180,
                              row * static_cast<int>(levels.size()) + 4);
  int y = 2;
  // Only these three statuses are drawn, in this order, and only they add to the total printed at
  // the end of the bar. A level whose modules all have other statuses gets a label and a total of
  // 0.
  const std::pair<const char*, const char*> colours[] = {
      {"ok", "#3a9d52"}, {"ok-with-warnings", "#d9a400"}, {"ng", "#d2453a"}};
  for (const auto& [level, statuses] : levels) {
    svg += StrFormat("<text x=\"0\" y=\"%d\" font-size=\"13\">%s</text>", y + 15,
                     E(StrFormat(T(UiText::kHtmlLevel).c_str(), level)).c_str());
    int x = 80, total = 0;
    for (const auto& [status, colour] : colours) {
      auto it = statuses.find(status);
      if (it == statuses.end()) continue;
      // Widths scale to the fullest level. With widest 200, 50 modules get 50*600/200 = 150
      // pixels. The multiplication comes before the division to keep precision, and any count gets
      // at least 1 pixel.
      const int w = std::max(1, it->second * bar_width / widest);
      svg += StrFormat(
          "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"><title>%s %d</title>"
          "</rect>",
          x, y, w, row - 6, colour, status, it->second);
      x += w;
      total += it->second;
    }
    svg += StrFormat("<text x=\"%d\" y=\"%d\" font-size=\"13\">%d</text>", x + 6, y + 15, total);
    y += row;
  }
  return svg + "</svg>";
}

}  // namespace

// Escapes the five characters that matter in element content and in single- or double-quoted
// attributes. Every other byte, multi-byte UTF-8 included, is copied unchanged.
std::string HtmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string RenderHtmlReport(const json& report, const std::vector<RootCause>& causes,
                             const std::string& output_dir) {
  // Each count read below with get<int> must be a number, since get throws for other types. Only
  // from_libraries defaults to 0.
  const json& run = report["run"];
  const json& counts = run["counts"];
  const json& modules = report["modules"];
  std::map<std::string, const json*> module_of;
  // Name index for the root-cause section. The pointers point into `modules`, which outlives this
  // call. When names repeat, the last module wins.
  for (const json& m : modules) module_of[S(m["name"])] = &m;

  std::string h;
  // The content security policy allows only the inline style and script, so the page can load
  // nothing else.
  h += "<!DOCTYPE html>\n<html lang=\"" + std::string(platform::UserWantsJapanese() ? "ja" : "en") +
       "\">\n<head>\n<meta charset=\"utf-8\">\n"
       "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
       "style-src 'unsafe-inline'; script-src 'unsafe-inline'\">\n"
       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
       E(T(UiText::kHtmlTitle)) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
  h += "<h1>" + E(T(UiText::kHtmlTitle)) + "</h1>\n";

  // The run.
  h += "<section id=\"run\"><h2>" + E(T(UiText::kHtmlRun)) + "</h2>\n<dl class=\"run\">";
  const std::pair<UiText, std::string> facts[] = {
      {UiText::kHtmlInputDir, S(run["input_dir"])},
      {UiText::kHtmlOutputDir, S(run["output_dir"])},
      {UiText::kHtmlWorkDir, S(run["work_dir"])},
      {UiText::kHtmlStarted, S(run["started"])},
      {UiText::kHtmlDuration, StrFormat("%.1f s", run["duration_seconds"].get<double>())}};
  for (const auto& [id, value] : facts) {
    h += "<dt>" + E(T(id)) + "</dt><dd>" + E(value) + "</dd>";
  }
  h += "</dl>\n<table class=\"counts\" id=\"counts\">";
  const std::pair<UiText, int> numbers[] = {
      {UiText::kHtmlCountOk, counts["ok"].get<int>() + counts["ok_with_warnings"].get<int>()},
      {UiText::kHtmlCountWarnings, counts["ok_with_warnings"].get<int>()},
      {UiText::kHtmlCountNg, counts["ng"].get<int>()},
      {UiText::kHtmlCountUndefined, counts["undefined"].get<int>()},
      {UiText::kHtmlCountNotProcessed, counts["files_not_processed"].get<int>()},
      {UiText::kHtmlCountAbsent, counts["absent_modules"].get<int>()},
      {UiText::kHtmlCountLibraries, counts.value("from_libraries", 0)}};
  // Kept parallel to `numbers` in order. These become the count-... cell ids that the browser
  // tests look up.
  const char* count_ids[] = {"ok",     "warnings", "ng", "undefined", "not-processed",
                             "absent", "libraries"};
  for (std::size_t i = 0; i < std::size(numbers); ++i) {
    h += StrFormat("<tr><th>%s</th><td id=\"count-%s\">%d</td></tr>",
                   E(T(numbers[i].first)).c_str(), count_ids[i], numbers[i].second);
  }
  h += "</table>\n";
  const std::string bars = LevelBars(modules);
  if (!bars.empty()) h += "<h3>" + E(T(UiText::kHtmlLevels)) + "</h3>\n" + bars + "\n";
  h += "</section>\n";

  // What to fix first.
  h += "<section id=\"fix-first\"><h2>" + E(T(UiText::kHtmlFixFirst)) + "</h2>\n";
  if (causes.empty()) h += "<p>" + E(T(UiText::kHtmlNothingToFix)) + "</p>\n";
  // One cache of source lines shared by every cause, keyed by file name.
  std::map<std::string, std::vector<std::string>> sources;
  for (const RootCause& c : causes) {
    // The first is open: it is what to look at first.
    h += std::string("<details class=\"cause\"") + (&c == &causes.front() ? " open" : "") +
         "><summary><span class=\"n\">" + std::to_string(c.holds_back) + "</span><strong>" +
         E(c.module) + "</strong> <span class=\"" +
         (c.kind == "compile-error" ? "ng" : "undefined") + "\">" + E(c.kind) +
         "</span>: " + E(c.first_error) + "</summary>\n";
    // Only compile-error causes look up their module's diagnostics.
    if (c.kind == "compile-error") {
      auto it = module_of.find(c.module);
      if (it != module_of.end() && it->second->contains("diagnostics")) {
        h += "<h4>" + E(T(UiText::kHtmlFirstErrors)) + "</h4>\n";
        std::size_t shown = 0;
        for (const json& d : (*it->second)["diagnostics"]) {
          // Non-error diagnostics are skipped. Once three errors are shown, the loop still walks
          // the rest of the array but skips every entry.
          if (S(d["severity"]) != "error" || shown == kFirstErrorsShown) continue;
          ++shown;
          const std::string file = S(d["file"]);
          // A missing or non-integer line becomes 0, for which SourceExcerpt returns no excerpt.
          const int line = d["line"].is_number_integer() ? d["line"].get<int>() : 0;
          h += "<p><code>" +
               E(file.empty() ? S(d["text"])
                              : file + ":" + std::to_string(line) + ": " + S(d["text"])) +
               "</code></p>\n" + SourceExcerpt(output_dir, file, line, &sources);
        }
      }
    }
    if (!c.held_back.empty()) {
      h += "<h4>" + E(T(UiText::kHtmlHeldBackModules)) + "</h4>\n<p>";
      for (std::size_t i = 0; i < c.held_back.size() && i < kHeldBackShown; ++i) {
        h += (i == 0 ? "" : ", ") + E(c.held_back[i]);
      }
      if (c.held_back.size() > kHeldBackShown) h += ", \xE2\x80\xA6";
      h += "</p>\n";
    }
    h += "</details>\n";
  }
  h += "</section>\n";

  // Absent modules.
  h += "<section id=\"absent\"><h2>" + E(T(UiText::kHtmlAbsent)) + "</h2>\n";
  // An empty list shows the "none" text instead of a table.
  if (report["absent_modules"].empty()) {
    h += "<p>" + E(T(UiText::kHtmlNone)) + "</p>\n";
  } else {
    h += "<table><thead><tr><th>" + E(T(UiText::kHtmlColModule)) + "</th><th>" +
         E(T(UiText::kHtmlNeededBy)) + "</th><th>" + E(T(UiText::kHtmlHint)) +
         "</th></tr></thead><tbody>\n";
    for (const json& a : report["absent_modules"]) {
      // standard is optional; value with a null default gives "" through S.
      std::string hint = S(a.value("standard", json()));
      // Standard "X" and hint "h" give "X; h". A hint alone is used without the separator.
      if (!S(a["hint"]).empty()) hint += (hint.empty() ? "" : "; ") + S(a["hint"]);
      h += "<tr><td>" + E(S(a["name"])) + "</td><td>" + S(a["needed_by"]) + "</td><td>" + E(hint) +
           "</td></tr>\n";
    }
    h += "</tbody></table>\n";
  }
  h += "</section>\n";

  // Every module.
  std::set<std::string> statuses;
  // The set yields each status once, sorted, for the filter's options.
  for (const json& m : modules) statuses.insert(S(m["status"]));
  h += "<section><h2>" + E(T(UiText::kHtmlModules)) + "</h2>\n<div class=\"filters\"><label>" +
       E(T(UiText::kHtmlFilterName)) +
       " <input type=\"search\" id=\"filter-name\"></label> <label>" +
       E(T(UiText::kHtmlFilterStatus)) + " <select id=\"filter-status\"><option value=\"\">" +
       E(T(UiText::kHtmlAllStatuses)) + "</option>";
  for (const std::string& s : statuses) h += "<option>" + E(s) + "</option>";
  h += "</select></label></div>\n<table id=\"modules\"><colgroup><col style=\"width:26%\">"
       "<col style=\"width:7%\"><col style=\"width:11%\"><col style=\"width:10%\"><col>"
       "</colgroup><thead><tr><th>" +
       E(T(UiText::kHtmlColModule)) + "</th><th>" + E(T(UiText::kHtmlColLevel)) + "</th><th>" +
       E(T(UiText::kHtmlColStatus)) + "</th><th>" + E(T(UiText::kHtmlColSource)) + "</th><th>" +
       E(T(UiText::kHtmlColDiagnostic)) + "</th></tr></thead><tbody>\n";
  for (const json& m : modules) {
    const std::string name = S(m["name"]), status = S(m["status"]);
    std::string lower = name;
    // The name is lower-cased for data-name so that the script's lower-cased search matches names
    // in any case.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    h += "<tr data-name=\"" + E(lower) + "\" data-status=\"" + E(status) + "\"><td>" + E(name) +
         "</td><td>" + E(S(m["level"])) + "</td><td class=\"" + E(status) + "\">" + E(status) +
         "</td><td>" + E(S(m.value("source", json("input")))) + "</td><td>" +
         E(CutWithEllipsis(FirstDiagnostic(m), kDiagnosticWidth)) + "</td></tr>\n";
  }
  h += "</tbody></table>\n</section>\n";

  // Files not processed.
  h += "<section id=\"not-processed\"><h2>" + E(T(UiText::kHtmlNotProcessed)) + "</h2>\n";
  std::string rows;
  for (const json& f : report["files"]) {
    // Only files whose outcome is "not-processed" get a row. When none do, the "none" text is
    // shown.
    if (S(f["outcome"]) != "not-processed") continue;
    rows += "<tr><td>" + E(S(f["name"])) + "</td><td>" + E(S(f["reason"])) + "</td></tr>\n";
  }
  if (rows.empty()) {
    h += "<p>" + E(T(UiText::kHtmlNone)) + "</p>\n";
  } else {
    h += "<table><thead><tr><th>" + E(T(UiText::kHtmlColFile)) + "</th><th>" +
         E(T(UiText::kHtmlColReason)) + "</th></tr></thead><tbody>\n" + rows + "</tbody></table>\n";
  }
  // The script comes last so that the elements it finds by id already exist when it runs.
  h += "</section>\n<script>" + std::string(kScript) + "</script>\n</body>\n</html>\n";
  return h;
}
