/*
 * Runs a table of names through is_windows_device_name and compares each verdict with the expected
 * one, printing the name on a mismatch.
 */
#include "common/windows_names.h"

#include <gtest/gtest.h>

namespace {

// Names that open a device on Windows, whatever follows the base.
TEST(WindowsDeviceName, BasesOfTheDevicesOnly) {
  // Case is ignored, and the last path component counts up to its first dot: "DIR/CON.TXT"
  // matches, "CON/NAME.TXT" does not.
  const struct {
    const char* name;
    bool device;
  } cases[] = {
      {"NUL.DAT", true},       {"con.txt", true},  {"Aux", true},       {"PRN.A.B", true},
      {"COM1", true},          {"lpt9.log", true}, {"NUL .TXT", true},  {"DIR/CON.TXT", true},
      {"dir\\nul", true},      {"COM0", false},    {"COM10", false},    {"LPT", false},
      {"CONS.TXT", false},     {"NULL", false},    {"ACON.TXT", false}, {".CON", false},
      {"CON/NAME.TXT", false}, {"", false},        {"AUX_.TXT", false}, {"COM\xb9", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_windows_device_name(c.name), c.device) << c.name;
}

}  // namespace
