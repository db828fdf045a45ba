# Third-party dependencies, taken from the system (Debian: libsimdjson-dev, libgtest-dev).
# Nothing is downloaded at build time: a missing dependency stops the configuration at once
# with one line that names the package providing it. scripts/deps.sh installs them.

find_package(simdjson 3.0 QUIET CONFIG)
if(NOT simdjson_FOUND)
  message(FATAL_ERROR
    "simdjson (>= 3.0) not found: install Debian's libsimdjson-dev (apt-get install libsimdjson-dev), or set simdjson_DIR to an installed simdjson's CMake directory")
endif()

if(KELVORA_BUILD_TESTS)
  find_package(GTest 1.10 QUIET CONFIG)
  if(NOT GTest_FOUND)
    find_package(GTest 1.10 QUIET)
  endif()
  if(NOT GTest_FOUND)
    message(FATAL_ERROR
      "GoogleTest (>= 1.10) not found: install Debian's libgtest-dev (apt-get install libgtest-dev), or set GTest_DIR to an installed GoogleTest's CMake directory")
  endif()
endif()
