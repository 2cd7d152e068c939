#!/usr/bin/env bash
# The tool's version and help as a user reads them.
# Usage: help_test.sh QORDD VERSION
set -uo pipefail
source "$(dirname "$0")/lib.sh"
qordd=$1 version=$2

out=$("$qordd" --version 2>&1)
status=$?
[[ $out == "qordd $version" && $status -eq 0 ]] ||
  fail "--version printed '$out' with status $status, not 'qordd $version' with 0"

commands=$(help_commands "$qordd")
[[ -n $commands ]] || fail "--help lists no commands"

# Every value an option takes is named for what it is (PATH, N, KEY), not for the
# parser's type of it: a new option shows one with ->type_name("PATH").
for command in "" $commands; do
  while read -r option placeholder; do
    case ${placeholder//[][]/} in
      TEXT | INT | UINT | FLOAT | NUMBER | BOOLEAN | CHAR | ENUM)
        fail "qordd $command --help: $option shows $placeholder: give it a placeholder naming its value (->type_name)" ;;
    esac
  done < <(help_options "$qordd" "$command")
  if "$qordd" $command --help | grep -qwE 'TEXT|INT|UINT|FLOAT'; then
    fail "qordd $command --help: a parser's type name shows: $("$qordd" $command --help | grep -wE 'TEXT|INT|UINT|FLOAT')"
  fi
done

# The whole help, which the man page is made from, holds every command's options.
all=$("$qordd" --help-all)
for command in $commands; do
  section=$(awk -v c="qordd $command " 'index($0, c) == 1 && /:$/ {on = 1; next} on && /^qordd / {on = 0} on' <<<"$all")
  while read -r missing; do
    fail "qordd --help-all: $missing is missing under qordd $command"
  done < <(options_missing "$qordd" "$command" "$section")
done
finish
