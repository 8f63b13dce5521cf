#!/bin/sh
# check_trace_device.sh HOST TEST_PLUGIN [EMULATOR...]: the host's --trace-device counts only the
# event files of its own run. Three runs below one trace root: a first that collects the device's
# two events; a second that can write no file data at all (a file size limit of 0 stands in for a
# full disk), which must fail with its message although the first run's files are there, and
# leave no empty event file; a third that lists its own two files only. SIGXFSZ is ignored, so that
# a write beyond the limit fails as on a full disk.
host="$1"
plugin="$2"
shift 2
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
root="$work/root"
mkdir "$root" || exit 1
run() {
  VELMAR_WORK_PATH="$root" "$@" "$host" --plugin "$plugin" --op VixoTestScripted --trace-device 3 \
    >"$work/out" 2>"$work/err"
}
run "$@" || { echo "first run failed: exit status $?"; cat "$work/out" "$work/err"; exit 1; }
# Its output goes through a pipe, which the limit leaves alone.
out="$( (trap '' XFSZ; ulimit -f 0; VELMAR_WORK_PATH="$root" "$@" "$host" --plugin "$plugin" --op VixoTestScripted \
  --trace-device 3 2>&1); echo "exit status $?")"
case "$out" in
  *"exit status 0") echo "a run that wrote no event file reported success:"; echo "$out"; exit 1 ;;
esac
case "$out" in
  *"device 3: the device's events did not reach their files: this run wrote 0 event file(s) with data"*) ;;
  *) echo "no message for the lost events:"; echo "$out"; exit 1 ;;
esac
empty="$(find "$root" -path '*_event_*' -name 'example_*.txt' -size 0)"
if [ -n "$empty" ]; then
  echo "empty event files left: $empty"; exit 1
fi
run "$@" || { echo "third run failed: exit status $?"; cat "$work/out" "$work/err"; exit 1; }
if ! grep -q "trace collection stopped; 2 event file(s)" "$work/out"; then
  echo "the third run counted other runs' files:"; cat "$work/out"; exit 1
fi
echo "only this run's event files counted"
