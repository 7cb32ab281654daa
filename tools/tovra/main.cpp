// tovra: the companion command line of the self-extracting archive system.
#include <CLI/CLI.hpp>

int main(int argc, char** argv) {
  CLI::App app{"tovra - make, list, test and extract self-extracting archives"};
  app.require_subcommand(1);
  CLI11_PARSE(app, argc, argv);
  return 0;
}
