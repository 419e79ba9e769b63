/*
 * Finds the module names after each FROM in a module's first IMPORTS clause, and can rewrite
 * chosen ones in place. Words splits ASN.1 text into words, skipping comments and quoted texts,
 * and remembers where each word begins. ForEachImportedModule walks those words; the public
 * functions either collect the names or splice replacements in at the remembered offsets.
 */
#include "mosy/imports_clause.h"

#include <algorithm>
#include <map>

#include "platform/platform.h"

namespace mosy {
namespace {

// A "-" is not a delimiter, so a hyphenated name such as SNMPv2-SMI stays one word.
bool IsDelimiter(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';' || c == '{' ||
         c == '}' || c == '(' || c == ')';
}

// Splits ASN.1 text into words, dropping comments ("--" to "--" or the line end) and
// quoted texts; a ";" is returned as a word of its own.
class Words {
 public:
  explicit Words(std::string_view text) : text_(text) {}

  bool Next(std::string* word) {
    word->clear();
    while (pos_ < text_.size()) {
      // Follows the position until the word's first character is kept, so start_ ends up where the
      // word begins.
      if (word->empty()) start_ = pos_;
      char c = text_[pos_];
      // A "--" ends the word before it, so "foo--note" yields foo; the comment is skipped on the
      // next call.
      if (c == '-' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '-') {
        if (!word->empty()) return true;
        SkipComment();
        continue;
      }
      if (c == '"') {
        if (!word->empty()) return true;
        std::size_t end = text_.find('"', pos_ + 1);
        pos_ = end == std::string_view::npos ? text_.size() : end + 1;
        continue;
      }
      if (IsDelimiter(c)) {
        if (!word->empty()) return true;
        start_ = pos_;
        ++pos_;
        if (c == ';') {
          word->assign(1, ';');
          return true;
        }
        continue;
      }
      word->push_back(c);
      ++pos_;
    }
    return !word->empty();
  }

  // Where the word that Next returned begins in the text.
  std::size_t start() const { return start_; }

 private:
  void SkipComment() {
    pos_ += 2;
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      // A comment ends at the line end, which is left for Next to treat as a delimiter, or just
      // after a closing "--".
      if (c == '\n' || c == '\r') return;
      if (c == '-' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '-') {
        pos_ += 2;
        return;
      }
      ++pos_;
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t start_ = 0;
};

}  // namespace

namespace {

// Calls `take(name, offset)` for every name that follows a FROM in the first IMPORTS
// clause of `text`, with the name's offset in the text.
template <typename Take>
void ForEachImportedModule(std::string_view text, Take take) {
  Words words(text);
  std::string word;
  // Without an IMPORTS word this consumes the whole text, and nothing is taken.
  while (words.Next(&word) && word != "IMPORTS") {
  }
  std::string previous;
  // Stops at the first ";", or at the text end when the clause is never closed.
  while (words.Next(&word) && word != ";") {
    if (previous == "FROM") take(word, words.start());
    previous = word;
  }
}

}  // namespace

std::vector<std::string> ImportsClauseModules(std::string_view text) {
  std::vector<std::string> modules;
  ForEachImportedModule(text, [&](const std::string& name, std::size_t) {
    if (std::find(modules.begin(), modules.end(), name) == modules.end()) modules.push_back(name);
  });
  return modules;
}

std::string RenameImportedModules(std::string_view text,
                                  const std::map<std::string, std::string>& renames,
                                  std::vector<RenamedImport>* renamed) {
  std::string out;
  std::size_t copied = 0;
  int line = 1;
  std::size_t counted = 0;
  ForEachImportedModule(text, [&](const std::string& name, std::size_t at) {
    auto it = renames.find(name);
    if (it == renames.end()) return;
    line += static_cast<int>(std::count(text.begin() + counted, text.begin() + at, '\n'));
    counted = at;
    out.append(text.substr(copied, at - copied));
    out += it->second;
    copied = at + name.size();
    // `renamed` must be non-null whenever a rename happens.
    renamed->push_back({name, it->second, line});
  });
  out.append(text.substr(copied));
  return out;
}

bool ReadSourceText(const std::string& path, std::string* text) {
  text->clear();
  return platform::ReadWholeFile(path, text) == 0;
}

std::vector<std::string> ImportsClauseModulesOfFile(const std::string& path) {
  std::string text;
  // An unreadable file gives an empty list, the same as a file without imports.
  if (!ReadSourceText(path, &text)) return {};
  return ImportsClauseModules(text);
}

}  // namespace mosy
