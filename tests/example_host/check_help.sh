#!/bin/sh
# check_help.sh HOST [EMULATOR...]: --help and -h print the host's usage on standard output, with
# nothing on standard error, and exit 0.
host="$1"
shift
for flag in --help -h; do
  out="$("$@" "$host" "$flag" 2>"${TMPDIR:-/tmp}/check_help.$$")" || { echo "$flag: exit status $?"; exit 1; }
  if [ -s "${TMPDIR:-/tmp}/check_help.$$" ]; then
    echo "$flag: wrote to standard error:"; cat "${TMPDIR:-/tmp}/check_help.$$"; rm -f "${TMPDIR:-/tmp}/check_help.$$"; exit 1
  fi
  rm -f "${TMPDIR:-/tmp}/check_help.$$"
  case "$out" in
    "usage: "*"--help, -h"*) ;;
    *) echo "$flag: no usage on standard output: $out"; exit 1 ;;
  esac
done
echo "usage shown on standard output for --help and -h"
