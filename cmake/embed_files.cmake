# cmake -DDIST=<folder> -DOUT=<file.cpp> -P embed_files.cmake
# Writes a C++ source that holds every file below DIST as "web/dist/<name>".
file(GLOB_RECURSE files RELATIVE ${DIST} ${DIST}/*)
list(SORT files)
set(arrays "")
set(entries "")
set(index 0)
foreach(name ${files})
  file(READ ${DIST}/${name} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "alignas(8) const unsigned char file${index}[] = {${bytes}0x00};\n")
  string(APPEND entries "    {\"web/dist/${name}\", {reinterpret_cast<const char*>(file${index}), ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUT}.new
"// Generated from the front end's build output; do not edit.\n"
"#include \"platform/embedded_files.hpp\"\n\n"
"namespace vemra {\nnamespace {\n${arrays}\nconst EmbeddedFile files[] = {\n${entries}    {{}, {}}};\n}  // namespace\n\n"
"std::span<const EmbeddedFile> embeddedFiles() { return {files, ${index}}; }\n\n}  // namespace vemra\n")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
