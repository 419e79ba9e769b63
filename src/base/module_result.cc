#include "base/module_result.h"

#include <cctype>
#include <cstdlib>

#include "platform/platform.h"

namespace {

bool AllDigits(const std::string& s, std::size_t from, std::size_t to) {
  if (from >= to) return false;
  for (std::size_t i = from; i < to; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

// Splits a compiler line "file:line: [severity] text" (the first place where the pattern
// fits). Written out by hand: a regular expression over a long line exhausts the stack.
bool SplitCompilerLine(const std::string& line, Diagnostic* d) {
  for (std::size_t at = line.find(": ["); at != std::string::npos; at = line.find(": [", at + 1)) {
    const std::size_t colon = line.rfind(':', at == 0 ? 0 : at - 1);
    const std::size_t close = line.find("] ", at + 3);
    if (colon == std::string::npos || colon == 0 || close == std::string::npos ||
        !AllDigits(line, colon + 1, at) || !AllDigits(line, at + 3, close)) {
      continue;
    }
    d->file = line.substr(0, colon);
    d->line = std::atoi(line.c_str() + colon + 1);
    d->severity = std::atoi(line.c_str() + at + 3) <= 1 ? "error" : "warning";
    d->text = line.substr(close + 2);
    return true;
  }
  return false;
}

}  // namespace

std::vector<Diagnostic> ParseDiagnostics(const std::string& text) {
  std::vector<Diagnostic> out;
  for (const std::string& line : platform::TextLines(text)) {
    if (line.empty()) continue;
    Diagnostic d;
    if (SplitCompilerLine(line, &d)) {
      out.push_back(std::move(d));
    } else if (line.compare(0, 6, "      ") == 0 && !out.empty() && out.back().file.empty()) {
      // A continuation line of a conversion error's text.
      out.back().text += "\n" + line;
    } else {
      d.severity = "error";
      // A conversion error opens with its four-digit message id.
      if (line.size() > 6 && AllDigits(line, 0, 4) && line.compare(4, 2, ": ") == 0) {
        d.code = std::atoi(line.c_str());
      }
      d.text = line;
      out.push_back(std::move(d));
    }
  }
  return out;
}

void ModuleResult::FillDiagnostics() {
  diagnostics.clear();
  if (status != ModuleStatus::kOk) diagnostics = ParseDiagnostics(text);
}
