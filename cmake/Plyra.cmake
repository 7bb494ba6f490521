# Helpers shared by the folders' CMakeLists.

# plyra_library(NAME [LIBS ...]): a static library of every .cpp in the current folder.
# Public include root is the repository root, so code includes "platform/ui/dialog.h".
function(plyra_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# plyra_test_flags(TARGET): the compile flags of test code.
function(plyra_test_flags target)
  target_compile_definitions(${target} PRIVATE PLYRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" PLYRA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # Test code gains nothing from optimisation, and compiling it without saves a third of the
  # build; line tables stay for the sanitizers' reports.
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    target_compile_options(${target} PRIVATE -O0 -g1)
  endif()
endfunction()

# Precompiled headers of the test binaries. GoogleTest (and Qt, where a binary links it) costs
# more to read than most test files themselves, so each set of headers is compiled once by a
# target of its own (plyra_test_pch_owner, in tests/support) and reused by every binary whose
# compile flags match that target's; GCC refuses a header compiled with other flags (-fPIC from
# Qt, -pthread from GStreamer). CMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them.
set(plyra_test_pch_headers <gtest/gtest.h> <chrono> <filesystem> <fstream> <string> <thread> <vector>)

# plyra_test_pch_owner(NAME [LIBS ...] [HEADERS ...]): compiles the test headers and HEADERS
# with the flags of a test binary that links LIBS.
function(plyra_test_pch_owner name)
  cmake_parse_arguments(ARG "" "" "LIBS;HEADERS" ${ARGN})
  # The header is compiled on its own; the target needs one source to be a target at all.
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "")
  add_library(${name} OBJECT ${source})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest)
  plyra_test_flags(${name})
  target_precompile_headers(${name} PRIVATE ${plyra_test_pch_headers} ${ARG_HEADERS})
endfunction()

# plyra_test_reuse_pch(TARGET LIBS...): TARGET reuses the precompiled headers made for what it
# links: Qt Widgets, Qt without Widgets, or neither. GStreamer's flags match no shared set, so a
# binary that links it compiles its own.
function(plyra_test_reuse_pch target)
  set(libs ${ARGN})
  list(FILTER libs INCLUDE REGEX "^(Qt6::|PkgConfig::GST$)")
  if(PkgConfig::GST IN_LIST libs)
    target_precompile_headers(${target} PRIVATE ${plyra_test_pch_headers})
  elseif(Qt6::Widgets IN_LIST libs)
    target_precompile_headers(${target} REUSE_FROM plyra_test_pch_widgets)
  elseif(libs)
    target_precompile_headers(${target} REUSE_FROM plyra_test_pch_qt)
  else()
    target_precompile_headers(${target} REUSE_FROM plyra_test_pch)
  endif()
endfunction()

# plyra_test_folder(NAME [THREADS] [REAL] [LIBS ...] [LABELS ...] [PROPERTIES key value ...]): one
# GoogleTest binary of every *_test.cpp in the current folder, each test registered with CTest.
# THREADS labels the tests "threads": the ThreadSanitizer build builds and runs only those.
# REAL labels them "real": they meet the test bed's real sound server or a real X server, each
# takes a sound server of its own (plyra_test_run_properties), and a failed one gets a second
# attempt in the normal build (scripts/lib/ctest.sh). LABELS adds further labels. One binary a folder: the labels
# are the folder's.
function(plyra_test_folder name)
  cmake_parse_arguments(ARG "THREADS;REAL" "" "LIBS;LABELS;PROPERTIES;SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*_fixture.cpp)
  add_executable(${name} ${sources} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} plyra_test_support plyra_test_main GTest::gtest GTest::gmock
                        Threads::Threads)
  plyra_test_flags(${name})
  plyra_test_reuse_pch(${name} ${ARG_LIBS})
  plyra_leak_check(${name})
  include(GoogleTest)
  set(labels ${ARG_LABELS})
  set(properties TIMEOUT 300)
  if(ARG_THREADS)
    list(APPEND labels threads)
    add_dependencies(plyra_thread_tests ${name})
  endif()
  if(ARG_REAL)
    list(APPEND labels real)
  endif()
  # The labels go to the folder (and the folders below it): the discovered tests take a property
  # only as one word.
  set_property(DIRECTORY APPEND PROPERTY LABELS ${labels})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties} ${ARG_PROPERTIES})
  plyra_test_run_properties(${name} ${ARG_REAL})
endfunction()

# The sanitizers' options of this build, as NAME=value: ctest gives them to every test (and so
# to every program a test starts), whoever runs ctest.
set(plyra_sanitizer_environment "")
if(PLYRA_SANITIZE MATCHES "address")
  # The fast unwinder records an allocation's stack at a third of the cost of the slow one, but
  # stops at the first frame of a library built without frame pointers (every system library):
  # a leak is told by the function that allocated it, and the suppressions name libraries that
  # allocate for the process on their own (scripts/lib/lsan.supp). To see the whole stack of a
  # leak reported beneath a system library, run the test again with fast_unwind_on_malloc=0 added
  # to ASAN_OPTIONS.
  list(APPEND plyra_sanitizer_environment "ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=1"
       "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lib/lsan.supp"
       "UBSAN_OPTIONS=print_stacktrace=1"
       # GLib's slice allocator keeps its blocks reachable: a GObject we forget would not show.
       "G_SLICE=always-malloc")
elseif(PLYRA_SANITIZE MATCHES "thread")
  list(APPEND plyra_sanitizer_environment
       "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1 suppressions=${PROJECT_SOURCE_DIR}/scripts/lib/tsan.supp")
endif()

# plyra_leak_check(TARGET): in the AddressSanitizer build, TARGET (a program the tests run)
# does not count what the shared libraries allocate as they load (cmake/lsan_load_time.cpp).
function(plyra_leak_check target)
  if(TARGET plyra_lsan_load_time)
    target_link_libraries(${target} PRIVATE plyra_lsan_load_time)
  endif()
endfunction()

# plyra_test_run_properties(TARGET REAL): the properties of TARGET's discovered tests that are
# set when ctest reads the tests (a file ctest includes after the list of tests): the sanitizers'
# options and, for REAL tests, the sound server. A ctest run with PLYRA_SOUND_SERVERS set (a test
# bed of one server for each real test that runs at a time, scripts/lib/testbed.sh) hands each
# real test one server, its resource "pulse"; any other run has one server at most, which the
# real tests take one at a time (RESOURCE_LOCK).
function(plyra_test_run_properties target real)
  set(tests "\${${target}_TESTS}")
  set(environment ${plyra_sanitizer_environment})
  # Not there when the binary was not built.
  set(content "if(DEFINED ${target}_TESTS)\n")
  if(real)
    string(APPEND content "  if(DEFINED ENV{PLYRA_SOUND_SERVERS})\n"
           "    set_tests_properties(${tests} PROPERTIES RESOURCE_GROUPS pulse:1)\n"
           "  else()\n"
           "    set_tests_properties(${tests} PROPERTIES RESOURCE_LOCK pulse)\n"
           "  endif()\n")
    list(APPEND environment PLYRA_NEEDS_SOUND_SERVER=1)
  endif()
  if(environment)
    string(APPEND content "  set_tests_properties(${tests} PROPERTIES ENVIRONMENT \"${environment}\")\n")
  endif()
  string(APPEND content "endif()\n")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_run_properties.cmake)
  file(WRITE ${file} "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# plyra_embed(TARGET NAMESPACE FILES...): compiles the given binary files into TARGET as
# byte arrays, with a lookup table: plyra_embedded_<namespace>() returns the files as
# PlyraEmbeddedFile (platform/ui/embedded_file.h).
function(plyra_embed target ns)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded_${ns}.cpp)
  string(REPLACE ";" "|" files "${ARGN}")
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DNS=${ns} "-DFILES=${files}" -P ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
    VERBATIM
    DEPENDS ${ARGN} ${PROJECT_SOURCE_DIR}/cmake/embed.cmake
    COMMENT "Embedding ${ns} resources")
  target_sources(${target} PRIVATE ${out})
endfunction()
