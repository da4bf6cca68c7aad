# The licence notices of the libraries the program links: each Debian package's copyright file, read
# when the build is configured and compiled into `target` as libraryLicenseEntries().
# Arguments after the target come in pairs: the name the licence page shows, the Debian package.
function(varnel_library_licenses target)
  set(pairs ${ARGN})
  list(LENGTH pairs count)
  math(EXPR last "${count} - 1")
  set(VARNEL_LICENSE_ENTRIES "")
  foreach(index RANGE 0 ${last} 2)
    math(EXPR next "${index} + 1")
    list(GET pairs ${index} name)
    list(GET pairs ${next} package)
    set(copyright /usr/share/doc/${package}/copyright)
    if(NOT EXISTS ${copyright})
      message(FATAL_ERROR "The licence notice of ${name} is read from ${copyright}: install ${package}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${copyright})
    file(READ ${copyright} notice)
    string(FIND "${notice}" ")varnel_notice\"" clash)
    if(NOT clash EQUAL -1)
      message(FATAL_ERROR "${copyright} holds the text that ends the embedded notice")
    endif()
    string(APPEND VARNEL_LICENSE_ENTRIES
      "      {QStringList{QStringLiteral(\"${name}\")},\n"
      "       QString::fromUtf8(R\"varnel_notice(From the Debian package ${package}:\n\n${notice})varnel_notice\")},\n")
  endforeach()
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/generated/library_licenses.cpp)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/library_licenses.cpp.in ${generated} @ONLY)
  target_sources(${target} PRIVATE ${generated})
  # The notices are long literals on purpose.
  set_source_files_properties(${generated} PROPERTIES COMPILE_OPTIONS -Wno-overlength-strings)
endfunction()
