# The end-to-end runs start the real setup program with the payload of a small product made by the
# payload builder. The installers are made when the program is built (a stripped setup packs in a
# moment), so that each test only copies them onto its device.
if(TARGET kxinstaller_tests)
  set(product ${CMAKE_CURRENT_LIST_DIR}/../data/kxinstaller/fieldnotes)
  set(made ${PROJECT_BINARY_DIR}/tests/kxinstaller_installers)
  file(GLOB_RECURSE product_files CONFIGURE_DEPENDS ${product}/*)
  set(preset "")
  if(NOT KX_INSTALLER_LZMA_PRESET STREQUAL "")
    set(preset --lzma-preset ${KX_INSTALLER_LZMA_PRESET})
  endif()
  add_custom_command(OUTPUT ${made}/setup ${made}/fieldnotes ${made}/noproject.kxres
    COMMAND ${CMAKE_COMMAND} -E make_directory ${made}
    COMMAND strip -o ${made}/setup $<TARGET_FILE:setup>
    COMMAND payload_builder ${preset} --program ${made}/setup ${product}/payload.txt ${made}/fieldnotes > /dev/null
    COMMAND payload_builder ${preset} ${product}/noproject.txt ${made}/noproject.kxres > /dev/null
    DEPENDS setup payload_builder ${product_files}
    COMMENT "Making the installers of the setup program's tests")
  add_custom_target(kxinstaller_test_installers DEPENDS ${made}/setup ${made}/fieldnotes ${made}/noproject.kxres)
  add_dependencies(kxinstaller_tests kxinstaller_test_installers payload_builder)
  # Tests that need a payload of their own make it from the product's files when they run.
  target_compile_definitions(kxinstaller_tests PRIVATE KX_TEST_INSTALLERS="${made}" KX_FIELDNOTES_SOURCE="${product}"
                                                       KX_PAYLOAD_BUILDER="$<TARGET_FILE:payload_builder>")
endif()

# The bundled sample product's installer and what its live-update location serves, for the runs of
# the sample end to end.
if(TARGET kxinstaller_tests AND TARGET sample_survey_pad)
  add_dependencies(kxinstaller_tests sample_survey_pad)
  target_compile_definitions(kxinstaller_tests PRIVATE KX_SAMPLE_OUTPUT="${KX_SAMPLE_OUTPUT}"
                                                       KX_SAMPLE_SOURCE="${PROJECT_SOURCE_DIR}/samples/survey-pad")
endif()

# The wizard's pages in their main states are compared with the golden pictures kept in
# pages/golden/.
if(TARGET kxinstaller_tests)
  target_link_libraries(kxinstaller_tests PRIVATE kx_golden_picture)
  # Contrast is measured as the gallery's layout check measures it.
  target_link_libraries(kxinstaller_tests PRIVATE kx_layout_check)
  target_compile_definitions(kxinstaller_tests PRIVATE KX_PAGE_GOLDEN="${CMAKE_CURRENT_LIST_DIR}/pages/golden")
endif()

# The live wizard's run: the driver that taps the live view and the program that says where the
# pages' controls lie.
if(TARGET kxinstaller_tests AND TARGET live_wizard_positions)
  add_dependencies(kxinstaller_tests live_wizard_positions)
  target_compile_definitions(kxinstaller_tests PRIVATE KX_LIVE_WIZARD_SCRIPT="${PROJECT_SOURCE_DIR}/scripts/live-wizard.sh"
                                                       KX_LIVE_WIZARD_POSITIONS="$<TARGET_FILE:live_wizard_positions>")
endif()

# The sample's runs by taps go through the tapped runs' driver, which the wizard's gallery shares.
if(TARGET kxinstaller_tests AND TARGET kx_tapped_runs)
  target_link_libraries(kxinstaller_tests PRIVATE kx_tapped_runs)
endif()

# The wizard's gallery is run by its test, which compares its pictures with the golden ones kept in
# gallery-golden/.
if(TARGET kxinstaller_tests AND TARGET wizard_gallery)
  target_link_libraries(kxinstaller_tests PRIVATE kx_golden_picture)
  add_dependencies(kxinstaller_tests wizard_gallery)
  target_compile_definitions(kxinstaller_tests PRIVATE KX_WIZARD_GALLERY="$<TARGET_FILE:wizard_gallery>"
    KX_WIZARD_GALLERY_GOLDEN="${CMAKE_CURRENT_LIST_DIR}/gallery-golden")
endif()
