if(NOT COMMAND zelq_native_path)
  function(zelq_native_path out path)
    set(${out} "${path}" PARENT_SCOPE)
  endfunction()
endif()

# zelq_add_test_dir(<dir> LIBS <libs...> [LABEL <label>] [SOURCES <extra sources...>]
#                   [WRAPPER <script>])
# Every tst_<name>.cpp in <dir> becomes one Qt Test executable and one ctest test, so a new
# test is a new file and no build code. A WRAPPER runs each test program (the desktop tests:
# on an X server of their own); without one the tests run on Qt's offscreen platform. When
# cross-built for Windows, the tests run under Wine (cmake/wine-qtest.sh).
function(zelq_add_test_dir dir)
  cmake_parse_arguments(ARG "" "LABEL;WRAPPER" "LIBS;SOURCES" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/tst_*.cpp)
  zelq_native_path(bin_dir ${CMAKE_BINARY_DIR}/bin)
  zelq_native_path(source_dir ${CMAKE_SOURCE_DIR})
  foreach(src IN LISTS tests)
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} zelq_test_support)
    set(environment "ZELQ_BIN_DIR=${bin_dir};ZELQ_SOURCE_DIR=${source_dir}")
    if(WIN32 AND CMAKE_CROSSCOMPILING)
      add_test(NAME ${name} COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/wine-qtest.sh ${ZELQ_WINE_RUN} ${ZELQ_WINE_TEST_PREFIX}
        ${CMAKE_BINARY_DIR}/test-logs/${name}.txt $<TARGET_FILE:${name}>)
      list(APPEND environment "QT_QPA_PLATFORM=offscreen")
    elseif(ARG_WRAPPER)
      add_test(NAME ${name} COMMAND ${ARG_WRAPPER} $<TARGET_FILE:${name}>)
    else()
      add_test(NAME ${name} COMMAND ${name})
      list(APPEND environment "QT_QPA_PLATFORM=offscreen")
    endif()
    set(timeout 300)
    set(alone OFF)
    if(name IN_LIST ZELQ_WINE_SLOW_TESTS)
      set(timeout 900)
      # Qt Test would end a test function after 5 minutes of its own.
      list(APPEND environment "QTEST_FUNCTION_TIMEOUT=${timeout}000")
      # Alone: its file operations and the window tests' messages wait on the one Wine server,
      # and beside those tests it took up to twice as long.
      set(alone ON)
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" LABELS "${ARG_LABEL}" TIMEOUT ${timeout}
      RUN_SERIAL ${alone})
    if(name IN_LIST ZELQ_WINE_RUSSIAN_TESTS)
      add_test(NAME ${name}_russian COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/wine-qtest.sh ${ZELQ_WINE_RUN}
        ${ZELQ_WINE_TEST_PREFIX} ${CMAKE_BINARY_DIR}/test-logs/${name}_russian.txt $<TARGET_FILE:${name}>)
      set_tests_properties(${name}_russian PROPERTIES ENVIRONMENT "LC_ALL=ru_RU.UTF-8;${environment}"
        LABELS "${ARG_LABEL}" TIMEOUT 300)
    endif()
  endforeach()
endfunction()
