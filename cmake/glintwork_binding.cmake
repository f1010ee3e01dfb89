# SPDX-License-Identifier: MIT
# glintwork_add_binding: an OpenGL binding generated for what one program targets.
#
#   glintwork_add_binding(<target> API gl:core=3.3 [gles2=3.0 egl ...]
#                         [EXTENSIONS name... | EXTENSIONS ALL])
#
# Generates the binding's files at build time into <build dir>/<target>-binding/glbind (the
# generator, glbind-gen, runs only when the selection, the generator or a registry changes) and
# makes <target>, a static library of the hand-written loader over them: position-independent,
# compiled with hidden visibility as the project's own archive is. Its users include
# "glbind/glbind.h" (and glbind_table.h, glbind_context.h, glbind_egl.h, glbind_glx.h) as with
# the installed binding; names outside the selection are not declared, and C users compile with
# -Werror=implicit-function-declaration so that calling one stops the build. C is enabled for the
# loader's sources, so a project of LANGUAGES CXX can use it.
#
# One binding per program: a generated binding and glintwork::glbind (or glintwork::readtex,
# which links it) in one program would be two tables of different layouts behind the same names,
# so a target that links both is refused at the end of the configuration.
#
# Needs, set by whoever includes this file: GLINTWORK_BINDING_COMMAND (how to run the generator),
# GLINTWORK_BINDING_GENERATOR (its file), GLINTWORK_BINDING_SOURCES (the folder holding glbind/ with the loader's hand-written files) and
# GLINTWORK_BINDING_REGISTRIES (the registry files the generator reads, for the dependencies).

# The loader's hand-written sources and headers, one list for the in-tree library, the
# function and the install.
set(GLINTWORK_BINDING_LOADER_SOURCES glbind.c glbind_index.c glbind_context.c glbind_debug.c
    glbind_platform_posix.c)
set(GLINTWORK_BINDING_SYSTEM_SOURCES glbind_system.c)
set(GLINTWORK_BINDING_LOADER_HEADERS glbind.h glbind_internal.h glbind_context.h
    glbind_system_internal.h glbind_platform.h)
# The files the generator writes, in every selection.
set(GLINTWORK_BINDING_GENERATED glbind_registry.h glbind_table.h glbind_context_names.h
    glbind_generated.c glbind_debug.h glbind_debug_generated.c)
# The window-system APIs whose loads the function compiles when chosen (wgl's are Windows-only).
set(GLINTWORK_BINDING_SYSTEM_APIS egl glx)

find_package(Threads REQUIRED)

macro(glintwork_add_binding)
  # enable_language works in a directory's scope only, never in a function.
  if(NOT CMAKE_C_COMPILER_LOADED)
    enable_language(C)
  endif()
  _glintwork_add_binding(${ARGV})
endmacro()

function(_glintwork_add_binding target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "API;EXTENSIONS")
  if(NOT arg_API)
    message(FATAL_ERROR "glintwork_add_binding(${target}): API is required, e.g. API gl:core=3.3")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "glintwork_add_binding(${target}): unknown arguments "
                        "${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(root ${CMAKE_CURRENT_BINARY_DIR}/${target}-binding)
  set(out ${root}/glbind)
  set(args)
  foreach(api ${arg_API})
    list(APPEND args --api ${api})
  endforeach()
  if(arg_EXTENSIONS STREQUAL "ALL")
    list(APPEND args --extensions all)
  elseif(arg_EXTENSIONS)
    string(REPLACE ";" "\n" names "${arg_EXTENSIONS}")
    file(CONFIGURE OUTPUT ${root}/extensions.txt CONTENT "${names}\n")
    list(APPEND args --extensions @${root}/extensions.txt)
  endif()
  # Rewritten only when the selection changes, so that a new one regenerates with any
  # generator of build files.
  string(REPLACE ";" " " selection "${arg_API} ${arg_EXTENSIONS}")
  file(CONFIGURE OUTPUT ${root}/selection.txt CONTENT "${selection}\n")

  set(outputs)
  set(sources)
  foreach(name ${GLINTWORK_BINDING_GENERATED})
    list(APPEND outputs ${out}/${name})
  endforeach()
  foreach(name ${GLINTWORK_BINDING_LOADER_SOURCES})
    list(APPEND sources ${GLINTWORK_BINDING_SOURCES}/glbind/${name})
  endforeach()
  list(APPEND sources ${out}/glbind_generated.c ${out}/glbind_debug_generated.c)
  set(system_chosen OFF)
  foreach(api ${GLINTWORK_BINDING_SYSTEM_APIS})
    list(APPEND outputs ${out}/glbind_${api}.h ${out}/glbind_${api}_generated.c)
    if(api IN_LIST arg_API)
      list(APPEND sources ${GLINTWORK_BINDING_SOURCES}/glbind/glbind_${api}.c
           ${out}/glbind_${api}_generated.c)
      set(system_chosen ON)
    endif()
  endforeach()
  if(system_chosen)
    foreach(name ${GLINTWORK_BINDING_SYSTEM_SOURCES})
      list(APPEND sources ${GLINTWORK_BINDING_SOURCES}/glbind/${name})
    endforeach()
  endif()

  add_custom_command(OUTPUT ${outputs}
    COMMAND ${GLINTWORK_BINDING_COMMAND} ${args} --out ${out}
    DEPENDS ${root}/selection.txt ${GLINTWORK_BINDING_REGISTRIES}
            ${GLINTWORK_BINDING_GENERATOR}
    COMMENT "Generating the OpenGL binding ${target}: ${selection}"
    VERBATIM)
  add_library(${target} STATIC ${sources})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON
    C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    GLINTWORK_BINDING "${selection}")
  target_compile_features(${target} PRIVATE c_std_11)
  # In this project's own tree, the flags every target of it gets.
  if(COMMAND glintwork_target_flags)
    glintwork_target_flags(${target})
  endif()
  # The generated folder first: the loader's own folder may hold another binding's files.
  target_include_directories(${target} BEFORE PUBLIC $<BUILD_INTERFACE:${root}>
                             $<BUILD_INTERFACE:${GLINTWORK_BINDING_SOURCES}>)
  find_path(GLINTWORK_KHRPLATFORM_INCLUDE_DIR KHR/khrplatform.h)
  if(NOT GLINTWORK_KHRPLATFORM_INCLUDE_DIR)
    message(FATAL_ERROR "glintwork_add_binding needs <KHR/khrplatform.h> (Debian: libgl-dev)")
  endif()
  target_include_directories(${target} PUBLIC ${GLINTWORK_KHRPLATFORM_INCLUDE_DIR})
  target_compile_options(${target} INTERFACE
    $<$<COMPILE_LANGUAGE:C>:-Werror=implicit-function-declaration>)
  target_link_libraries(${target} PUBLIC ${CMAKE_DL_LIBS} Threads::Threads)

  set_property(GLOBAL APPEND PROPERTY GLINTWORK_BINDINGS ${target})
  get_property(deferred GLOBAL PROPERTY GLINTWORK_BINDING_CHECK_DEFERRED)
  if(NOT deferred)
    set_property(GLOBAL PROPERTY GLINTWORK_BINDING_CHECK_DEFERRED ON)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _glintwork_check_one_binding)
  endif()
endfunction()

# Every target of a folder and the folders below it.
function(_glintwork_binding_targets dir result)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _glintwork_binding_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${result} ${targets} PARENT_SCOPE)
endfunction()

# What a target links, directly and through its dependencies' interfaces, as target names.
function(_glintwork_binding_closure target result)
  set(seen)
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo item)
    if(item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      list(APPEND todo ${aliased})
    endif()
    get_target_property(type ${item} TYPE)
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${item} LINK_LIBRARIES)
    endif()
    get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
    foreach(link ${links} ${interface})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(NOT link MATCHES "^::@" AND NOT link MATCHES "-NOTFOUND$")
        list(APPEND todo ${link})
      endif()
    endforeach()
  endwhile()
  set(${result} ${seen} PARENT_SCOPE)
endfunction()

function(_glintwork_check_one_binding)
  get_property(bindings GLOBAL PROPERTY GLINTWORK_BINDINGS)
  _glintwork_binding_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target ${targets})
    _glintwork_binding_closure(${target} closure)
    set(generated)
    set(installed)
    foreach(item ${closure})
      if(item IN_LIST bindings)
        list(APPEND generated ${item})
      elseif(item MATCHES "^glintwork(::|_)(glbind|readtex)")
        list(APPEND installed ${item})
      endif()
    endforeach()
    list(LENGTH generated count)
    if(generated AND installed OR count GREATER 1)
      list(REMOVE_DUPLICATES installed)
      string(REPLACE ";" ", " what "${generated};${installed}")
      message(FATAL_ERROR "${target} links ${what}: one binding per program. A generated "
        "binding and glintwork::glbind (which glintwork::readtex links) would be two tables of "
        "different layouts behind the same names (GlBindEntryPoints, GlBindLoad, ...). Link one "
        "generated binding and neither glintwork::glbind nor glintwork::readtex.")
    endif()
  endforeach()
endfunction()
