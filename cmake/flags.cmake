set(TOVRA_WARNINGS -Wall -Wextra -Wshadow)
# The code the program (tovra-sfx) links: no exceptions, no RTTI, no thread-safe statics.
set(TOVRA_CORE_FLAGS -fno-exceptions -fno-rtti -fno-threadsafe-statics)
