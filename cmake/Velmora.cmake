# Build conventions shared by every component.

# The program folder as the program expects to find itself.
set(VX_STAGE_DIR ${CMAKE_BINARY_DIR}/stage CACHE INTERNAL "staged program folder")
file(MAKE_DIRECTORY ${VX_STAGE_DIR})
# The folders the default setup's "ModulePath" and "ImExDriverPath" name inside it: set before any
# component, since the format libraries' tests, configured first, load staged modules and drivers.
set(VX_MODULE_DIR ${VX_STAGE_DIR}/MODULES CACHE INTERNAL "staged extension modules")
set(VX_DRIVER_DIR ${VX_STAGE_DIR}/DRIVERS CACHE INTERNAL "staged import and export drivers")

# Deliverables find each other beside themselves, as the program folder is moved whole.
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)

# vx_stage(target): put a deliverable (program, library, module) into the program folder.
function(vx_stage target)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${VX_STAGE_DIR}
    RUNTIME_OUTPUT_DIRECTORY ${VX_STAGE_DIR}
    BUILD_RPATH "$ORIGIN"
    INSTALL_RPATH "$ORIGIN")
endfunction()

# vx_stage_file(target file [dest-name]): copy a data file into the program folder when target
# builds, and again whenever the file changes (not only when the target itself is rebuilt).
function(vx_stage_file target file)
  if(ARGC GREATER 2)
    set(dest ${ARGV2})
  else()
    get_filename_component(dest ${file} NAME)
  endif()
  get_filename_component(dest_dir ${VX_STAGE_DIR}/${dest} DIRECTORY)
  add_custom_command(OUTPUT ${VX_STAGE_DIR}/${dest}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dest_dir}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${VX_STAGE_DIR}/${dest}
    DEPENDS ${file} VERBATIM)
  string(MAKE_C_IDENTIFIER "stage_${target}_${dest}" staged)
  add_custom_target(${staged} DEPENDS ${VX_STAGE_DIR}/${dest})
  add_dependencies(${target} ${staged})
endfunction()

# vx_add_resources(target file.rc [INCLUDES dir...]): compile a resource script with our own
# resource compiler and link the result into target, where the layer finds it by instance handle.
function(vx_add_resources target rcfile)
  cmake_parse_arguments(ARG "" "" "INCLUDES" ${ARGN})
  get_filename_component(rcabs ${rcfile} ABSOLUTE)
  get_filename_component(rcdir ${rcabs} DIRECTORY)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  # The script's folder, the caller's folders, then the layer's headers (vxwin/rcdefs.h).
  set(incs -I ${rcdir})
  foreach(d IN LISTS ARG_INCLUDES)
    list(APPEND incs -I ${d})
  endforeach()
  list(APPEND incs -I ${PROJECT_SOURCE_DIR}/platform/include)
  add_custom_command(OUTPUT ${out}
    COMMAND vxrc ${incs} -o ${out} -d ${out}.d ${rcabs}
    DEPENDS vxrc ${rcabs}
    DEPFILE ${out}.d
    COMMENT "Compiling resources ${rcfile}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  # The generated table registers itself with the layer.
  target_link_libraries(${target} PRIVATE vxplatform)
endfunction()

# vx_add_module(name KIND ext SOURCES ... [RC file.rc] [LIBS ...]): an extension module, driver or
# plug-in: a shared object named <name>.<ext> in the program folder, exporting module_entry.
function(vx_add_module name)
  cmake_parse_arguments(ARG "" "KIND;RC" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  # Only module_entry (or filter_entry) leaves the module: its own functions never meet another's.
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".${ARG_KIND}"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  vx_stage(${name})
  if(ARG_RC)
    vx_add_resources(${name} ${ARG_RC})
  endif()
endfunction()

# vx_add_tests(component [LIBS ...] [DIR dir]): one test executable per <area>_test.cpp in the
# component's tests/ folder, named <component>_<area>, registered with CTest test by test.
function(vx_add_tests component)
  cmake_parse_arguments(ARG "" "DIR" "LIBS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${ARG_DIR}/*_test.cpp)
  foreach(src IN LISTS tests)
    get_filename_component(stem ${src} NAME_WE)
    string(REGEX REPLACE "_test$" "" area ${stem})
    set(exe ${component}_${area})
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE vxtest ${ARG_LIBS})
    target_compile_definitions(${exe} PRIVATE
      VX_TEST_DATA_DIR="${ARG_DIR}/data"
      VX_STAGE_DIR="${VX_STAGE_DIR}")
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    # Listing the tests of a sanitizer build on a busy machine takes longer than CMake's 5 seconds.
    gtest_discover_tests(${exe}
      TEST_PREFIX "${exe}."
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      PROPERTIES ENVIRONMENT "VELMORA_DISPLAY=headless")
  endforeach()
endfunction()
