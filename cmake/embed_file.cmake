# Writes INPUT as a byte array into the C++ source OUTPUT.
file(READ ${INPUT} content HEX)
string(LENGTH "${content}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
  "// Generated from tovra-sfx at build time.\n"
  "#include <stddef.h>\n"
  "extern const unsigned char kEmbeddedProgram[];\n"
  "extern const size_t kEmbeddedProgramSize;\n"
  "const unsigned char kEmbeddedProgram[] = {\n${bytes}\n};\n"
  "const size_t kEmbeddedProgramSize = ${size};\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
