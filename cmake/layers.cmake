# The layers of the program as static libraries, each linking only the layers
# below it, so that the link holds the direction. TOVRA_LAYER_OPTIONS are the
# compile options of the program's code (its build may add size flags).
function(tovra_add_layer name)
  cmake_parse_arguments(LAYER "" "" "SOURCES;DEPENDS;OPTIONS" ${ARGN})
  add_library(${name} STATIC ${LAYER_SOURCES})
  target_include_directories(${name} PUBLIC ${TOVRA_ROOT}/src)
  target_link_libraries(${name} PUBLIC ${LAYER_DEPENDS})
  target_compile_options(${name} PRIVATE ${TOVRA_WARNINGS} ${LAYER_OPTIONS})
endfunction()

tovra_add_layer(tovra_common SOURCES ${TOVRA_COMMON_SOURCES} OPTIONS ${TOVRA_LAYER_OPTIONS})
tovra_add_layer(tovra_archive SOURCES ${TOVRA_ARCHIVE_SOURCES} DEPENDS tovra_common
                OPTIONS ${TOVRA_LAYER_OPTIONS})
tovra_add_layer(tovra_methods SOURCES ${TOVRA_METHODS_SOURCES} DEPENDS tovra_common
                OPTIONS ${TOVRA_LAYER_OPTIONS})
tovra_add_layer(tovra_sfx SOURCES ${TOVRA_SFX_SOURCES}
                DEPENDS tovra_archive tovra_methods OPTIONS ${TOVRA_LAYER_OPTIONS})
