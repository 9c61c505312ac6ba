# The desktop runner's present step against a memcpy of the frame, with SDL's software renderer
# drawing the same frame flipped as the older way of presenting it.
if(TARGET marq_desktop_window)
  add_executable(desktop_bench ${CMAKE_CURRENT_LIST_DIR}/desktop/PresentBench.cpp)
  target_link_libraries(desktop_bench PRIVATE marq_desktop_window benchmark::benchmark)
  marq_warnings(desktop_bench)
endif()
