# Helpers shared by every folder: one static library per folder from the
# sources found in it, and one GoogleTest program per test folder.

# qor_library(name [SHARED] [INCLUDE dir] [DEPS libs...] [PRIVATE libs...])
function(qor_library name)
  cmake_parse_arguments(A "SHARED" "INCLUDE" "DEPS;PRIVATE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(A_SHARED)
    add_library(${name} SHARED ${srcs})
  else()
    add_library(${name} STATIC ${srcs})
  endif()
  if(NOT A_INCLUDE)
    set(A_INCLUDE ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  target_include_directories(${name} PUBLIC ${A_INCLUDE})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE})
endfunction()

# qor_test(name [DEPS libs...]): every *.cpp of the folder in one program.
function(qor_test name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    message(STATUS "${name}: no test sources yet")
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests/support)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    # One variable per property: test discovery splits a value at ";", which would lose the second.
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               ENVIRONMENT_MODIFICATION "QOR_TEST_OUTPUT=set:${CMAKE_BINARY_DIR}/test-output")
endfunction()

# The entry points that every plug-in exports. They live in the frame's static library, which
# nothing inside the plug-in calls, so the linker is told to keep them (-u).
set(QOR_ENTRY_POINTS GetServiceClass_50F165E61988 ServicesFinal_50F165E61988 ServicesInit_50F165E61988
    SetServiceFactory_50F165E61988 SetAppHandle_50F165E61988)

# qor_link_entry_points(target): link the frame into a loadable library with its entry points kept.
function(qor_link_entry_points target)
  target_link_libraries(${target} PRIVATE frame)
  foreach(symbol ${QOR_ENTRY_POINTS})
    target_link_options(${target} PRIVATE "-Wl,-u,${symbol}")
  endforeach()
endfunction()

# qor_plugin(name DEPS libs...): a plug-in .so that exports only its entry points.
function(qor_plugin name)
  cmake_parse_arguments(A "" "EXPORTS" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} MODULE ${srcs})
  set_target_properties(${name} PROPERTIES PREFIX "lib")
  # The subsystems first: they call into the frame, which must follow them on the link line.
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  qor_link_entry_points(${name})
  target_link_options(${name} PRIVATE
    "-Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/exports.map" "-Wl,--no-undefined")
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/exports.map)
endfunction()

# Adds every direct sub-folder that has a CMakeLists.txt, in name order.
function(qor_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
