# Shared part of the mingw-w64 toolchain files; LAUTDREHER_MINGW_TRIPLET names the target.
set(CMAKE_C_COMPILER ${LAUTDREHER_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LAUTDREHER_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${LAUTDREHER_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${LAUTDREHER_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No runtime DLLs: libstdc++, libgcc and winpthread go into each executable.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test executables run under wine; the test script sets up its prefix and environment.
find_program(LAUTDREHER_WINE NAMES wine)
if(LAUTDREHER_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LAUTDREHER_WINE})
endif()
