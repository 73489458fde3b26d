# Keeps one Wine server for a whole run of the program's tests, when the
# program runs under Wine (WINESERVER and WINELOADER, which Wine reads
# too, name the server and the loader): cmake -D ACTION=start|stop -P
# wine_server.cmake. Elsewhere it does nothing.
#
# Wine starts its server with the first program and ends it as soon as no
# program is left, and a program that starts as it ends cannot reach it
# ("recvmsg: Connection reset by peer"): that start fails at once, with
# no output and status 1. Between two tests no program may be running,
# the more often the busier the machine, so a run would end and restart
# the server many times, and lose a test now and then.
if("$ENV{WINESERVER}" STREQUAL "")
  return()
endif()
if(ACTION STREQUAL "start")
  # The first start's server ends once the prefix it made is set up (its
  # set-up goes on after the first program has ended): waited for, so
  # that the tests find a finished prefix. Then a server that stays a
  # minute after its last program, longer than any gap between two tests:
  # stopped at the end of the run, or gone by itself a minute after one
  # that was interrupted.
  execute_process(COMMAND $ENV{WINESERVER} --wait COMMAND_ERROR_IS_FATAL ANY)
  # It goes on in the background, and so do the programs that Wine's
  # start-up leaves running (its services), which a server's first
  # program starts: started here, with none of this step's output, which
  # CTest would wait for until they ended, and not by a test, whose
  # output they would keep open as long.
  execute_process(COMMAND $ENV{WINESERVER} --persistent=60
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null
    COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND setarch -R $ENV{WINELOADER} wineboot --init
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null
    COMMAND_ERROR_IS_FATAL ANY)
elseif(ACTION STREQUAL "stop")
  execute_process(COMMAND $ENV{WINESERVER} --kill)
else()
  message(FATAL_ERROR "ACTION is start or stop, not \"${ACTION}\"")
endif()
