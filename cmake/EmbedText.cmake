# Builds text files into a target at build time, as raw string literals:
#
#   sprout_embed_text(<target> <symbol> <file>)
#
# defines `extern const std::string_view sprout::embedded::<symbol>` holding the bytes of <file>
# (declare it in a header). The source is generated in the build folder and regenerated when the
# file changes. The literal's delimiter is chosen so that the text cannot end it early.
#
# Run as a script (cmake -DINPUT= -DOUTPUT= -DSYMBOL= -P EmbedText.cmake) it writes one source.
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
  file(READ "${INPUT}" text)
  # The first of sprout, sprout1, sprout2 ... whose closing sequence the text does not hold.
  foreach(n RANGE 0 1000)
    if(n EQUAL 0)
      set(delimiter "sprout")
    else()
      set(delimiter "sprout${n}")
    endif()
    string(FIND "${text}" ")${delimiter}\"" found)
    if(found EQUAL -1)
      break()
    endif()
  endforeach()
  file(WRITE "${OUTPUT}"
    "// Generated from ${INPUT}; do not edit.\n"
    "#include <string_view>\n\n"
    "namespace sprout::embedded {\n"
    "extern const std::string_view ${SYMBOL};\n"
    "const std::string_view ${SYMBOL} = R\"${delimiter}(${text})${delimiter}\";\n"
    "}  // namespace sprout::embedded\n")
  return()
endif()

set(SPROUT_EMBED_TEXT_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(sprout_embed_text target symbol input)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
            -P ${SPROUT_EMBED_TEXT_SCRIPT}
    DEPENDS ${input} ${SPROUT_EMBED_TEXT_SCRIPT}
    COMMENT "Embedding ${input}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
