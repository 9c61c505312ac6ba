# Waiting for room pack downloads in the player tests.
if(TARGET marq_foundation)
  add_library(marq_roomdownloads STATIC ${CMAKE_CURRENT_LIST_DIR}/RoomDownloads.cpp)
  target_include_directories(marq_roomdownloads PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(marq_roomdownloads PUBLIC marq_foundation eng_testsupport)
  marq_warnings(marq_roomdownloads)
endif()
