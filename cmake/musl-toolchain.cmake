# Builds the program (tovra-sfx) against musl: a static program that runs on any Linux of its architecture.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER musl-gcc)
set(CMAKE_CXX_COMPILER musl-gcc)
# No libstdc++ headers: the program uses the C library and the core language only.
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++")
