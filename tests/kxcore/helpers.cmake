# (Helper sources are .cc and .c files: every .cpp of this folder belongs to the test program.)
# Helper programs of the kxcore tests, written beside the test programs, where the tests find
# them through KX_TEST_HELPERS and copy them into their device root.
add_executable(kxcore_child ${CMAKE_CURRENT_LIST_DIR}/helpers/ChildProgram.cc)
set_target_properties(kxcore_child PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)

# Two register modules: one answers with the pattern of the receiver with the correction
# option (0x40 in the top three bits), the other without it.
foreach(variant rtk:0x5F plain:0x20)
  string(REPLACE ":" ";" parts ${variant})
  list(GET parts 0 name)
  list(GET parts 1 answer)
  add_library(kxcore_register_${name} SHARED ${CMAKE_CURRENT_LIST_DIR}/helpers/RegisterModule.c)
  target_compile_definitions(kxcore_register_${name} PRIVATE REGISTER_ANSWER=${answer})
  set_target_properties(kxcore_register_${name} PROPERTIES
    PREFIX "" OUTPUT_NAME "kxregister_${name}"
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
endforeach()
