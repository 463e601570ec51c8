# The libraries below the user interface: what a headless host links
# (Fennix::Engine) without the toolkit's development files. The installed
# package keeps them in an export set of their own.
set(FENNIX_ENGINE_LIBRARIES PlatformGLEntry Platform PlatformMedia Brannic Nodara Solvane)

# A library's face is what its installed headers declare (<name>.headers
# beside its first folder): the linker map that fennix_face writes exports
# that and nothing else where optimised GCC code calls it, and the built
# faces are checked (symbols.FacesAreTheInstalledHeaders). Other builds widen
# a face by what their compilers call out of line (OUT_OF_LINE).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT FENNIX_SANITIZE AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(FENNIX_FACES_EXACT ON)
else()
  set(FENNIX_FACES_EXACT OFF)
endif()

# One shared library per deliverable, its sources found below the given folders
# so that adding a class is adding its .h/.cpp pair.
# EXCLUDE names folders below DIRS that make libraries of their own.
# EXPORTED_ONLY hides every symbol that its declaration does not mark with the
# library's export macro (<Library>Export.h, put on the headers by
# scripts/apply-export-macros). Inline functions are hidden in the libraries,
# since each user carries its own copy of them anyway; INLINES_VISIBLE keeps
# them in a library's table.
# FACE links the shared library with a version script that exports what its
# installed headers declare (fennix_face): every class of them whole, and
# their namespace-scope functions and variables. Its sources are then
# compiled once into <name>Internal, an object library that the library's
# own tests and benchmarks link whole to reach the internal classes too.
# OUT_OF_LINE names patterns the face adds where the compiler may call the
# inline members of the library's explicitly instantiated class templates
# out of line instead of inlining them (FENNIX_FACES_EXACT is off: no
# optimisation, the sanitizers, or a compiler other than GCC): the callers
# then need the library's copies, which an optimised GCC build inlines.
function(fennix_library name)
  cmake_parse_arguments(ARG "EXPORTED_ONLY;INLINES_VISIBLE;FACE" "" "DIRS;LINK;EXCLUDE;OUT_OF_LINE" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  foreach(dir IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${dir}/")
  endforeach()
  set(compiled ${name})
  if(ARG_FACE)
    set(compiled ${name}Internal)
    add_library(${compiled} OBJECT ${sources})
    # The same command lines as the shared library's own sources would have.
    set_target_properties(${compiled} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_definitions(${compiled} PRIVATE ${name}_EXPORTS)
    target_include_directories(${compiled} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
    target_link_libraries(${compiled} PUBLIC ${ARG_LINK})
    add_library(${name} SHARED $<TARGET_OBJECTS:${compiled}>)
    set(added)
    if(FENNIX_SANITIZE)
      # The undefined-behaviour sanitizer checks the dynamic type of objects
      # that other libraries point at, by their classes' type information:
      # in those builds every class's leaves the library too.
      list(APPEND added "typeinfo?for?*")
    endif()
    if(NOT FENNIX_FACES_EXACT)
      list(APPEND added ${ARG_OUT_OF_LINE})
    endif()
    fennix_face(${name} DIRS ${ARG_DIRS} OBJECTS ${compiled} ADD ${added})
  else()
    add_library(${name} SHARED ${sources})
  endif()
  add_library(Fennix::${name} ALIAS ${name})
  # Headers are named from the project's root ("engine/core/SgNode.h"), in
  # the tree and once installed.
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
                                            $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/fennix>)
  if(NOT ARG_INLINES_VISIBLE)
    set_target_properties(${compiled} PROPERTIES VISIBILITY_INLINES_HIDDEN ON)
  endif()
  if(ARG_EXPORTED_ONLY)
    set_target_properties(${compiled} PROPERTIES CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden)
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  fennix_link_defined(${name})
  fennix_install_library(${name} DIRS ${ARG_DIRS})
endfunction()

# Links the shared library NAME with the version script that
# scripts/face-headers writes before each link from the symbols of the
# OBJECTS target's objects and the library's installed headers
# (<name>.headers in the first of DIRS); ADD names further patterns.
function(fennix_face name)
  cmake_parse_arguments(ARG "" "OBJECTS" "DIRS;ADD" ${ARGN})
  list(GET ARG_DIRS 0 first)
  set(listed ${PROJECT_SOURCE_DIR}/${first}/${name}.headers)
  set(face ${CMAKE_CURRENT_BINARY_DIR}/${name}Face.map)
  set(added)
  foreach(pattern IN LISTS ARG_ADD)
    list(APPEND added --add ${pattern})
  endforeach()
  add_custom_command(TARGET ${name} PRE_LINK
                     COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/face-headers --map ${listed} ${face}
                             ${added} $<TARGET_OBJECTS:${ARG_OBJECTS}>
                     COMMAND_EXPAND_LISTS VERBATIM)
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${listed} ${PROJECT_SOURCE_DIR}/scripts/face-headers
                                                           ${PROJECT_SOURCE_DIR}/scripts/faces.py)
  target_link_options(${name} PRIVATE "LINKER:--version-script=${face}")
endfunction()

# Links a library made by fennix_library, and with a chosen face its Internal
# part too: the tests that link that part in the library's place need what
# its sources call (fennix_library_link(Nodara PRIVATE PkgConfig::MSPACK)).
function(fennix_library_link name)
  target_link_libraries(${name} ${ARGN})
  if(TARGET ${name}Internal)
    target_link_libraries(${name}Internal ${ARGN})
  endif()
endfunction()

# What `cmake --install` puts in place for a library: the library itself in
# one of the package's export sets (find_package(Fennix) gives Fennix::<name>)
# and the headers a user of its face needs, under include/fennix with their
# paths. Those are listed in <name>.headers in the library's first folder:
# its public headers, whose declarations its face exports (fennix_face;
# structure.InstalledHeadersAreComplete keeps each list closed).
function(fennix_install_library name)
  cmake_parse_arguments(ARG "" "" "DIRS" ${ARGN})
  # The major version names the interface: a host built against 1.x loads
  # libX.so.1, and a later 1.y replaces it in place.
  set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN" VERSION ${PROJECT_VERSION}
                                           SOVERSION ${PROJECT_VERSION_MAJOR})
  if(name IN_LIST FENNIX_ENGINE_LIBRARIES)
    set(export_set FennixEngineTargets)
  else()
    set(export_set FennixTargets)
  endif()
  install(TARGETS ${name} EXPORT ${export_set}
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/fennix
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}/fennix)
  list(GET ARG_DIRS 0 first)
  set(listed ${PROJECT_SOURCE_DIR}/${first}/${name}.headers)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${listed})
  fennix_listed_headers(${listed} headers)
  foreach(header IN LISTS headers)
    get_filename_component(folder ${header} DIRECTORY)
    install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/fennix/${folder})
  endforeach()
endfunction()

# The headers a <name>.headers list names, as paths from the project's root:
# those matched by its patterns ("engine/nodes/**/Sg*.h": a name with `*` at
# any depth below the folder before `**`), but its exceptions ("!path"), and
# those it names one by one (scripts/faces.py reads the lists alike).
function(fennix_listed_headers listed result)
  file(STRINGS ${listed} entries REGEX "^[^#]")
  set(matched)
  set(excepted)
  set(named)
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^!(.*)$")
      list(APPEND excepted ${CMAKE_MATCH_1})
    elseif(entry MATCHES "^(.*)/\\*\\*/(.*)$")
      file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
           ${PROJECT_SOURCE_DIR}/${CMAKE_MATCH_1}/${CMAKE_MATCH_2})
      list(APPEND matched ${found})
    elseif(entry MATCHES "\\*")
      file(GLOB found CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${entry})
      list(APPEND matched ${found})
    else()
      list(APPEND named ${entry})
    endif()
  endforeach()
  if(excepted)
    list(REMOVE_ITEM matched ${excepted})
  endif()
  list(APPEND matched ${named})
  list(REMOVE_DUPLICATES matched)
  set(${result} ${matched} PARENT_SCOPE)
endfunction()

# One GoogleTest program per test folder tree, registered test by test with CTest.
# EXCLUDE names folders below DIRS that hold programs of their own.
function(fennix_test name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINK;EXCLUDE;LABELS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  foreach(dir IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${dir}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
  # Test programs are most of what a cold build compiles, and nearly all of it
  # is the test framework's templates: parse them once per program, and do not
  # optimise the test bodies (the code they test is optimised in its library;
  # this cuts the tests' compile time about four times).
  target_precompile_headers(${name} PRIVATE
    <gtest/gtest.h> <algorithm> <cmath> <functional> <map> <memory> <sstream> <string> <vector>)
  target_compile_options(${name} PRIVATE -O0)
  target_compile_definitions(${name} PRIVATE FENNIX_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  # Each build tree gets a temporary folder of its own: test files named by
  # the test alone would meet those of a second build tested at the same time.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/tmp)
  # LABELS: one label for every test of the program. The program lists its
  # suites after each build, and CTest reads that list (one test a suite).
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  set(cases_file ${CMAKE_CURRENT_BINARY_DIR}/${name}.cases)
  add_custom_command(TARGET ${name} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${name}> -D CTEST_FILE=${ctest_file}
                             -D CASES_FILE=${cases_file} -D TEST_TMPDIR=${CMAKE_BINARY_DIR}/tmp
                             "-D LABELS=${ARG_LABELS}" -P ${PROJECT_SOURCE_DIR}/cmake/FennixTestSuites.cmake
                     BYPRODUCTS ${ctest_file} ${cases_file}
                     VERBATIM)
  # Until the program is built, one test says so.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(CONFIGURE OUTPUT ${include_file}
       CONTENT "if(EXISTS [==[${ctest_file}]==])\n  include([==[${ctest_file}]==])\nelse()\n  add_test([==[${name}.NotBuilt]==] [==[${name}-was-not-built]==])\nendif()\n"
       @ONLY)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# The largest targets compile their sources in batches of about eight when
# FENNIX_UNITY_BUILD is on (the Makefile's builds, and so CI): their headers
# are then read once per batch instead of once per source, which cuts a cold
# build by about a third. An edit recompiles its whole batch, so a developer's
# own build folder leaves it off. Sources in a batch share one translation
# unit: file-local names must not clash with another file's (shared
# constants and helpers live in headers).
# A source's batch is fixed by its folder and a hash of its name, not by its
# place in the list: batches of consecutive sources shifted every later
# source into another batch when one was added (a new engine source
# recompiled most of Nodara's batches). Now an added or removed source
# changes its own batch only, unless its folder's count of batches changes
# (one more for every eight sources of the folder): then that folder's
# batches alone are dealt anew. Batches are about eight sources on average;
# the hash makes some larger, some smaller.
set(FENNIX_UNITY_BATCH_SIZE 8)
function(fennix_unity_groups target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  # A build folder made with numbered batches keeps their sources and
  # objects beside the named ones; checks that read a library's objects
  # (scripts/check-faces) would take the old ones for the library's.
  get_target_property(binary_dir ${target} BINARY_DIR)
  file(GLOB numbered ${binary_dir}/CMakeFiles/${target}.dir/Unity/unity_[0-9]*_cxx.cxx*)
  if(numbered)
    file(REMOVE ${numbered})
  endif()
  set(units)
  foreach(source IN LISTS sources)
    get_source_file_property(alone ${source} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    if(source MATCHES "\\.(cpp|cxx|cc)$" AND NOT alone)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
      cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
      cmake_path(GET relative PARENT_PATH folder)
      list(APPEND units "${source}")
      set(folder_of_${source} ${folder})
      set(name_of_${source} ${relative})
      math(EXPR count_${folder} "0${count_${folder}} + 1")
    endif()
  endforeach()
  # A folder of fewer sources than a batch joins its parent's batches, so
  # that small folders do not make small batches.
  foreach(source IN LISTS units)
    set(folder ${folder_of_${source}})
    if(count_${folder} LESS FENNIX_UNITY_BATCH_SIZE)
      cmake_path(GET folder PARENT_PATH folder)
    endif()
    set(group_of_${source} ${folder})
    math(EXPR in_group_${folder} "0${in_group_${folder}} + 1")
  endforeach()
  foreach(source IN LISTS units)
    set(group ${group_of_${source}})
    math(EXPR batches "(${in_group_${group}} + ${FENNIX_UNITY_BATCH_SIZE} / 2) / ${FENNIX_UNITY_BATCH_SIZE}")
    if(batches LESS 1)
      set(batches 1)
    endif()
    string(MD5 hash "${name_of_${source}}")
    string(SUBSTRING ${hash} 0 7 hash)
    math(EXPR batch "0x${hash} % ${batches}")
    string(MAKE_C_IDENTIFIER "${group}" key)
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${key}_${batch}")
  endforeach()
endfunction()

function(fennix_unity_build)
  if(NOT FENNIX_UNITY_BUILD)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    # A library with a chosen face compiles its sources in its Internal part.
    if(TARGET ${target}Internal)
      set(target ${target}Internal)
    endif()
    if(TARGET ${target})
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
      fennix_unity_groups(${target})
      # A batch includes its sources, and GCC then takes a class of one of
      # them built on an anonymous-namespace type (a test fixture) for a
      # header's.
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endforeach()
endfunction()

# A module loaded with dlopen shows its entry points and nothing else: the
# loader looks up only those by name, and nothing links against a module, so
# every other symbol in its dynamic table would be a face nobody may use.
function(fennix_module_entry_points name)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.entry-points.map)
  list(JOIN ARGN ";\n    " names)
  # Written only when its text changes: the module links against it
  # (LINK_DEPENDS), and a map rewritten at every configure relinked the
  # modules at every `make run`.
  file(CONFIGURE OUTPUT ${script} CONTENT "{\n  global:\n    ${names};\n  local:\n    *;\n};\n" @ONLY)
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden
                                           VISIBILITY_INLINES_HIDDEN ON LINK_DEPENDS ${script})
  target_link_options(${name} PRIVATE "LINKER:--version-script=${script}")
  fennix_link_defined(${name})
endfunction()

# A shared library or module is linked with every symbol it calls defined by
# what it links: a call into another library's declaration that its face does
# not name then fails at this link ("undefined reference"), not when a
# program loads the library. The sanitizers' runtime is linked into programs
# only, so their builds leave this out.
function(fennix_link_defined name)
  if(NOT FENNIX_SANITIZE)
    target_link_options(${name} PRIVATE "LINKER:-z,defs")
  endif()
endfunction()
