# UNFLAG.COM: the core and the DOS services compiled by the host g++ as
# 16-bit real-mode code (386 instructions, every address an offset in one
# segment), linked flat at 100h and stripped to a bare image.  There is no
# library behind it: the link must leave nothing undefined.
# dos/CRITTEST.COM runs the critical-error entry on frames built by hand.
set(dos_dir ${CMAKE_BINARY_DIR}/dos)
set(dos_src ${CMAKE_SOURCE_DIR}/platform/dos)
file(GLOB dos_headers ${CMAKE_SOURCE_DIR}/platform/*.h ${CMAKE_SOURCE_DIR}/sweep/*.h
  ${dos_src}/*.h)

set(dos_cxx g++ -std=c++17 -m16 -march=i386 -Os -fno-pic -fno-pie
  ${UNFLAG_FREESTANDING_FLAGS} -fno-asynchronous-unwind-tables
  -fno-stack-protector -fno-jump-tables -ffunction-sections -fdata-sections
  -nostdlib -DUNFLAG_INT_BITS=16 -I${CMAKE_SOURCE_DIR})
set(dos_ld ld -m elf_i386 -nostdlib --gc-sections -z noexecstack
  --no-warn-rwx-segments -T ${dos_src}/com.ld)

# dos_object(<source> <variable>): compiles or assembles one source into
# dos/, appending the object to <variable>.
function(dos_object src var)
  get_filename_component(name ${src} NAME_WE)
  get_filename_component(ext ${src} EXT)
  set(obj ${dos_dir}/${name}.o)
  if(ext STREQUAL ".S")
    set(cc gcc -m32)
    set(deps ${src})
  else()
    set(cc ${dos_cxx})
    set(deps ${src} ${dos_headers})
  endif()
  add_custom_command(OUTPUT ${obj}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dos_dir}
    COMMAND ${cc} -c ${src} -o ${obj}
    DEPENDS ${deps}
    COMMENT "DOS: ${name}${ext}"
    VERBATIM)
  set(${var} ${${var}} ${obj} PARENT_SCOPE)
endfunction()

# dos_com(<output> <object>...): links the objects, the first one holding
# the entry, into a .COM image.
function(dos_com out)
  get_filename_component(name ${out} NAME_WE)
  set(elf ${dos_dir}/${name}.elf)
  add_custom_command(OUTPUT ${out}
    COMMAND ${dos_ld} -o ${elf} ${ARGN}
    COMMAND sh -c "u=$(nm -u \"$0\"); [ -z \"$u\" ] || { echo \"$0: undefined:\" $u >&2; exit 1; }"
      ${elf}
    COMMAND objcopy -O binary ${elf} ${out}
    DEPENDS ${ARGN} ${dos_src}/com.ld
    COMMENT "DOS: linking ${name}.COM"
    VERBATIM)
endfunction()

set(unflag_objects)
foreach(src ${dos_src}/start.S ${UNFLAG_CORE_SOURCES} ${dos_src}/sys_dos.cpp
    ${dos_src}/start_dos.cpp ${dos_src}/critical.S
    ${CMAKE_SOURCE_DIR}/targets/dos/program_name.cpp)
  dos_object(${src} unflag_objects)
endforeach()
dos_com(${CMAKE_BINARY_DIR}/UNFLAG.COM ${unflag_objects})

set(crit_objects)
dos_object(${CMAKE_SOURCE_DIR}/targets/dos/crit_test.S crit_objects)
dos_com(${dos_dir}/CRITTEST.COM ${crit_objects} ${dos_dir}/sys_dos.o ${dos_dir}/critical.o)

add_custom_target(unflag_dos ALL DEPENDS ${CMAKE_BINARY_DIR}/UNFLAG.COM ${dos_dir}/CRITTEST.COM)

if(BUILD_TESTING)
  add_test(NAME dos_critical_entry
    COMMAND sh ${CMAKE_SOURCE_DIR}/targets/dos/crit_test.sh ${CMAKE_BINARY_DIR})
endif()

# dos/LOWMEM.COM runs UNFLAG.COM as a child in a memory block of a chosen
# size, to test the start-up's refusal of less than 64 KB.
set(lowmem_objects)
dos_object(${CMAKE_SOURCE_DIR}/targets/dos/lowmem_test.S lowmem_objects)
dos_com(${dos_dir}/LOWMEM.COM ${lowmem_objects})
add_custom_target(unflag_dos_lowmem ALL DEPENDS ${dos_dir}/LOWMEM.COM)

# dos/ATTRTEST.COM runs UNFLAG.COM as a child and counts the calls that
# would set a file's attributes.
set(attr_objects)
dos_object(${CMAKE_SOURCE_DIR}/targets/dos/attr_test.S attr_objects)
dos_com(${dos_dir}/ATTRTEST.COM ${attr_objects})
add_custom_target(unflag_dos_attrtest ALL DEPENDS ${dos_dir}/ATTRTEST.COM)

if(BUILD_TESTING)
  add_test(NAME dos_startup_low_memory
    COMMAND sh ${CMAKE_SOURCE_DIR}/targets/dos/lowmem_test.sh ${CMAKE_BINARY_DIR})
endif()
