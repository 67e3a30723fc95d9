# Helpers every test program may share: the device snapshot (tests/common/DeviceSnapshot.h),
# a library of its own since it reads the device through the platform and digests with OpenSSL.
# A test program that compares devices joins the list below.
add_library(kx_device_snapshot STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DeviceSnapshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceSnapshotDiff.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceSnapshotText.cpp)
target_include_directories(kx_device_snapshot PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
find_package(OpenSSL REQUIRED)
target_link_libraries(kx_device_snapshot PUBLIC platform_os GTest::gtest PRIVATE OpenSSL::Crypto)

foreach(test_program platform_os_tests kxinstlogic_tests kxinstaller_tests)
  if(TARGET ${test_program})
    target_link_libraries(${test_program} PRIVATE kx_device_snapshot)
  endif()
endforeach()

# Golden pictures of windows (tests/common/GoldenPicture.h), for the test programs that draw; each
# links it where its test program is made.
add_library(kx_golden_picture STATIC ${CMAKE_CURRENT_LIST_DIR}/GoldenPicture.cpp)
target_include_directories(kx_golden_picture PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(kx_golden_picture PUBLIC platform_ui GTest::gtest)
