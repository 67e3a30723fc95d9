# The window layer's test program (its folders mirror platform/ui).
kx_test(platform_ui_tests platform_ui platform_ui NO_UNITY screen/XWindowProbe.cpp)
target_link_libraries(platform_ui_tests PRIVATE kx_golden_picture)
# The tests' own resources, compiled at build time like the program's.
kx_resources(platform_ui_tests kxUiTestResources ${CMAKE_CURRENT_SOURCE_DIR}/platform_ui/data/ui_test_resources.txt)
target_compile_definitions(platform_ui_tests PRIVATE KX_UI_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/platform_ui/data")
# The resource compiler itself is run by a test, on descriptions the test writes.
target_compile_definitions(platform_ui_tests PRIVATE KX_RESOURCE_COMPILER="$<TARGET_FILE:kx_resource_compiler>")
add_dependencies(platform_ui_tests kx_resource_compiler)
# The galleries' layout check is tried on small hosts of controls.
target_link_libraries(platform_ui_tests PRIVATE kx_layout_check)
