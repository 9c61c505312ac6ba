# Generated pictures and fonts for the graphics tests.
if(TARGET eng_render)
  add_library(eng_testrender STATIC ${CMAKE_CURRENT_LIST_DIR}/RenderAssets.cpp)
  target_include_directories(eng_testrender PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(eng_testrender PUBLIC eng_render eng_testsupport)
  marq_warnings(eng_testrender)
endif()
