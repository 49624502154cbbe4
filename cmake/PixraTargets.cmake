# Helpers for the library targets. A core library does not link Qt, so the build
# itself keeps Qt out of the layers that must stay free of it.

function(pixra_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
        -Wno-sign-conversion)
endfunction()

function(pixra_core_library name)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_features(${name} PUBLIC cxx_std_20)
    pixra_warnings(${name})
endfunction()

# A library of a Qt tier: painting (QtGui) or widgets, named by the caller's links.
function(pixra_qt_library name)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_features(${name} PUBLIC cxx_std_20)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    pixra_warnings(${name})
endfunction()

# One GoogleTest executable per subsystem, discovered by CTest.
function(pixra_test name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    pixra_warnings(${name})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# A fuzz target: libFuzzer when the compiler offers it, else a plain driver that
# runs every file of the seed folders once. Either way CTest runs it over its seeds.
function(pixra_fuzz_target name source seed_dir)
    add_executable(${name} ${source})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    if(PIXRA_LIBFUZZER)
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    else()
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/fuzz/StandaloneDriver.cpp)
    endif()
    add_test(NAME ${name}_seeds COMMAND ${name} -runs=0 ${seed_dir})
    set_tests_properties(${name}_seeds PROPERTIES FIXTURES_REQUIRED fuzz_seeds)
endfunction()
