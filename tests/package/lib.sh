# What the package's tests share: the tool's help read as a table, and failures told
# one a line, the test failing at its end if any was.
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
finish() {
  if ((failures > 0)); then
    echo "$failures failure(s)" >&2
    exit 1
  fi
}

# The commands `qordd --help` lists, one a line.
help_commands() {
  "$1" --help | sed -n '/^Commands:$/,/^$/p' | sed -nE 's/^  ([a-z][a-z-]*) .*/\1/p'
}

# The long options one help lists (of the tool with no command, or of COMMAND), one a
# line, each followed by its placeholder when it takes a value: "--output PATH",
# "--emit-raw [PATH]" (a value that may be left out), "--color [=WHEN]" (a value only
# after "="), "--key KEY ..." (several).
help_options() {
  local qordd=$1 command=${2:-}
  "$qordd" ${command:+"$command"} --help |
    sed -nE -e 's/^  (-[a-zA-Z], )?(--[a-z][a-z-]*)(\[=[A-Z]+\])  .*/\2 \3/p' \
      -e 's/^  (-[a-zA-Z], )?(--[a-z][a-z-]*)( \[?[A-Z][^ a-z]*( \.\.\.)?)?(=[^ ]*)?  .*/\2\3/p'
}

# Whether TEXT has a line that starts, after its indent, with the option and its
# placeholder as the help shows them.
has_option_line() {
  local text=$1 option=$2 placeholder=${3:-} line
  local shown="$option${placeholder:+ $placeholder}"
  [[ $placeholder == "[="* ]] && shown="$option$placeholder"
  while IFS= read -r line; do
    line=${line#"${line%%[! ]*}"}
    line=${line#-[a-zA-Z], }
    [[ $line == "$shown" || $line == "$shown "* || $line == "$shown="* ]] && return 0
  done <<<"$text"
  return 1
}

# The options of COMMAND's help (but --help) that SECTION has no line for, one a line,
# each with its placeholder.
options_missing() {
  local qordd=$1 command=$2 section=$3 option placeholder
  while read -r option placeholder; do
    [[ $option == --help ]] && continue
    has_option_line "$section" "$option" "$placeholder" || echo "$option${placeholder:+ $placeholder}"
  done < <(help_options "$qordd" "$command")
}
