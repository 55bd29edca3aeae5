# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers shared by the folders' CMakeLists.

# The header names of the window modules, from Qt's own include folders, for the layer check.
function(marqivo_forbidden_headers out)
  set(names "")
  foreach(target Qt6::Widgets Qt6::Charts Qt6::PrintSupport)
    get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
    foreach(dir IN LISTS dirs)
      if(dir MATCHES "(QtWidgets|QtCharts|QtPrintSupport)$" AND IS_DIRECTORY "${dir}")
        file(GLOB entries RELATIVE "${dir}" "${dir}/*")
        list(APPEND names ${entries})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(JOIN names "\n" text)
  file(WRITE ${PROJECT_BINARY_DIR}/forbidden-core-headers.txt "${text}\n")
  set(${out} ${PROJECT_BINARY_DIR}/forbidden-core-headers.txt PARENT_SCOPE)
endfunction()

# Every core library's sources pass the layer check before the library is built.
function(marqivo_check_layers name)
  get_target_property(sources ${name} SOURCES)
  get_target_property(dir ${name} SOURCE_DIR)
  set(files "")
  foreach(s IN LISTS sources)
    get_filename_component(abs "${s}" ABSOLUTE BASE_DIR "${dir}")
    list(APPEND files "${abs}")
    get_filename_component(stem "${abs}" NAME_WE)
    get_filename_component(folder "${abs}" DIRECTORY)
    if(EXISTS "${folder}/${stem}.h")
      list(APPEND files "${folder}/${stem}.h")
    endif()
  endforeach()
  file(GLOB headers "${dir}/*.h")
  list(APPEND files ${headers})
  list(REMOVE_DUPLICATES files)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.layers)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DFORBIDDEN=${MARQIVO_FORBIDDEN_HEADERS} "-DSOURCES=${files}"
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMENT "Checking that ${name} stays clear of the window modules"
    VERBATIM)
  add_custom_target(${name}_layers DEPENDS ${stamp})
  add_dependencies(${name} ${name}_layers)
endfunction()

# A core library: Qt Core/Gui/Sql/Network only. Including a Qt Widgets, Charts or PrintSupport
# header, in any spelling, fails the build.
function(marqivo_core_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Sql Qt6::Network)
  marqivo_warnings(${name})
  set_property(GLOBAL APPEND PROPERTY MARQIVO_CORE_LIBS ${name})
  # After the folder has added all its sources.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL marqivo_check_layers [[${name}]])")
endfunction()

# A GoogleTest executable registered with CTest; every case is its own CTest test.
function(marqivo_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE MARQIVO_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/fixtures"
                                             MARQIVO_BUILD_DIR="${PROJECT_BINARY_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS unit DISCOVERY_TIMEOUT 60)
  set_property(GLOBAL APPEND PROPERTY MARQIVO_UNIT_TESTS ${name})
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

# The installation: names, and where the programs find their installed files relative to the
# folder of the executables (the programs are relocatable; nothing absolute is compiled in).
set(MARQIVO_PACKAGE_NAME zemviamarqivo)
set(MARQIVO_DESKTOP_ID org.zemviamarqivo.Marqivo)
set(MARQIVO_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/${MARQIVO_PACKAGE_NAME})
set(MARQIVO_INSTALL_HELPERDIR ${CMAKE_INSTALL_LIBEXECDIR}/${MARQIVO_PACKAGE_NAME})
get_filename_component(MARQIVO_BINDIR_NAME ${CMAKE_INSTALL_BINDIR} NAME)
file(RELATIVE_PATH MARQIVO_DATADIR_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/${MARQIVO_PACKAGE_NAME})
file(RELATIVE_PATH MARQIVO_HELPERDIR_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBEXECDIR}/${MARQIVO_PACKAGE_NAME})

# The build tree's folder for the helper programs, below its top: the programs, tests and
# benchmarks run inside the tree find them there.
set(MARQIVO_BUILD_HELPERDIR helpers)

# A program that marqivo or marqivo-cli starts (such as a contained workbook reader). It is
# built into the tree's helper folder and installed where helperProgramPath() looks for it, and
# the demo folder gets a copy beside the programs. One line per helper:
# marqivo_helper_program(<target>).
function(marqivo_helper_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${MARQIVO_BUILD_HELPERDIR})
  install(TARGETS ${target} RUNTIME DESTINATION ${MARQIVO_INSTALL_HELPERDIR})
  set_property(GLOBAL APPEND PROPERTY MARQIVO_HELPER_PROGRAMS ${target})
endfunction()

# Warnings in the compiler's own spelling.
function(marqivo_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(MARQIVO_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()

# A target that runs apart from the sanitized ones (a helper program, and what it links): built
# as a release program is, even in a fuzzing build.
function(marqivo_unsanitized name)
  foreach(property COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(options ${name} ${property})
    if(options)
      list(FILTER options EXCLUDE REGEX "^-fsanitize|^-fno-sanitize")
      set_property(TARGET ${name} PROPERTY ${property} ${options})
    endif()
  endforeach()
endfunction()
