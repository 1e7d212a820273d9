# sprout_generate_jt_to_ft_table(<out-var>)
# Generates the simplified-to-traditional table source from Debian's OpenCC data at build time and
# sets <out-var> to the generated file, to be listed among the caller's sources. The data is
# STCharacters.txt when the system has it; otherwise the packaged STCharacters.ocd2 is first
# turned into that text form with opencc_dict. Configuring fails when neither can be found.
set(SPROUT_OPENCC_DIR "/usr/share/opencc" CACHE PATH "Folder of OpenCC's dictionaries")

function(sprout_generate_jt_to_ft_table out_var)
  set(text "${SPROUT_OPENCC_DIR}/STCharacters.txt")
  set(binary "${SPROUT_OPENCC_DIR}/STCharacters.ocd2")
  set(work "${CMAKE_CURRENT_BINARY_DIR}/opencc")
  file(MAKE_DIRECTORY "${work}")
  if(EXISTS "${text}")
    set(data "${text}")
  elseif(EXISTS "${binary}")
    find_program(SPROUT_OPENCC_DICT opencc_dict)
    if(NOT SPROUT_OPENCC_DICT)
      message(FATAL_ERROR "${binary} needs opencc_dict to be read (install the opencc package)")
    endif()
    set(data "${work}/STCharacters.txt")
    add_custom_command(OUTPUT "${data}"
      COMMAND ${SPROUT_OPENCC_DICT} -i "${binary}" -o "${data}" -f ocd2 -t text
      DEPENDS "${binary}"
      COMMENT "Unpacking OpenCC's STCharacters dictionary"
      VERBATIM)
  else()
    message(FATAL_ERROR
      "OpenCC's simplified-to-traditional character data is missing: neither ${text} nor "
      "${binary} exists (install opencc, or set SPROUT_OPENCC_DIR)")
  endif()

  if(NOT TARGET sprout_jt_to_ft_generator)
    add_executable(sprout_jt_to_ft_generator
      "${PROJECT_SOURCE_DIR}/tools/opencc/GenerateJTToFTTable.cpp")
  endif()
  set(generated "${work}/JTToFTTableData.cpp")
  add_custom_command(OUTPUT "${generated}"
    COMMAND sprout_jt_to_ft_generator "${data}" "${generated}"
    DEPENDS sprout_jt_to_ft_generator "${data}"
    COMMENT "Generating the simplified-to-traditional table"
    VERBATIM)
  set(${out_var} "${generated}" PARENT_SCOPE)
endfunction()
