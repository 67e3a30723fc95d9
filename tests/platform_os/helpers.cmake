# Helpers of the platform_os tests: a shared library that the tests load as a device module.
# It is written beside the test program, where the tests find it through KX_TEST_HELPERS.
add_library(platform_os_test_module SHARED ${CMAKE_CURRENT_LIST_DIR}/helpers/TestModule.c)
set_target_properties(platform_os_test_module PROPERTIES
  PREFIX ""
  OUTPUT_NAME "kxtestmodule"
  LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)

# The helper program behind the device's own tools, which CreateProcessW starts: built with the
# test programs, like the helpers above.
add_custom_target(platform_os_device_tool)
add_dependencies(platform_os_device_tool kxdevicetool)
