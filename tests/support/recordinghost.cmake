# The recording host for game tests that call the platform host.
if(TARGET marq_foundation)
  add_library(marq_recordinghost STATIC ${CMAKE_CURRENT_LIST_DIR}/RecordingHost.cpp
                                        ${CMAKE_CURRENT_LIST_DIR}/HostCallCases.cpp)
  target_include_directories(marq_recordinghost PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(marq_recordinghost PUBLIC marq_foundation)
  marq_warnings(marq_recordinghost)
endif()
