# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads).
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DZELQ_WINDOWS_DEPS=<folder holding qt6-mingw/ and prefix/>
# The programs built run under Wine (tests through ctest, build-time tools through the
# cross-compiling emulator set in ZelqWindows.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(zelq_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${zelq_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${zelq_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${zelq_mingw}-windres)

# try_compile() runs this file again in a fresh scope: the folder travels in the environment.
if(ZELQ_WINDOWS_DEPS)
  set(ENV{ZELQ_WINDOWS_DEPS} "${ZELQ_WINDOWS_DEPS}")
else()
  set(ZELQ_WINDOWS_DEPS "$ENV{ZELQ_WINDOWS_DEPS}")
endif()
if(NOT IS_DIRECTORY "${ZELQ_WINDOWS_DEPS}")
  message(FATAL_ERROR "ZELQ_WINDOWS_DEPS must name the folder with qt6-mingw/ and prefix/ (scripts/windows.sh makes it)")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${zelq_mingw} ${ZELQ_WINDOWS_DEPS}/prefix ${ZELQ_WINDOWS_DEPS}/qt6-mingw)
set(CMAKE_PREFIX_PATH ${ZELQ_WINDOWS_DEPS}/qt6-mingw ${ZELQ_WINDOWS_DEPS}/prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's build tools (moc, uic, rcc) come from the host's Qt of the same version.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# pkg-config looks only at the cross-built libraries, never at the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${ZELQ_WINDOWS_DEPS}/prefix/lib/pkgconfig:${ZELQ_WINDOWS_DEPS}/prefix/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
