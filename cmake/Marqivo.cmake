# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers shared by the folders' CMakeLists.

# A core library: Qt Core/Gui/Sql/Network only. Including a Qt Widgets header fails to build.
function(marqivo_core_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Sql Qt6::Network)
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  set_property(GLOBAL APPEND PROPERTY MARQIVO_CORE_LIBS ${name})
endfunction()

# A GoogleTest executable registered with CTest; every case is its own CTest test.
function(marqivo_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE MARQIVO_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/fixtures"
                                             MARQIVO_BUILD_DIR="${PROJECT_BINARY_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" DISCOVERY_TIMEOUT 60)
endfunction()

# A Qt Test executable driving real windows offscreen.
function(marqivo_qtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test)
  target_compile_definitions(${name} PRIVATE MARQIVO_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/fixtures"
                                             MARQIVO_BUILD_DIR="${PROJECT_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8" TIMEOUT 300)
endfunction()
