# Shared helpers so that every module gets the same warnings, precompiled headers and test wiring.

set(VARNEL_WARNINGS -Wall -Wextra -Wpedantic -Werror)

# Sources of a module: its .cpp and .h files, listed by folder so that each module owns its own list.
# varnel_sources(out dir [EXCLUDE subfolder...]) leaves out subfolders that are modules of their own.
function(varnel_sources out dir)
  cmake_parse_arguments(S "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
    ${dir}/*.cpp ${dir}/*.h ${dir}/*.c)
  foreach(sub ${S_EXCLUDE})
    list(FILTER found EXCLUDE REGEX "^${dir}/${sub}/")
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()


function(varnel_warnings target)
  target_compile_options(${target} PRIVATE ${VARNEL_WARNINGS})
endfunction()

# Precompiled Qt and JSON headers, built once for all libraries (position-independent code) and once
# for all executables (position-independent executables), since the two kinds cannot share a header.
# A header per target would be built some forty times and fill the build folder with copies of it.
function(varnel_define_pch_targets)
  set(headers <QObject> <QString> <QVariant> <QList> <QHash> <QPointer> <QTimer>
    <nlohmann/json.hpp> <memory> <optional> <string> <vector> <functional>)
  add_library(varnel_pch_library STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_anchor.cpp)
  add_executable(varnel_pch_executable ${PROJECT_SOURCE_DIR}/cmake/pch_anchor_main.cpp)
  foreach(target varnel_pch_library varnel_pch_executable)
    target_link_libraries(${target} PRIVATE Qt6::Core nlohmann_json::nlohmann_json)
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    varnel_warnings(${target})
    target_precompile_headers(${target} PRIVATE ${headers})
  endforeach()
endfunction()

function(varnel_qt_pch target)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "EXECUTABLE")
    target_precompile_headers(${target} REUSE_FROM varnel_pch_executable)
  else()
    target_precompile_headers(${target} REUSE_FROM varnel_pch_library)
  endif()
endfunction()

# varnel_test(NAME <name> DIR <folder> LABEL <label> DEPS <targets...> [WEB])
# One executable per test area; WEB tests need a display (scripts/test runs everything under Xvfb).
function(varnel_test)
  cmake_parse_arguments(T "WEB" "NAME;DIR;LABEL;TIMEOUT" "DEPS" ${ARGN})
  varnel_sources(srcs ${T_DIR})
  add_executable(${T_NAME} ${srcs})
  target_link_libraries(${T_NAME} PRIVATE varnel_test_support ${T_DEPS} GTest::gtest GTest::gmock)
  varnel_warnings(${T_NAME})
  varnel_qt_pch(${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set(env "QTWEBENGINE_DISABLE_SANDBOX=1")
  if(NOT T_WEB)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
endfunction()
