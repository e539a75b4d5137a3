# Writes OUTPUT, a C++ source that defines spq::spqz::trainedContexts()
# over the bytes of INPUT (the trained tables of context states).
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR bytes "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," listed "${hex}")
file(WRITE "${OUTPUT}.new"
  "// Made by core/spqz/embed_table.cmake from trained_contexts.bin.\n"
  "#include \"spqz/trained_contexts.h\"\n\n"
  "namespace spq::spqz {\nnamespace {\n"
  "const std::uint8_t kTable[${bytes}] = {${listed}};\n"
  "}  // namespace\n\n"
  "std::span<const std::uint8_t> trainedContexts() noexcept { return kTable; }\n\n"
  "}  // namespace spq::spqz\n")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
