# pipeline_add_test(NAME SOURCES file... LIBS lib...)
# One GoogleTest executable, registered with CTest test by test, run in its build
# folder with PIPELINE_TEST_DATA pointing at the source tree's tests/data. OpenMP waits
# passively in tests: CTest runs many processes side by side, and spinning teams would
# starve each other. Every test executable marks storage taken unwritten, in itself and in
# the programs it starts (tests/marked_unwritten_storage.cpp).
function(pipeline_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/marked_unwritten_storage.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} vpp_core GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    PIPELINE_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    PIPELINE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       PROPERTIES TIMEOUT 600 ENVIRONMENT "OMP_WAIT_POLICY=passive")
endfunction()

# pipeline_add_library(NAME SOURCES file... LIBS lib...)
# A static library over the given sources, with source/ as the include root
# (#include "vpp_core/logger.h"). A unit whose sources do not exist yet becomes an
# interface library, so the build stays whole while a folder is still empty.
function(pipeline_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/source)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/source)
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  endif()
endfunction()
