# Shared helpers so that every module gets the same warnings, precompiled headers and test wiring.

# A batch compiles its files as one translation unit, so a type of one file's anonymous namespace is
# seen from the others: GCC's subobject-linkage warning is about headers and says nothing here.
set(VARNEL_WARNINGS -Wall -Wextra -Wpedantic -Werror -Wno-subobject-linkage)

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

# varnel_test(NAME <name> DIR <folder> LABEL <label> DEPS <targets...> [WEB])
# One executable per test area; WEB tests need a display (scripts/test runs everything under Xvfb).
function(varnel_test)
  cmake_parse_arguments(T "WEB" "NAME;DIR;LABEL;TIMEOUT" "DEPS" ${ARGN})
  varnel_sources(srcs ${T_DIR})
  add_executable(${T_NAME} ${srcs})
  target_link_libraries(${T_NAME} PRIVATE varnel_test_support ${T_DEPS} GTest::gtest GTest::gmock)
  varnel_warnings(${T_NAME})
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

# Unity batches. Each target's own .cpp files compile in batches, folder by folder, at most
# VARNEL_UNITY_BATCH files to a batch: the headers and templates they share are compiled once a batch
# instead of once a file, which cuts the build's CPU time about fivefold. A batch names its files by
# their path from the project root, so a clone in another folder compiles the same text and the compiler
# cache serves it. Files with compile settings of their own, entries (main.cpp) and generated files
# compile alone.
# Names in a file's anonymous namespace must therefore differ from those of the other files in its folder.
set(VARNEL_UNITY_BATCH 16 CACHE STRING "Source files compiled together in one unity batch (1 turns batches off)")

function(varnel_unity target)
  get_target_property(kind ${target} TYPE)
  if(NOT kind MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(batched)
  foreach(src IN LISTS sources)
    if(NOT IS_ABSOLUTE "${src}")
      set(src "${source_dir}/${src}")
    endif()
    # A program's entry compiles alone, so a static library's other objects link without it.
    string(FIND "${src}" "${PROJECT_SOURCE_DIR}/" at)
    if(NOT at EQUAL 0 OR NOT src MATCHES "\\.cpp$" OR src MATCHES "main\\.cpp$")
      continue()
    endif()
    set(own)
    foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES HEADER_FILE_ONLY)
      get_source_file_property(value "${src}" TARGET_DIRECTORY ${target} ${property})
      if(value)
        set(own TRUE)
      endif()
    endforeach()
    if(NOT own)
      list(APPEND batched "${src}")
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2 OR VARNEL_UNITY_BATCH LESS 2)
    return()
  endif()
  list(SORT batched)

  set(unity_dir "${binary_dir}/${target}_unity")
  set(batch_files)
  set(batch_text)
  set(batch_size 0)
  set(batch_folder)
  foreach(src IN LISTS batched ITEMS end-of-sources)
    get_filename_component(folder "${src}" DIRECTORY)
    if(batch_size GREATER 0 AND (NOT folder STREQUAL batch_folder OR batch_size EQUAL VARNEL_UNITY_BATCH))
      list(LENGTH batch_files index)
      set(batch "${unity_dir}/batch_${index}.cpp")
      file(CONFIGURE OUTPUT "${batch}" CONTENT "${batch_text}" @ONLY)
      list(APPEND batch_files "${batch}")
      set(batch_text)
      set(batch_size 0)
    endif()
    if(src STREQUAL "end-of-sources")
      break()
    endif()
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${src}")
    string(APPEND batch_text "#include \"${relative}\"\n")
    math(EXPR batch_size "${batch_size} + 1")
    set(batch_folder "${folder}")
  endforeach()

  set_source_files_properties(${batched} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${batch_files})
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
endfunction()

# Applies the unity batches to every target defined under `dir`.
function(varnel_unity_all dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    varnel_unity(${target})
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    varnel_unity_all("${subdir}")
  endforeach()
endfunction()
