# Writes the C++ source that holds the server kit's SQL files, so that the library depends
# on no file at run time: cmake -DSQL_DIR=<folder> -DOUTPUT=<source> -P EmbedSql.cmake
file(GLOB names RELATIVE ${SQL_DIR} ${SQL_DIR}/*.sql)
list(SORT names)
set(arrays "")
set(entries "")
set(index 0)
foreach(name IN LISTS names)
  file(READ ${SQL_DIR}/${name} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  string(APPEND arrays "const char file${index}[] = \"${escaped}\";\n")
  string(APPEND entries "    {\"${name}\", file${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.new
  "// Generated from platform/dbclient/serverkit/sql by EmbedSql.cmake.\n"
  "#include <platform/dbclient/serverkit/ServerKitSql_p.h>\n\n"
  "namespace dbclient::detail {\n\nnamespace {\n\n${arrays}\n} // namespace\n\n"
  "const SqlResource serverKitSql[] = {\n${entries}};\n"
  "const std::size_t serverKitSqlCount = ${index};\n\n} // namespace dbclient::detail\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
