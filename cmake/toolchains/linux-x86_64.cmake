# tovra-sfx for x86-64 Linux: static against musl.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-linux-musl-gcc)
set(CMAKE_CXX_COMPILER x86_64-linux-musl-gcc)
# No libstdc++ headers: the program uses the C library and the core language only.
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++")
# No RELRO segment and no separate code segments: each of them pads the file
# to another page boundary.
set(TOVRA_SFX_LINK_OPTIONS -Wl,-z,norelro -Wl,-z,noseparate-code)

