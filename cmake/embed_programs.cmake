# Writes the programs of PROGRAMS ("name=path" items, separated by "|") as
# byte arrays into the C++ source OUTPUT, with the table of EmbeddedProgram
# (tovra/pack/targets.h) that names them, in the order given.
string(REPLACE "|" ";" programs "${PROGRAMS}")
set(arrays "")
set(rows "")
set(index 0)
foreach(item IN LISTS programs)
  string(FIND "${item}" "=" eq)
  string(SUBSTRING "${item}" 0 ${eq} name)
  math(EXPR from "${eq} + 1")
  string(SUBSTRING "${item}" ${from} -1 path)
  file(READ ${path} content HEX)
  string(LENGTH "${content}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const unsigned char kProgram${index}[] = {\n${bytes}\n};\n")
  string(APPEND rows "    {\"${name}\", kProgram${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.tmp
  "// Generated from the built tovra-sfx programs.\n"
  "#include \"tovra/pack/targets.h\"\n"
  "namespace {\n${arrays}}  // namespace\n"
  "const EmbeddedProgram kEmbeddedPrograms[] = {\n${rows}};\n"
  "const size_t kEmbeddedProgramCount = ${index};\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
