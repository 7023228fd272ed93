# The one way the freestanding programs are built (UNFLAG.COM, UNFLAG2.EXE,
# UNFLAGN.EXE): every source compiled into its own object by the system's
# compiler and flags, with the headers it includes taken from the compiler
# (-MD), so that a change rebuilds only the objects it touches; then the
# system's own link step.

# freestanding_objects(<variable> <directory>
#                      COMPILE <command>... [ASSEMBLE <command>...]
#                      SOURCES <source>...)
# Compiles each source into <directory>/<path>.o, <path> being the source's
# path in the project (platform/os2/start.cpp and platform/start.cpp are two
# objects, and so are start.S and start.cpp), the .S files by ASSEMBLE when
# it is given, and sets <variable> to the objects in source order.
function(freestanding_objects var dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "COMPILE;ASSEMBLE;SOURCES")
  file(MAKE_DIRECTORY ${dir})
  get_filename_component(system ${dir} NAME)
  set(objects)
  foreach(src ${arg_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    get_filename_component(ext ${src} EXT)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    set(obj ${dir}/${rel}.o)
    get_filename_component(obj_dir ${obj} DIRECTORY)
    file(MAKE_DIRECTORY ${obj_dir})
    set(cc ${arg_COMPILE})
    if(ext STREQUAL ".S" AND arg_ASSEMBLE)
      set(cc ${arg_ASSEMBLE})
    endif()
    add_custom_command(OUTPUT ${obj}
      COMMAND ${cc} -MD -MF ${obj}.d -c ${src} -o ${obj}
      DEPENDS ${src}
      DEPFILE ${obj}.d
      COMMENT "${system}: ${name}${ext}"
      VERBATIM)
    list(APPEND objects ${obj})
  endforeach()
  set(${var} ${objects} PARENT_SCOPE)
endfunction()

# freestanding_link(<output> OBJECTS <object>... [DEPENDS <file>...]
#                   LINK COMMAND <command>... [COMMAND <command>...])
# Makes <output> from the objects by the LINK commands, in which the word
# <OBJECTS> stands for the objects.  DEPENDS names the other files that the
# link reads (its script, its checks).  The caller's build makes it.
function(freestanding_link output)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "OBJECTS;DEPENDS;LINK")
  set(commands)
  foreach(word ${arg_LINK})
    if(word STREQUAL "<OBJECTS>")
      list(APPEND commands ${arg_OBJECTS})
    else()
      list(APPEND commands ${word})
    endif()
  endforeach()
  get_filename_component(name ${output} NAME)
  add_custom_command(OUTPUT ${output}
    ${commands}
    DEPENDS ${arg_OBJECTS} ${arg_DEPENDS}
    COMMENT "linking ${name}"
    VERBATIM)
endfunction()
