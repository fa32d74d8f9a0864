# zelq_add_test_dir(<dir> LIBS <libs...> [LABEL <label>] [SOURCES <extra sources...>]
#                   [WRAPPER <script>])
# Every tst_<name>.cpp in <dir> becomes one Qt Test executable and one ctest test, so a new
# test is a new file and no build code. A WRAPPER runs each test program (the desktop tests:
# on an X server of their own); without one the tests run on Qt's offscreen platform.
function(zelq_add_test_dir dir)
  cmake_parse_arguments(ARG "" "LABEL;WRAPPER" "LIBS;SOURCES" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/tst_*.cpp)
  foreach(src IN LISTS tests)
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test zelq_compile_settings)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
    set(environment "ZELQ_BIN_DIR=${CMAKE_BINARY_DIR}/bin;ZELQ_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    if(ARG_WRAPPER)
      add_test(NAME ${name} COMMAND ${ARG_WRAPPER} $<TARGET_FILE:${name}>)
    else()
      add_test(NAME ${name} COMMAND ${name})
      list(APPEND environment "QT_QPA_PLATFORM=offscreen")
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" LABELS "${ARG_LABEL}" TIMEOUT 300)
  endforeach()
endfunction()
