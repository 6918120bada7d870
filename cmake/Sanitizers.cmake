# Sanitized builds: one compile of the shared code (the framework included)
# serves the test suite, the plug-ins and, with GORVANDA_BUILD_FUZZERS, the
# fuzz programs. Included before any target exists, so that every target in
# the project picks these flags up.

set(GORVANDA_SANITIZERS "" CACHE STRING
    "Compile everything with these sanitizers (Clang), e.g. address,undefined or thread")
option(GORVANDA_BUILD_FUZZERS "Build the libFuzzer programs in fuzz/ (Clang)" OFF)

if(GORVANDA_BUILD_FUZZERS AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "GORVANDA_BUILD_FUZZERS needs Clang (libFuzzer); configure with CC=clang CXX=clang++")
endif()

# The coverage callbacks that every program then calls come with a sanitizer's
# runtime; without one, the tests and the plug-ins would not link.
if(GORVANDA_BUILD_FUZZERS AND NOT GORVANDA_SANITIZERS)
    message(FATAL_ERROR "GORVANDA_BUILD_FUZZERS needs GORVANDA_SANITIZERS, for example address,undefined")
endif()

if(GORVANDA_BUILD_FUZZERS AND GORVANDA_SANITIZERS MATCHES "thread")
    message(FATAL_ERROR "libFuzzer does not run under ThreadSanitizer: build the fuzzers with address,undefined")
endif()

if(GORVANDA_SANITIZERS)
    # A report halts the program at once, with a stack of useful frames. -O1
    # rather than -O2: the instrumented framework compiles a fifth faster,
    # which matters on CI's two cores, and the sanitizers work as well there.
    # (A build type whose flags come later, such as Release's -O3, wins.)
    add_compile_options(
        -fsanitize=${GORVANDA_SANITIZERS}
        -fno-sanitize-recover=all
        -fno-omit-frame-pointer
        -O1
        -g)
    add_link_options(-fsanitize=${GORVANDA_SANITIZERS})
endif()

if(GORVANDA_BUILD_FUZZERS)
    # Coverage for the whole shared code; only the fuzz programs link
    # libFuzzer's main (-fsanitize=fuzzer, in fuzz/CMakeLists.txt), and the
    # tests fall back to the sanitizer runtime's empty coverage callbacks.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The VST3 module is linked with --no-undefined, but a sanitized module must
# leave the sanitizer runtime undefined: it comes from the program that loads
# it (the host test), which exports it. Called after the plug-in targets exist.
function(gorvanda_allow_sanitizer_runtime_from_host target)
    if(GORVANDA_SANITIZERS)
        target_link_options(${target} PRIVATE "-Wl,-z,undefs")
    endif()
endfunction()
