# Cross-builds natjoin.exe for 64-bit Windows with Debian's mingw-w64
# (package g++-mingw-w64-x86-64-posix): POSIX threads, and the C and C++
# runtimes linked in, so that the program needs no DLL beyond the system's.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Tests run the programs under wine when it is there.
find_program(NATJOIN_WINE NAMES wine wine64)
if(NATJOIN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NATJOIN_WINE})
endif()
