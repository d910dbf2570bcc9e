# kistenbote_embed_table(TARGET <lib> INPUT <folder> NAMESPACE <ns> FUNCTION <name>)
# Makes a static library whose generated source defines
# `const EmbeddedAssetTable& <ns>::<name>() noexcept` over every file of <folder>.
# The generation re-runs when a file of the folder changes, appears or goes.
function(kistenbote_embed_table)
  cmake_parse_arguments(ARG "" "TARGET;INPUT;NAMESPACE;FUNCTION" "" ${ARGN})
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS LIST_DIRECTORIES false "${ARG_INPUT}/*")
  set(out_cpp ${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}.cpp)
  set(out_blob ${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}.bin)
  # The file list changes when a file appears or goes (a re-glob re-runs the
  # configure step); depending on it catches removals, which leave no newer input.
  set(file_list ${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}.files)
  string(REPLACE ";" "\n" listing "${inputs}")
  file(CONFIGURE OUTPUT ${file_list} CONTENT "${listing}\n" @ONLY)
  add_custom_command(
    OUTPUT ${out_cpp} ${out_blob}
    COMMAND kistenbote-table-gen --input ${ARG_INPUT} --cpp ${out_cpp} --blob ${out_blob}
            --symbol ${ARG_TARGET}_blob --namespace ${ARG_NAMESPACE} --function ${ARG_FUNCTION}
    DEPENDS kistenbote-table-gen ${inputs} ${file_list}
    COMMENT "Embedding ${ARG_INPUT}"
    VERBATIM)
  # The assembler includes the blob; the compiler does not see that dependency.
  set_source_files_properties(${out_cpp} PROPERTIES OBJECT_DEPENDS ${out_blob})
  add_library(${ARG_TARGET} STATIC ${out_cpp})
  target_link_libraries(${ARG_TARGET} PUBLIC kistenbote_core)
  kistenbote_warnings(${ARG_TARGET})
endfunction()
