# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads, so
# that std::thread and std::mutex are there).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAVZIP_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAVZIP_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVZIP_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVZIP_MINGW_PREFIX}-windres)
set(CMAKE_AR ${TAVZIP_MINGW_PREFIX}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${TAVZIP_MINGW_PREFIX}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${TAVZIP_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs that need no DLL beyond the system's.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

# Test programs run under Wine.
find_program(TAVZIP_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT TAVZIP_WINE64)
  find_program(TAVZIP_WINE64 NAMES wine64 wine)
endif()
if(TAVZIP_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TAVZIP_WINE64})
endif()
