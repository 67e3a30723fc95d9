# The toolkit's test program runs the toolkit's gallery and compares its pictures with the golden
# ones kept in golden/.
target_link_libraries(vkuiutils_tests PRIVATE kx_golden_picture)
# The gallery's page shows the photograph the build makes with the background pictures.
add_dependencies(vkuiutils_tests toolkit_gallery toolkit_images)
target_compile_definitions(vkuiutils_tests PRIVATE KX_TOOLKIT_GALLERY="$<TARGET_FILE:toolkit_gallery>"
  KX_GALLERY_GOLDEN="${CMAKE_CURRENT_LIST_DIR}/golden")
# The open-file dialog's renames, new folders and deletes are compared with device snapshots.
target_link_libraries(vkuiutils_tests PRIVATE kx_device_snapshot)
# Contrast is measured as the gallery's layout check measures it.
target_link_libraries(vkuiutils_tests PRIVATE kx_layout_check)
