#!/bin/sh
# check_test_names.sh CTEST BUILD_DIR: every test the build lists has a short name made of its own
# words, so that a name copied from one build's log selects the same test in another build. A name
# that carries a printed parameter value (raw bytes hold addresses) fails.
ctest="$1"
build="$2"
names="$("$ctest" --test-dir "$build" -N | sed -nE 's/^ *Test +#[0-9]+: //p')"
if [ -z "$names" ]; then
  echo "no tests listed in $build"
  exit 1
fi
bad="$(printf '%s\n' "$names" | grep -E '#|GetParam|TypeParam| |-byte object' || true)"
long="$(printf '%s\n' "$names" | awk 'length($0) > 160' || true)"
if [ -n "$bad$long" ]; then
  echo "test names with a printed parameter or over 160 characters:"
  printf '%s\n' "$bad" "$long" | sed '/^$/d' | head -n 20
  exit 1
fi
echo "$(printf '%s\n' "$names" | wc -l) test names checked"
