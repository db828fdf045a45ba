# Third-party dependencies: an installed copy first, a pinned release as the fallback.
include(FetchContent)

find_package(simdjson 3.0 QUIET CONFIG)
if(NOT simdjson_FOUND)
  message(STATUS "simdjson not installed; fetching the pinned release")
  FetchContent_Declare(simdjson
    GIT_REPOSITORY https://github.com/simdjson/simdjson.git
    GIT_TAG v3.0.1
    GIT_SHALLOW TRUE)
  set(SIMDJSON_DEVELOPER_MODE OFF CACHE BOOL "" FORCE)
  FetchContent_MakeAvailable(simdjson)
endif()

if(KELVORA_BUILD_TESTS)
  find_package(GTest 1.10 QUIET CONFIG)
  if(NOT GTest_FOUND)
    find_package(GTest 1.10 QUIET)
  endif()
  if(NOT GTest_FOUND)
    message(STATUS "GoogleTest not installed; fetching the pinned release")
    FetchContent_Declare(googletest
      URL https://github.com/google/googletest/archive/refs/tags/v1.14.0.tar.gz
      URL_HASH SHA256=8ad598c73ad796e0d8280b082cebd82a630d73e73cd3c70057938a6501bba5d7)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    FetchContent_MakeAvailable(googletest)
  endif()
endif()
