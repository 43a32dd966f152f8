# Sourced by the package tests. check_installed_run_paths <folder>...: every ELF file under the folders
# finds what it loads of ours through run paths relative to its own folder ($ORIGIN) alone, so that
# nothing installed depends on the build folder that made it, and every library it needs is found.
check_installed_run_paths() {
  local file entry paths missing checked=0
  while IFS= read -r -d '' file; do
    [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
    checked=$((checked + 1))
    paths=$(readelf -d "$file" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
    IFS=: read -r -a entries <<< "$paths"
    for entry in "${entries[@]}"; do
      case $entry in
        '$ORIGIN' | '$ORIGIN/'*) ;;
        *) echo "$file has a run path outside its install: '$paths'"; return 1 ;;
      esac
    done
    missing=$(env -u LD_LIBRARY_PATH -u LD_PRELOAD ldd "$file" 2>&1 | grep 'not found' || true)
    [ -z "$missing" ] || { echo "$file does not find what it needs:"; echo "$missing"; return 1; }
  done < <(find "$@" -type f -print0)
  [ "$checked" -gt 0 ] || { echo "no program or library found under $*"; return 1; }
}

# check_simulators_run <installed sample installation> <scratch folder>: the installed simulators run a copy
# of the sample case, steady and transient, with nothing set in the environment, from where they are
# installed and from a copy of the installation folder alone elsewhere, as a user may copy a program
# directory (and as a Python whose scheme puts data and libraries apart installs it).
check_simulators_run() {
  local copy="$2/installation copied alone" folder program
  rm -rf "$copy" && mkdir -p "$copy" && cp -a "$1/." "$copy/"
  for folder in "$1" "$copy"; do
    rm -f "$2/pipeline.hxi" "$2/pipeline.hxo"
    cp "$folder/samples/pipeline.hxi" "$2/pipeline.hxi"
    for program in steady.exe unsteady.exe; do
      env -u LD_LIBRARY_PATH -u LD_PRELOAD "$folder/$program" "$2/pipeline.hxi" > "$2/simulator.log" 2>&1 ||
        { echo "$folder/$program failed on the sample case:"; cat "$2/simulator.log"; return 1; }
    done
    [ -s "$2/pipeline.hxo" ] || { echo "the simulators of $folder wrote no output file"; return 1; }
  done
}
