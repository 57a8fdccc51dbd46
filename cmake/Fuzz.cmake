# libFuzzer targets: each tests/fuzz/<name>_fuzz.cpp becomes the executable <name>_fuzz, built with
# clang and linked with libFuzzer's driver. The library is instrumented for coverage in this build
# only; the web embedding is not built (vemra-server leaves the default target), so the front end
# is not needed. `ninja vemra_fuzz` builds every target; scripts/fuzz runs them.

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "VEMRA_BUILD_FUZZ needs clang with libFuzzer: -DCMAKE_CXX_COMPILER=clang++-19")
endif()
if(NOT VEMRA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "VEMRA_BUILD_FUZZ brings its own sanitizers: leave VEMRA_SANITIZE empty")
endif()

set(VEMRA_FUZZ_SANITIZERS address,undefined)
# Undefined behaviour stops the run, so that libFuzzer records the input as a crash. Optimised
# lightly for speed while the assertions of the libraries stay on. Two warnings are clang's view
# of code that is not ours: the project's -Wno-restrict names a GCC warning that clang does not
# know, and libstdc++ 12's std::stable_sort calls its own deprecated get_temporary_buffer.
set(VEMRA_FUZZ_COMPILE_OPTIONS
    -fsanitize=${VEMRA_FUZZ_SANITIZERS} -fno-sanitize-recover=undefined -fno-omit-frame-pointer
    -g -O1 -Wno-unknown-warning-option -Wno-deprecated-declarations)

foreach(layer ${VEMRA_LAYERS})
  target_compile_options(vemra_${layer} PRIVATE -fsanitize=fuzzer-no-link ${VEMRA_FUZZ_COMPILE_OPTIONS})
endforeach()
set_target_properties(vemra-server PROPERTIES EXCLUDE_FROM_ALL ON)

add_custom_target(vemra_fuzz)
file(GLOB VEMRA_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp)
foreach(file ${VEMRA_FUZZ_SOURCES})
  get_filename_component(name ${file} NAME_WE)
  add_executable(${name} ${file})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer ${VEMRA_FUZZ_COMPILE_OPTIONS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,${VEMRA_FUZZ_SANITIZERS})
  target_link_libraries(${name} PRIVATE vemra_core)
  add_dependencies(vemra_fuzz ${name})
endforeach()
