# lx_embed(<target> <namespace> <base-dir> <file>...)
# Compiles the given files into <target> as byte arrays reachable through
# lx::<namespace>::find("<path relative to base-dir>"), so the executable needs no
# file lookup at run time. The generated source is rebuilt when a file changes.
function(lx_embed target ns base)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded_${ns}.cpp")
  set(rels "")
  set(abs "")
  foreach(f IN LISTS ARGN)
    get_filename_component(a "${f}" ABSOLUTE BASE_DIR "${base}")
    file(RELATIVE_PATH r "${base}" "${a}")
    list(APPEND rels "${r}")
    list(APPEND abs "${a}")
  endforeach()
  string(REPLACE ";" "|" rels_arg "${rels}")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DNS=${ns} -DBASE=${base} "-DFILES=${rels_arg}"
            -P "${PROJECT_SOURCE_DIR}/cmake/EmbedFiles.cmake"
    DEPENDS ${abs} "${PROJECT_SOURCE_DIR}/cmake/EmbedFiles.cmake"
    COMMENT "Embedding ${ns} resources"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
endfunction()
