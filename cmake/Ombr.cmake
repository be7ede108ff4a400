# Shared build helpers.

# _ombr_drop_own_projects(<list var>)
# Drops from the list every file that lies in a subdirectory with a
# CMakeLists.txt of its own: such a folder builds its own library, tests and
# fuzzers, so the parent's globs must not take its files a second time.
function(_ombr_drop_own_projects var)
  file(GLOB_RECURSE _own CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  set(_list ${${var}})
  foreach(c IN LISTS _own)
    get_filename_component(_d ${c} DIRECTORY)
    file(RELATIVE_PATH _rel ${CMAKE_CURRENT_SOURCE_DIR} ${_d})
    list(FILTER _list EXCLUDE REGEX "^(${CMAKE_CURRENT_SOURCE_DIR}/)?${_rel}/")
  endforeach()
  set(${var} ${_list} PARENT_SCOPE)
endfunction()

# ombr_add_tests(<prefix> LIBS <libs...>)
# Every folder named "tests" below the calling directory becomes one GoogleTest
# executable <prefix>_<folder path>_tests linked with LIBS; new test files are
# picked up without touching any CMakeLists.
function(ombr_add_tests prefix)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE _all CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*/tests/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  _ombr_drop_own_projects(_all)
  set(_dirs "")
  foreach(f IN LISTS _all)
    get_filename_component(d ${f} DIRECTORY)
    list(APPEND _dirs ${d})
  endforeach()
  list(REMOVE_DUPLICATES _dirs)
  foreach(d IN LISTS _dirs)
    string(REPLACE "/" "_" _n ${d})
    string(REPLACE "_tests" "" _n ${_n})
    string(REPLACE "tests" "" _n ${_n})
    if(_n STREQUAL "")
      set(_exe ${prefix}_tests)
    else()
      set(_exe ${prefix}_${_n}_tests)
    endif()
    file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    add_executable(${_exe} ${_src})
    target_link_libraries(${_exe} PRIVATE ${T_LIBS} ombr_testsupport GTest::gmock GTest::gtest_main)
    target_compile_definitions(${_exe} PRIVATE
      OMBR_BUILD_DIR="${CMAKE_BINARY_DIR}" OMBR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    set_target_properties(${_exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set_property(GLOBAL APPEND PROPERTY OMBR_TEST_PROGRAMS ${_exe})
    gtest_discover_tests(${_exe} DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "OMBR_BUILD_DIR=${CMAKE_BINARY_DIR}")
  endforeach()
endfunction()

# ombr_add_deliverable(<name> EXPORTS <map file> SOURCES <files...> [LIBS <libs...>]
#                      [RESOURCES <source.yaml>])
# A deliverable is a shared object loaded by name, exporting only what its map
# lists; the settings library is linked into each. Its own string resources
# (resources/modules/<name>.yaml unless RESOURCES names another source) are
# built by resbuild into a ".rsrc" section of the object, where the loader
# reads them.
function(ombr_add_deliverable name)
  cmake_parse_arguments(D "" "EXPORTS;RESOURCES" "SOURCES;LIBS" ${ARGN})
  if(NOT D_RESOURCES)
    set(D_RESOURCES ${CMAKE_SOURCE_DIR}/resources/modules/${name}.yaml)
  endif()
  set(_rsrc ${CMAKE_CURRENT_BINARY_DIR}/${name}_rsrc.cpp)
  add_custom_command(
    OUTPUT ${_rsrc}
    COMMAND resbuild --section-source ${_rsrc} ${D_RESOURCES}
    DEPENDS resbuild ${D_RESOURCES}
    COMMENT "Building the own resources of ${name}"
    VERBATIM)
  add_library(${name} SHARED ${D_SOURCES} ${_rsrc})
  target_link_libraries(${name} PRIVATE ombr_common platform ${D_LIBS})
  target_link_options(${name} PRIVATE -Wl,--version-script=${D_EXPORTS})
  # clang leaves the sanitizer runtime to the executable, so a sanitized
  # shared object has undefined runtime symbols by design.
  if(NOT (OMBR_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  set_target_properties(${name} PROPERTIES LINK_DEPENDS ${D_EXPORTS})
  set_property(GLOBAL APPEND PROPERTY OMBR_RUNTIME_TARGETS ${name})
endfunction()

# ombr_link_tests_to_runtime(<targets...>)
# Called once all directories are added: every test program then depends on
# the deliverables and on <targets> (tools, resource and model files), since
# tests load and run them from build/lib, build/bin and build/share. Building
# one test program alone thus leaves nothing it needs unbuilt.
function(ombr_link_tests_to_runtime)
  get_property(_deliv GLOBAL PROPERTY OMBR_RUNTIME_TARGETS)
  get_property(_tests GLOBAL PROPERTY OMBR_TEST_PROGRAMS)
  add_custom_target(ombr_runtime)
  add_dependencies(ombr_runtime ${_deliv} ${ARGN})
  foreach(t IN LISTS _tests)
    add_dependencies(${t} ombr_runtime)
  endforeach()
endfunction()

# ombr_module_library(<name> <STATIC|OBJECT>)
# The sources of the calling directory (tests excluded) as one library; a
# directory without sources yet gives an empty one so the build stays whole.
function(ombr_module_library name kind)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER _src EXCLUDE REGEX "/tests/")
  list(FILTER _src EXCLUDE REGEX "/fuzz/")
  _ombr_drop_own_projects(_src)
  if(NOT _src)
    set(_src ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    # Written only when it differs, so that reconfiguring rebuilds nothing.
    file(CONFIGURE OUTPUT ${_src} CONTENT "// no sources yet\n")
  endif()
  add_library(${name} ${kind} ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# ombr_add_fuzzers(<prefix> LIBS <libs...>)
# With -DOMBR_FUZZ=ON (clang), every <dir>/fuzz/*.cpp below the calling
# directory becomes a libFuzzer program <prefix>_<name>_fuzz in build-fuzz/bin.
function(ombr_add_fuzzers prefix)
  if(NOT OMBR_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/fuzz/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
  _ombr_drop_own_projects(_src)
  foreach(f IN LISTS _src)
    get_filename_component(_n ${f} NAME_WE)
    # A source already named <x>_fuzz.cpp gives <prefix>_<x>_fuzz, not _fuzz_fuzz.
    string(REGEX REPLACE "_fuzz$" "" _n ${_n})
    set(_exe ${prefix}_${_n}_fuzz)
    add_executable(${_exe} ${f})
    target_link_libraries(${_exe} PRIVATE ${F_LIBS})
    # The test-support headers that need no test framework (printer_setup.h).
    target_include_directories(${_exe} PRIVATE ${PROJECT_SOURCE_DIR}/platform/testsupport)
    target_compile_options(${_exe} PRIVATE -fsanitize=fuzzer)
    target_link_options(${_exe} PRIVATE -fsanitize=fuzzer)
    # Like a test program, a fuzzer loads the deliverables and model files:
    # building one fuzzer alone builds them too.
    set_property(GLOBAL APPEND PROPERTY OMBR_TEST_PROGRAMS ${_exe})
  endforeach()
endfunction()
