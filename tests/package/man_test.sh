#!/usr/bin/env bash
# The man page: it renders without a warning, holds every command's options as their
# help gives them, and the sections the help has not.
# Usage: man_test.sh QORDD MAN_PAGE SOURCE_DIR
set -uo pipefail
source "$(dirname "$0")/lib.sh"
qordd=$1 page=$2 sources=$3

warnings=$(groff -man -ww -z "$page" 2>&1)
[[ -z $warnings ]] || fail "groff warns about $page: $warnings"

# The page as text, one paragraph a line wide enough that nothing wraps.
text=$(groff -man -Tascii -P-cbou -rLL=300n "$page" 2>/dev/null)

# The page says what the help says, not how the parser builds it: no value's type where
# its placeholder belongs (TEXT, UINT), no REQUIRED mark, no names run together as the
# parser keeps them (-h,--help), no usage with [OPTIONS] twice, no parser's own labels.
artefacts='\b(REQUIRED|TEXT|UINT|INT|FLOAT|BOOLEAN|NUMBER|ENUM|SUBCOMMAND|Positionals)\b|(^|[ ,])-[a-zA-Z],-|\[OPTIONS\].*\[OPTIONS\]'
while IFS= read -r line; do
  fail "the man page holds a parser's artefact: $line"
done < <(grep -E -- "$artefacts" <<<"$text")

for heading in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES "SEE ALSO"; do
  grep -qx "$heading" <<<"$text" || fail "the man page has no section $heading"
done

for command in $(help_commands "$qordd"); do
  # The subsection of the command: from its heading "qordd COMMAND ..." to the next
  # subsection or section.
  section=$(awk -v c="qordd $command " 'index($0, "   " c) == 1 {on = 1; next} on && /^(   )?[^ ]/ {on = 0} on' <<<"$text")
  [[ -n $section ]] || fail "the man page has no subsection for qordd $command"
  while read -r missing; do
    fail "the man page lacks $missing under qordd $command"
  done < <(options_missing "$qordd" "$command" "$section")
done
# Every command is named in NAME, told in DESCRIPTION and shown in EXAMPLES (a section read
# as one line, since the page is filled and a name may fall across a line break).
section_of() { awk -v s="$1" '$0 == s {on = 1; next} on && /^[^ ]/ {on = 0} on' <<<"$text" | tr '\n' ' ' | tr -s ' '; }
for command in $(help_commands "$qordd"); do
  grep -qw -- "$command" <<<"$(section_of NAME)" || fail "NAME of the man page does not name qordd $command"
  for heading in DESCRIPTION EXAMPLES; do
    grep -q -- "qordd $command\b" <<<"$(section_of "$heading")" || fail "$heading of the man page has no qordd $command"
  done
done

# Every environment variable the code reads is named under ENVIRONMENT; a getenv of
# anything but a name written out could not be checked, and fails too.
environment=$(awk '/^ENVIRONMENT$/ {on = 1; next} on && /^[^ ]/ {on = 0} on' <<<"$text")
while IFS= read -r call; do
  variable=$(sed -nE 's/^getenv\("([A-Za-z_][A-Za-z0-9_]*)"\)$/\1/p' <<<"$call")
  if [[ -z $variable ]]; then
    fail "the code reads an environment variable not named where it is read: $call"
  elif ! grep -qw -- "$variable" <<<"$environment"; then
    fail "the code reads $variable, which ENVIRONMENT of the man page does not name"
  fi
done < <(grep -rhoE '\bgetenv\([^)]*\)' "$sources/src" "$sources/include" | sort -u)

for option in $(help_options "$qordd" | cut -d' ' -f1); do
  has_option_line "$text" "$option" || fail "the man page lacks the option $option of qordd"
done
finish
