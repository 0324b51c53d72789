# Sanitizer and fuzz builds. Each uses its own build folder (scripts/test-sanitized, scripts/fuzz);
# the flags apply to every target, so the library, the tests and the simulated core are instrumented
# alike. A report ends the program with a failure, so any finding fails the test that made it.
#
#   ZIRUDE_SANITIZE=asan  AddressSanitizer with UndefinedBehaviorSanitizer, no recovery
#   ZIRUDE_SANITIZE=tsan  ThreadSanitizer
#   ZIRUDE_FUZZ=ON        libFuzzer programs (clang), with AddressSanitizer and UndefinedBehaviorSanitizer

set(ZIRUDE_ASAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

if(ZIRUDE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZIRUDE_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  if(ZIRUDE_SANITIZE)
    message(FATAL_ERROR "ZIRUDE_FUZZ brings its own sanitizers; leave ZIRUDE_SANITIZE empty")
  endif()
  # Coverage for every object; only the fuzz programs link libFuzzer's main (tests/fuzz).
  add_compile_options(${ZIRUDE_ASAN_FLAGS} -fsanitize=fuzzer-no-link)
  add_link_options(${ZIRUDE_ASAN_FLAGS})
elseif(ZIRUDE_SANITIZE STREQUAL "asan")
  add_compile_options(${ZIRUDE_ASAN_FLAGS})
  add_link_options(${ZIRUDE_ASAN_FLAGS})
elseif(ZIRUDE_SANITIZE STREQUAL "tsan")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  # GCC notes every fence in Boost.Asio's handler completion; our I/O contexts run each handler on
  # the thread that called run, so the fences order nothing that ThreadSanitizer must see.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-tsan)
  endif()
  add_link_options(-fsanitize=thread)
elseif(ZIRUDE_SANITIZE)
  message(FATAL_ERROR "ZIRUDE_SANITIZE must be empty, asan or tsan, not '${ZIRUDE_SANITIZE}'")
endif()

# GCC's flow analysis misreads instrumented code and reports uninitialised reads inside Boost's
# headers that the plain build does not see; the plain build keeps the warning.
if(ZIRUDE_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-maybe-uninitialized)
endif()

# -O1 with line tables only: what code built to be tested needs. Line tables are all a stack trace
# reads, and this compiles far faster than -O2 with full debug information. Added after the build
# type's flags, so they win.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(ZIRUDE_TEST_BUILD_OPTIONS -O1 -gline-tables-only)
else()
  set(ZIRUDE_TEST_BUILD_OPTIONS -O1 -g1)
endif()

# Sanitizer trees exist to run the tests, so everything in them is built that way. The libFuzzer tree
# exists to run as many inputs as it can and is not built by CI: it keeps -O2, which runs the
# instrumented code about half as fast again as -O1.
if(ZIRUDE_SANITIZE)
  add_compile_options(${ZIRUDE_TEST_BUILD_OPTIONS})
elseif(ZIRUDE_FUZZ)
  add_compile_options(-O2 -gline-tables-only)
endif()

if((ZIRUDE_SANITIZE OR ZIRUDE_FUZZ) AND ZIRUDE_BUILD_PYTHON)
  message(STATUS "Sanitizer build: the Python module is left out")
  set(ZIRUDE_BUILD_PYTHON OFF)
endif()
