# The archive tests build their payloads with the payload builder, as the demo does.
if(TARGET kxinstlogic_tests)
  add_dependencies(kxinstlogic_tests payload_builder)
  target_compile_definitions(kxinstlogic_tests PRIVATE KX_PAYLOAD_BUILDER="$<TARGET_FILE:payload_builder>")
endif()
