# tovra-sfx for 64-bit Windows: static, with the system's C runtime (msvcrt).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-gcc)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# No libstdc++ headers: the program uses the C library and the core language only.
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++")
# The PE linker stores zero-filled objects of their own sections in the file:
# the run's static buffers would add half a megabyte.
set(TOVRA_SFX_COMPILE_OPTIONS -fno-data-sections)
# Debian keeps wine64 in /usr/lib/wine (sfx_targets.cmake looks there too).
set(CMAKE_CROSSCOMPILING_EMULATOR wine64)
