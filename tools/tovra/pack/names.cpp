#include "tovra/pack/names.h"

#include <string.h>

#include "archive/dos_name.h"
#include "archive/format.h"
#include "tovra/shared/names.h"

namespace {

constexpr size_t kLongestName = kMemberNameSize - 1;  // the field keeps its NUL
constexpr size_t kBase = kDosBase;
constexpr size_t kExtension = kDosExtension - 1;  // the dot not counted
constexpr const char kRename[] = "; rename it, or use --dos-names";
// Besides letters and digits, what a DOS name may hold.
constexpr const char kDosPunctuation[] = "!#$%&'()-@^_`{}~";

// The name the program would write the member `name` under.
std::string extracted_as(const std::string& name) {
  char out[kDosPathSize];
  extracted_name(name.c_str(), out);
  return out;
}

// The longest prefix of `part` of at most `limit` bytes that ends where a
// character ends (each byte is a character in code page 437).
std::string cut_at_character(const std::string& part, size_t limit, StoredNames encoding) {
  if (part.size() <= limit) return part;
  if (encoding == StoredNames::kCp437) return part.substr(0, limit);
  size_t end = 0;
  while (end < part.size()) {
    size_t n;
    utf8_decode_at(part, end, &n);
    if (n == 0 || end + n > limit) break;
    end += n;
  }
  return part.substr(0, end);
}

// Why the program would extract `name` under another name or not at all;
// empty when it would not.
std::string shape_problem(const std::string& name, bool* no_dot) {
  if (!is_valid_utf8(name)) return std::string("the name is not valid UTF-8") + kRename;
  for (size_t at = 0; at < name.size();) {
    size_t n;
    uint32_t cp = utf8_decode_at(name, at, &n);
    at += n;
    if (is_control_character(cp))
      return std::string("the name holds a control character") + kRename;
    if (cp == '\\' || cp == '/')
      return std::string("the name holds a '") + static_cast<char>(cp) +
             "', which the self-extractor takes for a directory" + kRename;
    if (cp == ':')
      return std::string("the name holds a ':', which the self-extractor takes for a drive") +
             kRename;
  }
  if (name[0] == ' ')
    return std::string("the name begins with a blank, which the self-extractor drops") + kRename;
  size_t dot = name.rfind('.');
  *no_dot = dot == std::string::npos;
  if (*no_dot)
    return std::string("the name has no '.', and the self-extractor passes over such names") +
           kRename;
  if (dot == 0)
    return "the name has nothing before its last '.': the self-extractor would extract it as " +
           display_text(extracted_as(name)) + kRename;
  if (name.size() > kLongestName)
    return "the name is " + std::to_string(name.size()) + " bytes long, more than the " +
           std::to_string(kLongestName) + " a member name holds" + kRename;
  return "";
}

bool is_dos_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c != '\0' && strchr(kDosPunctuation, c) != nullptr);
}

// One character of a name in a DOS name: upper case, or `_` when DOS does
// not take it; "" for what a DOS name drops (blanks, and dots in the base).
std::string dos_character(const std::string& character) {
  if (character.size() != 1) return "_";
  char c = character[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c == ' ' || c == '.') return "";
  return std::string(1, is_dos_character(c) ? c : '_');
}

// The characters of `text`; a byte that is not valid UTF-8 is one of its own.
std::string dos_part(const std::string& text, size_t limit) {
  std::string out;
  for (size_t at = 0; at < text.size() && out.size() < limit;) {
    size_t n;
    utf8_decode_at(text, at, &n);
    if (n == 0) n = 1;
    out += dos_character(text.substr(at, n));
    at += n;
  }
  return out.substr(0, limit);
}

}  // namespace

NameVerdict stored_name_for(const std::string& file_name, StoredNames encoding) {
  NameVerdict v;
  if (file_name.empty()) {
    v.problem = "the name is empty";
    return v;
  }
  v.problem = shape_problem(file_name, &v.no_dot);
  if (!v.problem.empty()) return v;
  std::string encoded = file_name;
  if (encoding == StoredNames::kCp437) {
    if (!utf8_to_cp437(file_name, &encoded)) {
      v.problem =
          "the name has no form in code page 437; rename it, use --dos-names, or leave out "
          "--names cp437";
      return v;
    }
    // Read back as UTF-8 by `list` and `extract`, it must not be another name.
    if (encoded != file_name && is_valid_utf8(encoded)) {
      v.problem =
          "in code page 437 the name's bytes read as another name in UTF-8; rename it, use "
          "--dos-names, or leave out --names cp437";
      return v;
    }
  }
  size_t dot = encoded.rfind('.');
  v.stored = cut_at_character(encoded.substr(0, dot), kBase, encoding) + "." +
             cut_at_character(encoded.substr(dot + 1), kExtension, encoding);
  // The program must make of it the very name stored.
  if (extracted_as(v.stored) != v.stored) {
    v.problem =
        "the self-extractor would extract it as " + display_text(extracted_as(v.stored)) + kRename;
    v.stored.clear();
  }
  return v;
}

std::string output_name_key(const std::string& stored) {
  std::string key = stored;
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

std::string dos_name_avoiding(const std::string& file_name,
                              const std::function<bool(const std::string&)>& taken) {
  size_t start = 0;
  while (start < file_name.size() && (file_name[start] == '.' || file_name[start] == ' ')) ++start;
  std::string rest = file_name.substr(start);
  size_t dot = rest.rfind('.');
  std::string base = dos_part(rest.substr(0, dot), kBase);
  std::string extension =
      dot == std::string::npos ? "" : dos_part(rest.substr(dot + 1), kExtension);
  if (base.empty()) base = "_";
  std::string name = base + "." + extension;
  for (unsigned n = 1; taken(name); ++n) {
    std::string suffix = "~" + std::to_string(n);
    size_t keep = kBase - suffix.size();
    name = base.substr(0, keep) + suffix + "." + extension;
  }
  return name;
}

std::string shown_name(const std::string& stored) { return display_text(stored); }
