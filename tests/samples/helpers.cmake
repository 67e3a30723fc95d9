# The sample's installer run end to end, as a user runs it, on a fresh emulated device.
if(TARGET setup AND TARGET sample_survey_pad)
  add_test(NAME sample_silent_install
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/silent_install_test.sh ${KX_SAMPLE_OUTPUT}/SurveyPad
                   ${PROJECT_SOURCE_DIR}/samples/survey-pad)
endif()
