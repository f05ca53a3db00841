# Header-only dependencies from Debian packages, reached through an include
# folder of links inside the build tree, so the host's /usr/include never
# lands on the cross compiler's search path.
set(VB_THIRD_PARTY_INCLUDE ${CMAKE_BINARY_DIR}/third_party/include)
file(MAKE_DIRECTORY ${VB_THIRD_PARTY_INCLUDE})

function(vb_link_headers name source)
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "${source} is missing: install the Debian package that provides it")
  endif()
  file(CREATE_LINK ${source} ${VB_THIRD_PARTY_INCLUDE}/${name} SYMBOLIC)
endfunction()

vb_link_headers(boost    /usr/include/boost)     # libboost1.81-dev
vb_link_headers(nlohmann /usr/include/nlohmann)  # nlohmann-json3-dev

file(READ /usr/include/boost/version.hpp _boost_version)
if(NOT _boost_version MATCHES "BOOST_LIB_VERSION \"1_81\"")
  message(FATAL_ERROR "Boost 1.81 headers expected (libboost1.81-dev)")
endif()

add_library(vb_third_party INTERFACE)
target_include_directories(vb_third_party SYSTEM INTERFACE ${VB_THIRD_PARTY_INCLUDE})
# Boost.Regex is used header-only.
target_compile_definitions(vb_third_party INTERFACE BOOST_REGEX_NO_LIB BOOST_ALL_NO_LIB)

# GoogleTest, compiled from Debian's googletest sources with the cross compiler.
set(VB_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")

# vb_subsystem_library(name DIRS d... LIBS l...): a static library of every
# .cpp in the folders (picked up as files are added).
function(vb_subsystem_library name)
  cmake_parse_arguments(L "" "" "DIRS;LIBS" ${ARGN})
  set(sources)
  foreach(d ${L_DIRS})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND sources ${s})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC vb_base ${L_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE vb_base ${L_LIBS})
  endif()
endfunction()


# SQLite, the run history's database: the amalgamation that
# scripts/sqlite-source.sh makes from Debian's sqlite3 source package in
# the build tree, compiled with the cross compiler into one static library.
set(VB_SQLITE_DIR ${CMAKE_BINARY_DIR}/third_party/sqlite)
if(NOT EXISTS ${VB_SQLITE_DIR}/sqlite3.c)
  message(FATAL_ERROR "${VB_SQLITE_DIR}/sqlite3.c is missing: run scripts/setup.sh, which makes it "
                      "from Debian's sqlite3 source package")
endif()
add_library(vb_sqlite STATIC ${VB_SQLITE_DIR}/sqlite3.c)
target_include_directories(vb_sqlite SYSTEM PUBLIC ${VB_SQLITE_DIR})
# Thread-safe (the window's job and the window thread may both read it);
# no extensions loaded from files; double-quoted strings are identifiers only.
target_compile_definitions(vb_sqlite PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION SQLITE_DQS=0
                                             SQLITE_DEFAULT_WAL_SYNCHRONOUS=1)
target_compile_options(vb_sqlite PRIVATE -w)
