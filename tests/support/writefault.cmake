# The write-fault seam: files of a given name that take only so many bytes (interposes fopen, fwrite
# and fclose in the test program that links it).
add_library(marq_writefault STATIC ${CMAKE_CURRENT_LIST_DIR}/WriteFault.cpp)
target_include_directories(marq_writefault PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(marq_writefault PUBLIC ${CMAKE_DL_LIBS})
marq_warnings(marq_writefault)
