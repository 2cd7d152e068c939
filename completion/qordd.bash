# Bash completion of qordd: its commands, each command's options, file names where an
# argument names a file, and the words an option takes when it takes one of a few.
# Installed as share/bash-completion/completions/qordd; to try it from the tree:
#   source completion/qordd.bash

# The options of the tool before a command ("qordd") and of each command.
declare -gA _qordd_options=(
  [qordd]="--help --help-all --version"
  [format]="--help --output --json --diagnostics --emit-raw --jsonl --entries --record --key --error-code --anomalies --quiet --hex-offsets --color --memory"
  [decode]="--help --json --brief --summary --follow --jsonl --entries --record --key --error-code --anomalies --quiet --hex-offsets --color --diagnostics --last"
  [run]="--help --log --quiet --json --hex-offsets --color --view --memory"
  [view]="--help --output"
  [keys]="--help --json"
)

# Every option that takes a value, by what its value is: "@file" a file name, a list of
# words one of which it takes (for --key and --error-code those `qordd keys` lists), ""
# anything (nothing to offer). An option of one name
# takes the same value in every command.
declare -gA _qordd_values=(
  [--output]=@file
  [--emit-raw]=@file
  [--log]=@file
  [--view]=@file
  [--record]=""
  [--key]="product_text_1 product_text_2 product_text_3 product_text_4 product_text_5 product_character product_id probe_text probe_number date time probe_text_again contents_mask error_first_number error_second_number error_data error_text message_text message_optional_text message_number message_insert empty_alert alert_work_area data_flag data_type data_name item_name item_text item_bytes error_entry"
  [--error-code]="0x0103 0x0301 0x0303 0x0401 0x0403 0x0501 0x0503 0x0504 0x0505 0x06a0 0x0656 0x0717"
  [--memory]=""
  [--last]=""
  [--color]="auto always never"
)
# The options whose value comes only after "=" ("--color=never"): alone, they take none.
declare -gA _qordd_attached=([--color]=1)

# The commands; their arguments other than options are file names.
_qordd_commands="format decode run view keys"

_qordd() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=""
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  # "--color=ne" comes as the words "--color" "=" "ne", "--color=" as "--color" "=".
  local attached=""
  if [[ $cur == = ]]; then
    cur="" attached=1
  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]} attached=1
  fi

  # The command: the first word that is neither an option nor an option's value.
  local command="" i word
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ $word == -* ]]; then
      if [[ ${COMP_WORDS[i + 1]:-} == = ]]; then
        ((i += 2))  # --option=value
      elif [[ -n ${_qordd_values[$word]+set} && -z ${_qordd_attached[$word]+set} ]]; then
        ((i += 1))  # --option value
      fi
    elif [[ $word != = ]]; then
      command=$word
      break
    fi
  done

  COMPREPLY=()
  if [[ -n ${_qordd_values[$prev]+set} && (-n $attached || -z ${_qordd_attached[$prev]+set}) ]]; then
    case ${_qordd_values[$prev]} in
      @file) _qordd_files "$cur" ;;
      *) mapfile -t COMPREPLY < <(compgen -W "${_qordd_values[$prev]}" -- "$cur") ;;
    esac
  elif [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "${_qordd_options[${command:-qordd}]:-}" -- "$cur")
  elif [[ -z $command ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$_qordd_commands" -- "$cur")
  else
    _qordd_files "$cur"
  fi
}

# File names, directories with a slash after them.
_qordd_files() {
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

complete -F _qordd qordd
