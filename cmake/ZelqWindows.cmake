# The Windows build: the run-time DLLs beside the programs, Wine for the programs run at build
# time and by ctest when cross-compiling, and the zip of the Windows program.

if(CMAKE_CROSSCOMPILING)
  # Wine prefixes of the build's own: one for the programs run while building, one for the
  # tests (made by scripts/windows.sh on the virtual display).
  set(ZELQ_WINE_RUN ${CMAKE_SOURCE_DIR}/cmake/wine-run.sh)
  set(ZELQ_WINE_TEST_PREFIX ${CMAKE_BINARY_DIR}/wine-tests)
  set(CMAKE_CROSSCOMPILING_EMULATOR sh ${ZELQ_WINE_RUN} ${CMAKE_BINARY_DIR}/wine-build)
  # Tests that also run in a Russian Windows (ANSI 1251, OEM 866), where Cyrillic folder names
  # have OEM bytes: Wine takes its locale from the environment.
  set(ZELQ_WINE_RUSSIAN_TESTS tst_listing_script tst_process_runner tst_system_error_text)
  # Tests whose thousands of file operations take Wine minutes (the kill test: 3 to 5), run
  # alone with a limit of 15.
  set(ZELQ_WINE_SLOW_TESTS tst_compare_and_merge_kill)
endif()

# A Unix path as the programs see it under Wine (its Z: drive is the root), or the path
# itself on Windows.
function(zelq_native_path out path)
  if(CMAKE_CROSSCOMPILING)
    set(${out} "Z:${path}" PARENT_SCOPE)
  else()
    set(${out} "${path}" PARENT_SCOPE)
  endif()
endfunction()

# The DLLs the programs load, with the folder below bin/ each belongs in.
function(zelq_find_runtime_dlls out_var)
  set(found)
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "The compiler's ${dll} was not found")
    endif()
    list(APPEND found "${path}")
  endforeach()
  foreach(dll libzip.dll libzlib.dll libdeflate.dll)
    string(MAKE_C_IDENTIFIER "zelq_dll_${dll}" var)
    find_file(${var} ${dll} PATH_SUFFIXES bin lib NO_DEFAULT_PATH
      PATHS ${LIBZIP_PREFIX} ${LIBDEFLATE_PREFIX} ${CMAKE_FIND_ROOT_PATH})
    if(NOT ${var})
      message(FATAL_ERROR "${dll} was not found beside the cross-built libraries")
    endif()
    list(APPEND found "${${var}}")
  endforeach()
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()

function(zelq_windows_runtime)
  zelq_find_runtime_dlls(dlls)
  set(bin ${CMAKE_BINARY_DIR}/bin)
  set(qt_dlls $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>)
  set(platforms $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>)
  set(styles $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>)
  # Qt's own dialogs in Russian: the Windows Qt has no translations, the host's file serves
  # every platform. The program looks for it in translations/ beside itself.
  find_file(ZELQ_QTBASE_RU qtbase_ru.qm PATHS /usr/share/qt6/translations NO_DEFAULT_PATH
    NO_CMAKE_FIND_ROOT_PATH)
  if(NOT ZELQ_QTBASE_RU)
    message(FATAL_ERROR "qtbase_ru.qm was not found (Debian package qt6-translations-l10n)")
  endif()

  # Tests also need Qt Test and the offscreen platform.
  add_custom_target(zelq_windows_runtime ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bin}/platforms ${bin}/styles ${bin}/translations
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dlls} ${qt_dlls} $<TARGET_FILE:Qt6::Test> ${bin}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${platforms}
            $<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin> ${bin}/platforms
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${styles} ${bin}/styles
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ZELQ_QTBASE_RU} ${bin}/translations
    COMMENT "Copying the run-time DLLs into ${bin}"
    VERBATIM)
  # Programs run at build time (the demo-package maker) need them too.
  foreach(target zelqpack zelq_demo_packages)
    if(TARGET ${target})
      add_dependencies(${target} zelq_windows_runtime)
    endif()
  endforeach()

  zelq_windows_package("${dlls}")
endfunction()

# The licence notices of what the zip ships, from the Debian packages whose sources it was
# built from (the cross-built libraries come from the same source packages).
function(zelq_licence_notices out_var)
  set(notices
    "Qt-6.4.2.txt|libqt6core6"
    "GCC-runtime.txt|gcc-mingw-w64-base"
    "mingw-w64-runtime.txt|mingw-w64-common"
    "zlib.txt|zlib1g"
    "libzip.txt|libzip4"
    "libdeflate.txt|libdeflate0")
  set(found)
  foreach(notice IN LISTS notices)
    string(REPLACE "|" ";" fields "${notice}")
    list(GET fields 0 name)
    list(GET fields 1 package)
    set(file /usr/share/doc/${package}/copyright)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "${file} was not found (Debian package ${package})")
    endif()
    configure_file(${file} ${CMAKE_BINARY_DIR}/licences/${name} COPYONLY)
    list(APPEND found ${CMAKE_BINARY_DIR}/licences/${name})
  endforeach()
  foreach(text LGPL-3 GPL-3)
    configure_file(/usr/share/common-licenses/${text} ${CMAKE_BINARY_DIR}/licences/${text}.txt COPYONLY)
    list(APPEND found ${CMAKE_BINARY_DIR}/licences/${text}.txt)
  endforeach()
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()

# The Windows program as users get it: install() rules for one folder, zipped by CPack with
# every binary stripped. The DLLs are found by reading the programs' imports, not listed.
function(zelq_windows_package dlls)
  set(dll_folders)
  foreach(dll IN LISTS dlls)
    get_filename_component(folder ${dll} DIRECTORY)
    list(APPEND dll_folders ${folder})
  endforeach()
  list(REMOVE_DUPLICATES dll_folders)
  # The imports are read at install time, with the cross-build's objdump.
  install(CODE "
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${CMAKE_OBJDUMP})")
  install(TARGETS zelq-unpacker-gui zelqunpack RUNTIME_DEPENDENCY_SET zelq_program_dlls RUNTIME DESTINATION .)
  # Windows' own DLLs stay out; what is left must be found in the folders of the build's DLLs.
  # The imports are matched in lower case, which Qt's DLLs are not named in on this file
  # system: they come from the imported targets the program links instead.
  install(RUNTIME_DEPENDENCY_SET zelq_program_dlls DESTINATION .
    PRE_INCLUDE_REGEXES "^lib"
    PRE_EXCLUDE_REGEXES ".*"
    DIRECTORIES ${dll_folders})
  install(FILES $<TARGET_RUNTIME_DLLS:zelq-unpacker-gui> DESTINATION .)
  install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
  install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
  install(FILES ${ZELQ_QTBASE_RU} DESTINATION translations)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/res_packages DESTINATION .)
  # The read-me and the licence index with Windows line ends, for Notepad's sake.
  foreach(text README LICENCES)
    configure_file(${CMAKE_SOURCE_DIR}/docs/windows/${text}.txt.in ${CMAKE_BINARY_DIR}/package-texts/${text}.txt
      @ONLY NEWLINE_STYLE WIN32)
    install(FILES ${CMAKE_BINARY_DIR}/package-texts/${text}.txt DESTINATION .)
  endforeach()
  zelq_licence_notices(notices)
  install(FILES ${notices} DESTINATION licences)
  # The DLLs keep their debug information otherwise (libstdc++ alone is 24 MB with it).
  install(CODE "
    file(GLOB_RECURSE binaries \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.dll\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.exe\")
    foreach(binary IN LISTS binaries)
      execute_process(COMMAND ${CMAKE_STRIP} --strip-unneeded \"\${binary}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()")

  set(name zelq-unpacker-gui-${PROJECT_VERSION}-windows-x64)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME zelq-unpacker-gui)
  set(CPACK_PACKAGE_FILE_NAME ${name})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
  set(CPACK_OUTPUT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackConfig.cmake)
  include(CPack)
  add_custom_target(zelq_windows_zip
    COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DEPENDS zelq-unpacker-gui zelqunpack zelq_windows_runtime
    COMMENT "Packing ${name}.zip"
    VERBATIM)
  if(TARGET zelq_demo_packages)
    add_dependencies(zelq_windows_zip zelq_demo_packages)
  endif()
endfunction()

# Runs once every target exists.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL zelq_windows_runtime)
