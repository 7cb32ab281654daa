/*
 * Translates between the method table and what a user types or reads. Lookups return pointers to
 * table rows, or nullptr for no match, and the lists keep the table's order. A method counts as
 * decodable when its row has a core, and as encodable when an encoder is found for its number.
 */
#include "tovra/shared/method_names.h"

#include <errno.h>
#include <stdlib.h>

#include "methods/encoders.h"

const MethodInfo* parse_method(const std::string& text) {
  if (const MethodInfo* m = find_method_by_name(text.c_str())) return m;
  // Without this test an empty text would convert to 0 and select that method.
  if (text.empty()) return nullptr;
  char* end = nullptr;
  errno = 0;
  long number = strtol(text.c_str(), &end, 10);
  // The range is checked before the narrowing cast, which would turn 65536 into 0. Trailing
  // characters, as in "3x", are refused too.
  if (errno != 0 || *end != '\0' || number < INT16_MIN || number > INT16_MAX) return nullptr;
  return find_method(static_cast<int16_t>(number));
}

const MethodInfo* decodable_method(int16_t number) {
  const MethodInfo* m = find_method(number);
  return m != nullptr && m->core != nullptr ? m : nullptr;
}

std::vector<const MethodInfo*> encodable_methods() {
  int count = 0;
  const MethodInfo* rows = method_rows(&count);
  std::vector<const MethodInfo*> methods;
  for (int i = 0; i < count; ++i)
    if (find_encoder(rows[i].number) != nullptr) methods.push_back(&rows[i]);
  return methods;
}

std::vector<std::string> method_cli_names(bool encodable) {
  std::vector<const MethodInfo*> methods;
  if (encodable) {
    methods = encodable_methods();
  } else {
    int count = 0;
    const MethodInfo* rows = method_rows(&count);
    for (int i = 0; i < count; ++i)
      if (rows[i].core != nullptr) methods.push_back(&rows[i]);
  }
  std::vector<std::string> names;
  for (const MethodInfo* m : methods) names.push_back(m->cli_name);
  return names;
}

std::string method_names(bool encodable) {
  std::string names;
  for (const std::string& name : method_cli_names(encodable))
    names += (names.empty() ? "" : ", ") + name;
  return names;
}
