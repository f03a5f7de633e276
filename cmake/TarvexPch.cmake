# Shared precompiled headers.
#
# Most of a source file's compile is reading the same headers: the standard library everywhere, Qt
# in every window, GoogleTest in every test. One precompiled header per kind of target, built once
# and reused by every target of that kind, saves that reading in each of the ~700 compilations; a
# header per target cost as much to build as it saved.
#
# A precompiled header is valid only for compilations with the same optimisation, sanitizers and
# position-independence, so each kind has its own provider, compiled exactly as its users are:
#   lib_core, lib_widgets    the libraries (position-independent code), without and with Qt Widgets
#   test_plain, test_core, test_widgets
#                            the test programs (their own -O0, no undefined-behaviour checks), without
#                            Qt (-fPIE), with Qt's core (which asks for -fPIC) and with its widgets
# GCC refuses a header that does not fit (-Winvalid-pch) and with warnings as errors the build
# fails, so a target whose flags drift from its kind's is found at once.
#
# The headers hold nothing a project macro changes: QtTest is left out, because its header looks at
# which Qt modules a target links (QT_NETWORK_LIB...).

set(TARVEX_PCH_STD <algorithm> <array> <atomic> <chrono> <cstdint> <cstring> <filesystem> <functional>
                   <map> <memory> <mutex> <optional> <set> <string> <string_view> <utility> <vector>)
set(TARVEX_PCH_QT <QtCore/QObject> <QtCore/QString> <QtCore/QTimer> <QtGui/QImage> <QtGui/QPainter>
                  <QtWidgets/QCheckBox> <QtWidgets/QComboBox> <QtWidgets/QDialog> <QtWidgets/QLabel>
                  <QtWidgets/QLineEdit> <QtWidgets/QPushButton> <QtWidgets/QWidget>)
set(TARVEX_PCH_TEST <gtest/gtest.h> <gmock/gmock.h>)

set(_tarvex_pch_source "${CMAKE_BINARY_DIR}/generated/tarvex_pch.cpp")
file(WRITE "${_tarvex_pch_source}" "// The shared precompiled headers are built with this file.\n")

function(_tarvex_pch_provider kind)
  set(target tarvex_pch_${kind})
  add_library(${target} OBJECT "${_tarvex_pch_source}")
  target_link_libraries(${target} PRIVATE tarvex_options)
  set(headers ${TARVEX_PCH_STD})
  # GCC takes a header only where the macros it saw are defined alike, and the macros that only
  # name a linked module (QT_CORE_LIB, QT_WIDGETS_LIB...) differ from target to target: the header
  # takes what Qt's targets give but those (no header looks at them). Qt's -fPIC stands over an
  # executable's -fPIE, so a test with Qt and one without need headers of their own.
  if(kind MATCHES "widgets")
    foreach(module Qt6::Core Qt6::Platform Qt6::Gui Qt6::Widgets)
      get_target_property(dirs ${module} INTERFACE_INCLUDE_DIRECTORIES)
      target_include_directories(${target} SYSTEM PRIVATE ${dirs})
    endforeach()
    target_compile_definitions(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG>)
    list(APPEND headers ${TARVEX_PCH_QT})
  endif()
  if(kind MATCHES "widgets|core")
    target_compile_options(${target} PRIVATE -fPIC)
  endif()
  if(kind MATCHES "^test")
    target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock)
    list(APPEND headers ${TARVEX_PCH_TEST})
    # As tarvex_add_tests compiles the tests' own sources, and as an executable's (-fPIE, unless
    # Qt's -fPIC stands over it).
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    if(kind STREQUAL "test_plain")
      target_compile_options(${target} PRIVATE -fPIE)
    endif()
    if(CMAKE_BUILD_TYPE STREQUAL "Debug")
      target_compile_options(${target} PRIVATE -O0)
    endif()
    if(TARVEX_SANITIZE)
      target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
    endif()
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# The targets named in `targets` and every target they link, directly or through others.
function(_tarvex_link_closure out)
  set(seen)
  set(stack ${ARGN})
  while(stack)
    list(POP_FRONT stack item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      list(APPEND stack ${aliased})
    endif()
    get_target_property(imported ${item} IMPORTED)
    if(NOT imported)
      get_target_property(links ${item} LINK_LIBRARIES)
      if(links)
        list(APPEND stack ${links})
      endif()
    endif()
    get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND stack ${interface})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(_tarvex_directory_targets out dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _tarvex_directory_targets(more "${sub}")
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Called once, after every target is defined: gives each library and test program of the project
# the shared header of its kind. Programs other than the tests (one main file each), the
# providers and targets with a header of their own are left as they are.
function(tarvex_share_precompiled_headers)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
  set(kinds lib_core lib_widgets)
  if(TARVEX_TESTS)
    list(APPEND kinds test_plain test_core test_widgets)
  endif()
  foreach(kind IN LISTS kinds)
    _tarvex_pch_provider(${kind})
  endforeach()
  _tarvex_directory_targets(targets "${PROJECT_SOURCE_DIR}")
  foreach(target IN LISTS targets)
    if(target MATCHES "^tarvex_pch_")
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    get_target_property(test ${target} TARVEX_TEST_PROGRAM)
    if(test)
      set(kind test)
    elseif(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      set(kind lib)
    else()
      continue()
    endif()
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    if(own OR reused)
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT links OR NOT "tarvex_options" IN_LIST links)
      continue()
    endif()
    _tarvex_link_closure(closure ${links})
    if("Qt6::Widgets" IN_LIST closure)
      set(kind ${kind}_widgets)
    elseif("Qt6::Core" IN_LIST closure OR kind STREQUAL "lib")
      set(kind ${kind}_core)
    else()
      set(kind ${kind}_plain)
    endif()
    set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM tarvex_pch_${kind})
  endforeach()
endfunction()
