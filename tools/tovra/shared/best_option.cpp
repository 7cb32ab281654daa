/*
 * Builds the list of methods with a searching encoder from the method tables, so that the --best
 * usage error follows what find_best_encoder() finds among the encodable methods.
 */
#include "tovra/shared/best_option.h"

#include "methods/best_encoders.h"
#include "tovra/shared/method_names.h"

std::string best_encoder_names() {
  std::string names;
  for (const MethodInfo* m : encodable_methods())
    if (find_best_encoder(m->number) != nullptr)
      names += (names.empty() ? "" : ", ") + std::string(m->cli_name);
  return names;
}

std::string best_rule(const std::string& what) {
  return "--best is only for " + best_encoder_names() +
         " (the methods with a searching encoder), not " + what;
}
