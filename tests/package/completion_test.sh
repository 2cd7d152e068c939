#!/usr/bin/env bash
# The bash completion: it knows every command and option the tool's help lists, with
# what each option's value is, and completes a command line as bash asks it to.
# Usage: completion_test.sh QORDD COMPLETION_SCRIPT
set -uo pipefail
source "$(dirname "$0")/lib.sh"
qordd=$1
source "$2"

[[ $(help_commands "$qordd" | xargs) == "$_qordd_commands" ]] ||
  fail "the completion's commands ($_qordd_commands) are not those of qordd --help ($(help_commands "$qordd" | xargs))"

# Every option of every help, and no other, is in the completion's list for its command;
# one that takes a value is in the table of values, and a PATH is a file name there.
for command in "" $(help_commands "$qordd"); do
  key=${command:-qordd} listed=""
  while read -r option placeholder; do
    listed+=" $option"
    [[ " ${_qordd_options[$key]:-} " == *" $option "* ]] ||
      fail "qordd $command $option: not in _qordd_options[$key] of the completion"
    if [[ -n $placeholder && -z ${_qordd_values[$option]+set} ]]; then
      fail "qordd $command $option $placeholder: not in _qordd_values of the completion"
    elif [[ -z $placeholder && -n ${_qordd_values[$option]+set} ]]; then
      fail "qordd $command $option takes no value, but _qordd_values of the completion has it"
    elif [[ ${placeholder//[][]/} == PATH* && ${_qordd_values[$option]} != @file ]]; then
      fail "qordd $command $option PATH: _qordd_values of the completion does not complete it as a file name"
    fi
  done < <(help_options "$qordd" "$command")
  for option in ${_qordd_options[$key]:-}; do
    [[ " $listed " == *" $option "* ]] || fail "the completion offers $option for qordd $command, which has no such option"
  done
done

# The key names and error codes offered for --key and --error-code are those `qordd
# keys` lists.
listed_keys=$("$qordd" keys | awk '/^Keys/ { k = 1; next } /^$/ { k = 0 } k { print $2 }' | xargs)
[[ $listed_keys == "${_qordd_values[--key]}" ]] ||
  fail "the completion's keys (${_qordd_values[--key]}) are not those of qordd keys ($listed_keys)"
listed_codes=$("$qordd" keys | awk '/^Error codes/ { k = 1; next } k { print $1 }' | xargs)
[[ $listed_codes == "${_qordd_values[--error-code]}" ]] ||
  fail "the completion's error codes (${_qordd_values[--error-code]}) are not those of qordd keys ($listed_codes)"

# Completions of command lines, in a folder of known files: each case is the words
# (the last one the word being completed) and the replies expected, sorted.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
touch probe.json probe-two.json run.log
mkdir records

# The options of a command, as the completion's table has them (checked above against
# the help), sorted.
options_of() { printf '%s\n' ${_qordd_options[$1]} | sort | paste -sd' ' -; }
cases=(
  "qordd |decode format keys run view"
  "qordd d|decode"
  "qordd --v|--version"
  "qordd -|$(options_of qordd)"
  "qordd decode --|$(options_of decode)"
  "qordd decode --br|--brief"
  "qordd format --o|--output"
  "qordd format --output |probe-two.json probe.json records run.log"
  "qordd format --output=p|probe-two.json probe.json"
  "qordd format --output r|records run.log"
  "qordd format pro|probe-two.json probe.json"
  "qordd run --log run.log --|$(options_of run)"
  "qordd run --log=run.log r|records run.log"
  "qordd --help run --|$(options_of run)"
  "qordd format --emit-raw |probe-two.json probe.json records run.log"
  "qordd decode --record |"
  "qordd decode --key probe_t|probe_text probe_text_again"
  "qordd format --error-code=0x050|0x0501 0x0503 0x0504 0x0505"
  "qordd decode --color |probe-two.json probe.json records run.log"
  "qordd decode --color=|always auto never"
  "qordd decode --color=ne|never"
)
complete_line() {
  local line=$1
  # bash splits "--opt=value" at "=" into three words, as COMP_WORDBREAKS says.
  line=${line//=/ = }
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  # "--opt=" ends in the word "=" itself.
  [[ ${COMP_WORDS[COMP_CWORD]} == "" && ${COMP_WORDS[COMP_CWORD - 1]} == = && $1 == *= ]] &&
    unset 'COMP_WORDS[COMP_CWORD]' && COMP_CWORD=$((COMP_CWORD - 1))
  COMPREPLY=()
  _qordd
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' ' -
}
for case in "${cases[@]}"; do
  line=${case%%|*} expected=${case#*|}
  got=$(complete_line "$line")
  [[ $got == "$expected" ]] || fail "completing '$line': '$got', expected '$expected'"
done
finish
