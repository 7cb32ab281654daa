# TOVRA_WERROR=ON makes every warning of TOVRA_WARNINGS an error (CI sets it),
# so that a warning cannot slip in unnoticed. Included after warnings.cmake.
option(TOVRA_WERROR "Treat compiler warnings as errors" OFF)
if(TOVRA_WERROR)
  list(APPEND TOVRA_WARNINGS -Werror)
endif()
