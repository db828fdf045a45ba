# kelvora_embed_documents(<target> <file>...)
# Makes a static library <target> that holds each file as a byte array with an accessor
# kelvora::embedded::<stem>_<ext>() returning std::string_view (master.json -> master_json()).
# Byte arrays rather than string literals: some compilers cap the length of a literal.
set(KELVORA_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake)

function(kelvora_embed_documents target)
  set(sources)
  foreach(file IN LISTS ARGN)
    get_filename_component(name ${file} NAME)
    string(MAKE_C_IDENTIFIER ${name} ident)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded/${ident}.cpp)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${out} -DIDENT=${ident} -P ${KELVORA_EMBED_SCRIPT}
      DEPENDS ${file} ${KELVORA_EMBED_SCRIPT}
      COMMENT "Embedding ${name}"
      VERBATIM)
    list(APPEND sources ${out})
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
