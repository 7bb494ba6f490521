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
# REAL labels them "real": they meet the test bed's real sound server or a real X server, take
# RESOURCE_LOCK pulse so they never share the sink, and a failed one gets a second attempt in the
# normal build (scripts/lib/ctest.sh). LABELS adds further labels. One binary a folder: the labels
# are the folder's.
function(plyra_test_folder name)
  cmake_parse_arguments(ARG "THREADS;REAL" "" "LIBS;LABELS;PROPERTIES;SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*_fixture.cpp)
  add_executable(${name} ${sources} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} plyra_test_support GTest::gtest GTest::gtest_main GTest::gmock
                        Threads::Threads)
  plyra_test_flags(${name})
  plyra_test_reuse_pch(${name} ${ARG_LIBS})
  include(GoogleTest)
  set(labels ${ARG_LABELS})
  set(properties TIMEOUT 300)
  if(ARG_THREADS)
    list(APPEND labels threads)
    add_dependencies(plyra_thread_tests ${name})
  endif()
  if(ARG_REAL)
    list(APPEND labels real)
    list(APPEND properties RESOURCE_LOCK pulse)
  endif()
  # The labels go to the folder (and the folders below it): the discovered tests take a property
  # only as one word.
  set_property(DIRECTORY APPEND PROPERTY LABELS ${labels})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties} ${ARG_PROPERTIES})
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
