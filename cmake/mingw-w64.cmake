# Toolchain for the Windows build (64-bit) with Debian's mingw-w64 cross compilers.
#
# Only the "-posix" compilers have std::thread; everything links statically, so the programs
# need no mingw DLL beside them. The Windows 10 (1809) API level gives the pseudo console.
#
# Third-party libraries come from the prefix that scripts/windows-deps builds (MIREVAL_MINGW_PREFIX,
# by default ~/.cache/mireval-mingw/prefix). Nothing is ever taken from the Linux system: headers,
# libraries and CMake packages are looked up in the prefix only, and pkg-config reads only the
# prefix's .pc files. On Windows a library is found with
#   pkg_check_modules(NAME REQUIRED IMPORTED_TARGET libcurl)   # libarchive, libsodium, libbrotlidec, ...
# and one the prefix does not provide fails at configure time as "Package '...' not found".

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MIREVAL_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MIREVAL_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MIREVAL_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${MIREVAL_MINGW_HOST}-windres)
set(CMAKE_AR /usr/bin/${MIREVAL_MINGW_HOST}-ar CACHE FILEPATH "archiver")
set(CMAKE_RANLIB /usr/bin/${MIREVAL_MINGW_HOST}-ranlib CACHE FILEPATH "ranlib")

if(NOT MIREVAL_MINGW_PREFIX)
  if(DEFINED ENV{MIREVAL_MINGW_CACHE})
    set(MIREVAL_MINGW_PREFIX "$ENV{MIREVAL_MINGW_CACHE}/prefix")
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(MIREVAL_MINGW_PREFIX "$ENV{XDG_CACHE_HOME}/mireval-mingw/prefix")
  else()
    set(MIREVAL_MINGW_PREFIX "$ENV{HOME}/.cache/mireval-mingw/prefix")
  endif()
endif()
set(MIREVAL_MINGW_PREFIX "${MIREVAL_MINGW_PREFIX}" CACHE PATH "the static Windows libraries (scripts/windows-deps)")
# Compile checks run this file again in a project of their own: hand the prefix on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MIREVAL_MINGW_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${MIREVAL_MINGW_HOST} ${MIREVAL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ENV{PKG_CONFIG_LIBDIR} "${MIREVAL_MINGW_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

set(CMAKE_C_FLAGS_INIT "-DNTDDI_VERSION=0x0A000006 -D_WIN32_WINNT=0x0A00")
set(CMAKE_CXX_FLAGS_INIT "-DNTDDI_VERSION=0x0A000006 -D_WIN32_WINNT=0x0A00")
# In C++23 mode g++ 12 emits std::type_info::operator== inline into every object that compares
# types, while the static libstdc++ holds the same function out of line: the linker would
# reject the identical second copy.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--allow-multiple-definition")
