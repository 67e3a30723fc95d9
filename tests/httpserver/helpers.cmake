# The loopback HTTP server of the download tests, for the programs that start it.
foreach(program platform_net_tests kxinstlogic_tests kxinstaller_tests)
  if(TARGET ${program})
    target_compile_definitions(${program} PRIVATE KX_HTTP_TEST_SERVER="${CMAKE_CURRENT_LIST_DIR}/http_test_server.py")
  endif()
endforeach()
