# bash completion for quillory: commands, print jobs, options, directories after -d, and
# the files import reads by their extension.

_quillory_files() {
  local cur=$1 ext
  shift
  COMPREPLY=($(compgen -d -- "$cur"))
  for ext in "$@"; do
    COMPREPLY+=($(compgen -f -X "!*.$ext" -- "$cur"))
  done
}

_quillory() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  local jobs="names-phones labels addresses envelopes misc custom-labels notes cards duplicates large-cards book"
  local command="" job="" i word
  if [[ $prev == -d ]]; then
    COMPREPLY=($(compgen -d -- "$cur"))
    return
  fi
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    case $word in
      -d) ((i++)) ;;
      -*) ;;
      *) if [[ -z $command ]]; then command=$word
         elif [[ $command == print && -z $job ]]; then job=$word
         fi ;;
    esac
  done
  if [[ $cur == -* ]]; then
    local options="-d -h --help --version"
    [[ $command == export || $command == print ]] && options+=" -a --all"
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi
  case $command in
    "") COMPREPLY=($(compgen -W "import export print" -- "$cur")) ;;
    import) _quillory_files "$cur" vcf VCF csv CSV fil FIL txt TXT ;;
    export) _quillory_files "$cur" vcf VCF csv CSV fil FIL ;;
    print)
      if [[ -z $job ]]; then COMPREPLY=($(compgen -W "$jobs" -- "$cur"))
      else _quillory_files "$cur" pdf PDF txt TXT prn PRN
      fi ;;
  esac
}
complete -o filenames -F _quillory quillory
