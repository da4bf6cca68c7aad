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

# Precompiled Qt and JSON headers for a Qt-using target.
function(varnel_qt_pch target)
  target_precompile_headers(${target} PRIVATE
    <QObject> <QString> <QVariant> <QList> <QHash> <QPointer> <QTimer>
    <nlohmann/json.hpp> <memory> <optional> <string> <vector> <functional>)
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
