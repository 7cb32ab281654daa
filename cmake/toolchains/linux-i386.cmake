# tovra-sfx for 32-bit x86 Linux: static against musl.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i386-linux-musl-gcc)
set(CMAKE_CXX_COMPILER i386-linux-musl-gcc)
# No libstdc++ headers: the program uses the C library and the core language only.
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++")
# No RELRO segment and no separate code segments: each of them pads the file
# to another page boundary.
set(TOVRA_SFX_LINK_OPTIONS -Wl,-z,norelro -Wl,-z,noseparate-code)
# An x86-64 kernel runs it natively.
if(NOT CMAKE_HOST_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386)
endif()
