# Makes the bash completion of tovra: the template with the words tovra gives
# from its own option definitions and method table.
# usage: cmake -DTOVRA=PATH -DTEMPLATE=IN -DOUTPUT=OUT -P completion.cmake
execute_process(COMMAND ${TOVRA} --completion-words
                OUTPUT_VARIABLE TOVRA_COMPLETION_WORDS RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR TOVRA_COMPLETION_WORDS STREQUAL "")
  message(FATAL_ERROR "${TOVRA} --completion-words failed (${status})")
endif()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
