# tovra-sfx for 64-bit ARM Linux: static against musl.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-musl-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-musl-gcc)
# No libstdc++ headers: the program uses the C library and the core language only.
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++")
# No RELRO segment (it pads to a 64 K page here) and no separate code
# segments. The 64 K page alignment stays: a smaller one breaks kernels with
# 16 K and 64 K pages.
set(TOVRA_SFX_LINK_OPTIONS -Wl,-z,norelro -Wl,-z,noseparate-code)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
