# Fails unless the Java native library exports only JNI names of the classes
# Env and Task of com.zolma.zolma, plus exactly the eleven short aliases.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND nm -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
set(aliases Java_zolma_Env_initZolmaAPI Java_zolma_Env_createEnv Java_zolma_Env_deleteEnv
    Java_zolma_Env_checkversion Java_zolma_Env_attachStream Java_zolma_Env_detachStream
    Java_zolma_Task_p_1createTask Java_zolma_Task_p_1cloneTask Java_zolma_Task_p_1deleteTask
    Java_zolma_Task_p_1writedatastream Java_zolma_Task_p_1putvarnamelist)
string(REPLACE "\n" ";" lines "${symbols}")
set(found_aliases "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] (.+)$")
    set(name ${CMAKE_MATCH_1})
    if(name MATCHES "^(_init|_fini)$" OR name MATCHES "^Java_com_zolma_zolma_(Env|Task)_")
      continue()
    endif()
    if(NOT name IN_LIST aliases)
      message(FATAL_ERROR "unexpected export ${name}")
    endif()
    list(APPEND found_aliases ${name})
  endif()
endforeach()
list(LENGTH found_aliases n)
if(NOT n EQUAL 11)
  message(FATAL_ERROR "expected the 11 short aliases, found ${found_aliases}")
endif()
