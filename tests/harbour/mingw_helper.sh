#!/bin/bash
# The Linux half of the MinGW stand-ins (mingw_standin.cc): runs Debian's
# x86_64-w64-mingw32-<tool> as the request directory $1 asks, in its working
# directory, with the output in "output", then writes the exit code to
# "status" (renamed into place, so the waiting side never reads half of it).
request=$1
export PATH=/usr/bin:/bin
# Wine hands the Windows environment on to this script, and with it a
# dependency-output variable that names a Windows path, which the Linux
# compiler would take as a file name with backslashes in it. The stand-in
# ignores that request, as a tool may: the build then uses its scanner.
unset DEPENDENCIES_OUTPUT SUNPRO_DEPENDENCIES
mapfile -d '' words <"$request/args"
(cd "${words[0]}" && exec "x86_64-w64-mingw32-${words[1]}" "${words[@]:2}") >"$request/output" 2>&1
echo $? >"$request/status.tmp"
mv "$request/status.tmp" "$request/status"
