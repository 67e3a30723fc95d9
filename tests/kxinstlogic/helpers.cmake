# The archive tests build their payloads with the payload builder, as the demo does.
if(TARGET kxinstlogic_tests)
  add_dependencies(kxinstlogic_tests payload_builder)
  target_compile_definitions(kxinstlogic_tests PRIVATE KX_PAYLOAD_BUILDER="$<TARGET_FILE:payload_builder>")
endif()

# The maintenance tests start this program as an installed product's "setup.exe"; it is written
# beside the test programs, where they find it through KX_TEST_HELPERS.
add_executable(kxinstlogic_installed_setup ${CMAKE_CURRENT_LIST_DIR}/helpers/InstalledSetup.cc)
set_target_properties(kxinstlogic_installed_setup PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)

# The sample product's tests open the payload that its own script made.
if(TARGET kxinstlogic_tests)
  add_dependencies(kxinstlogic_tests sample_survey_pad)
  target_compile_definitions(kxinstlogic_tests PRIVATE KX_SAMPLE_SOURCE="${PROJECT_SOURCE_DIR}/samples/survey-pad"
                                                       KX_SAMPLE_OUTPUT="${KX_SAMPLE_OUTPUT}")
endif()
