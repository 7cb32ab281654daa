# tovra-sfx for IBM Z Linux, the big-endian target: static against musl.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_C_COMPILER s390x-linux-musl-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-musl-gcc)
# No libstdc++ headers: the program uses the C library and the core language only.
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++")
# No RELRO segment and no separate code segments: each of them pads the file
# to another page boundary.
set(TOVRA_SFX_LINK_OPTIONS -Wl,-z,norelro -Wl,-z,noseparate-code)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x)
