# Writes the manual page veltra(1) from the program's own help texts, so the two
# never disagree: `veltra --help`, then `veltra BEFEHL --help` for every command
# that help lists.
#   cmake -DVELTRA=path/to/veltra -DOUT=veltra.1 -DVERSION=x.y.z -DSUMMARY=text -P ManPage.cmake
# writes OUT and OUT.gz.
foreach(v VELTRA OUT VERSION SUMMARY)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "ManPage.cmake: -D${v}=… fehlt")
  endif()
endforeach()

function(help_text out)
  execute_process(COMMAND ${VELTRA} ${ARGN} --help
    OUTPUT_VARIABLE text ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR text STREQUAL "")
    message(FATAL_ERROR "veltra ${ARGN} --help endete mit ${rc}: ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# roff: a backslash is written \e, a hyphen-minus \- (options stay copyable),
# and a line beginning with a dot or an apostrophe is not a request.
function(roff out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A help text shown as it is laid out on the terminal.
function(verbatim out text)
  roff(text "${text}")
  set(${out} ".nf\n${text}\n.fi\n" PARENT_SCOPE)
endfunction()

help_text(main)
# The command list: the indented lines after "Befehle:".
string(FIND "${main}" "Befehle:\n" at)
if(at LESS 0)
  message(FATAL_ERROR "veltra --help nennt keine Befehle")
endif()
string(SUBSTRING "${main}" ${at} -1 list)
string(REGEX MATCHALL "\n  [a-z0-9]+ " lines "${list}")
set(commands)
foreach(line IN LISTS lines)
  string(STRIP "${line}" name)
  list(APPEND commands ${name})
endforeach()

roff(summary "${SUMMARY}")
verbatim(body "${main}")
set(page ".\\\" Geschrieben beim Bauen aus den Hilfetexten von veltra; nicht von Hand ändern.\n")
string(APPEND page ".TH VELTRA 1 \"\" \"Veltra ${VERSION}\" \"Veltra\"\n")
string(APPEND page ".SH BEZEICHNUNG\nveltra \\- ${summary}\n")
string(APPEND page ".SH BESCHREIBUNG\n${body}")
string(APPEND page ".SH BEFEHLE\n")
foreach(c IN LISTS commands)
  help_text(text ${c})
  verbatim(text "${text}")
  string(APPEND page ".SS veltra ${c}\n${text}")
endforeach()

file(WRITE ${OUT} "${page}")
execute_process(COMMAND gzip -9nkf ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip ${OUT} endete mit ${rc}")
endif()
