# The test JVM: test executables that create a Java VM in their own process (tests/support/TestJvm.h).
#
# marq_jvm_found(<var>): TRUE when javac 17 and libjvm are there, else FALSE (the caller skips).
# marq_add_jvm_test(<name> JAR <jar name> JAVA <java sources> SOURCES <sources> LIBS <libraries>):
#   compiles the Java sources into <jar name>.jar (its path in <name>_JAR for the caller and in
#   MARQ_TEST_JAR for the test), links libjvm, and runs each case with the options the VM needs.
macro(marq_jvm_found var)
  find_package(Java 17 COMPONENTS Development)
  find_library(MARQ_JVM_LIBRARY jvm HINTS ${MARQ_JDK_HOME}/lib/server NO_DEFAULT_PATH)
  if(Java_FOUND AND MARQ_JVM_LIBRARY)
    include(UseJava)
    set(${var} TRUE)
  else()
    set(${var} FALSE)
  endif()
endmacro()

function(marq_add_jvm_test name)
  cmake_parse_arguments(J "" "JAR" "JAVA;SOURCES;LIBS" ${ARGN})
  set(CMAKE_JAVA_COMPILE_FLAGS --release 17)
  add_jar(${name}_jar SOURCES ${J_JAVA} OUTPUT_NAME ${J_JAR})
  get_target_property(jar ${name}_jar JAR_FILE)
  # The JVM handles SIGSEGV itself, which the address sanitizer must leave to it, and the memory the
  # VM keeps for the life of the process is not a leak of ours (jvm-lsan.supp names only the VM's
  # libraries).
  marq_add_test(${name} SOURCES ${J_SOURCES} LIBS ${J_LIBS} ${MARQ_JVM_LIBRARY}
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1"
               ENVIRONMENT_MODIFICATION "LSAN_OPTIONS=set:suppressions=${CMAKE_SOURCE_DIR}/tests/support/jvm-lsan.supp")
  target_compile_definitions(${name} PRIVATE MARQ_TEST_JAR="${jar}")
  add_dependencies(${name} ${name}_jar)
  set(${name}_JAR ${jar} PARENT_SCOPE)
endfunction()
