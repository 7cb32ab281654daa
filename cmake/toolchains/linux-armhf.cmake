# tovra-sfx for 32-bit ARM Linux (hard float): static against musl.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-musleabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-musleabihf-gcc)
# No libstdc++ headers: the program uses the C library and the core language only.
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++")
# No RELRO segment and no separate code segments: each of them pads the file
# to another page boundary.
set(TOVRA_SFX_LINK_OPTIONS -Wl,-z,norelro -Wl,-z,noseparate-code)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)
