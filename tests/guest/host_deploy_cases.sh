# The host's half of pwdeploy's guest cases (cases.txt): fixtures and checks as in host_cases.sh,
# whose boot file and helpers they use. Sourced by the runner (bash) after host_cases.sh.
#
# A fixture here gets the mount kind (vfat, msdos or tmpfs) as a third argument, and writes into
# EXPECT, beside names and file.NAME (the medium afterwards, exactly as mdir -b or ls shows it):
#   status        pwdeploy's exit status
#   says          words that its standard output or standard error holds, in any case
#   error         words that its one line on standard error holds; without it, standard error
#                 is empty
#   pwtemp_aside  PWTEMP.BAT may be there afterwards or not: names leave it out
# and for a run killed in the middle of its install, then run again (killed.NAME the bytes the
# killed run left in NAME):
#   killed.AUTOEXEC.BAT, killed.AUTOEXEC.001
#   killed_leftover  what else the kill left: "temporary", a temporary file that holds the new
#                    boot file whole, or "PWTEMP.BAT", pwboot's file, not yet removed
# The checks set deploy_note, the runner's line for the case: status, the line on standard
# error, and the names on the medium.

readonly deploy_program_in_guest=/guest/PWTUNE.EXE
readonly earlier_backup=$'REM AN EARLIER BACKUP\r\n'
lines_ending deploy_old_boot $'\r\n' "${boot_lines[@]}"
lines_ending deploy_new_boot $'\r\n' "${rewritten_lines[@]}"
readonly deploy_old_boot deploy_new_boot

# stage_programmer FILE: the PWTUNE.EXE that --program copies: every byte value, over several
# clusters, so that a copy that converts, cuts or pads shows.
stage_programmer() {
    local all_bytes
    all_bytes=$(printf '\\x%02x' $(seq 0 255))
    { printf 'MZ'; for _ in {1..21}; do printf "$all_bytes"; done; } >"$1"
}

# made_name MOUNT NAME: a name that pwdeploy gives a new file, as mdir shows it afterwards. The
# msdos driver shows every name in small letters and writes every new one in capitals, whatever
# case pwdeploy asked for; vfat and a directory of Linux keep the case asked for.
made_name() {
    if [ "$1" = msdos ]; then echo "${2^^}"; else echo "$2"; fi
}

# deploy_expect EXPECT STATUS [FILE WORDS]: the status, and WORDS that pwdeploy's standard
# output or standard error holds (FILE says) or its one line on standard error (FILE error).
deploy_expect() {
    echo "$2" >"$1/status"
    [ -z "${3:-}" ] || printf '%s\n' "$4" >"$1/$3"
}

# installed_fixture MEDIUM EXPECT MOUNT BOOT_NAME BACKUP_NAME: the boot file under BOOT_NAME;
# afterwards the new one under that name, the old one as BACKUP_NAME (as pwdeploy asks for it).
installed_fixture() {
    local medium=$1 expect=$2 mount=$3 boot=$4 backup
    backup=$(made_name "$mount" "$5")
    put_text "$medium" "$boot" "$deploy_old_boot"
    expect_file "$expect" "$boot" "$deploy_new_boot"
    expect_file "$expect" "$backup" "$deploy_old_boot"
    expect_names "$expect" "$boot" "$backup"
    deploy_expect "$expect" 0 says "the old one is kept as $5"
}

fixture_deploy_whole() { installed_fixture "$1" "$2" "$3" AUTOEXEC.BAT AUTOEXEC.001; }

fixture_deploy_program() {
    installed_fixture "$1" "$2" "$3" AUTOEXEC.BAT AUTOEXEC.001
    stage_programmer "$2/file.PWTUNE.EXE"
    expect_names "$2" AUTOEXEC.BAT "$(made_name "$3" AUTOEXEC.001)" "$(made_name "$3" PWTUNE.EXE)"
    deploy_expect "$2" 0 says "Copied $deploy_program_in_guest to"
}

# autoexec.bat keeps its small letters (its directory entry is the one that takes the new file);
# the backup has them where the mount keeps the case of a new name.
fixture_deploy_lower_case() { installed_fixture "$1" "$2" "$3" autoexec.bat autoexec.001; }

fixture_deploy_second_backup() {
    installed_fixture "$1" "$2" "$3" AUTOEXEC.BAT AUTOEXEC.002
    put_text "$1" AUTOEXEC.001 "$earlier_backup"
    expect_file "$2" AUTOEXEC.001 "$earlier_backup"
    expect_names "$2" AUTOEXEC.BAT AUTOEXEC.001 "$(made_name "$3" AUTOEXEC.002)"
}

# A whole install, and CONFIG.SYS beside the boot file, which nothing holds open: the inode
# number it has after the kernel's caches were dropped shows that the drop took effect.
fixture_deploy_caches_dropped() {
    installed_fixture "$1" "$2" "$3" AUTOEXEC.BAT AUTOEXEC.001
    put_text "$1" CONFIG.SYS $'FILES=20\r\n'
    expect_file "$2" CONFIG.SYS $'FILES=20\r\n'
    expect_names "$2" AUTOEXEC.BAT "$(made_name "$3" AUTOEXEC.001)" CONFIG.SYS
}

# unchanged_fixture MEDIUM EXPECT: the boot file, which is to be as it was afterwards.
unchanged_fixture() {
    put_text "$1" AUTOEXEC.BAT "$deploy_old_boot"
    expect_file "$2" AUTOEXEC.BAT "$deploy_old_boot"
    expect_names "$2" AUTOEXEC.BAT
}

# N: nothing changes but PWTEMP.BAT, which stays as pwboot left it.
fixture_deploy_cancelled() {
    unchanged_fixture "$1" "$2"
    deploy_expect "$2" 1 error 'cancelled (N): nothing was changed'
    touch "$2/pwtemp_aside"
}

# A read-only boot file is refused before pwboot runs: no PWTEMP.BAT either.
fixture_deploy_read_only() {
    unchanged_fixture "$1" "$2"
    set_read_only "$1" AUTOEXEC.BAT
    echo AUTOEXEC.BAT >"$2/read_only"
    deploy_expect "$2" 2 error 'is read-only (on a FAT medium, its read-only attribute): make it writable first'
}

# Killed before the boot file took its name: the old one, its backup, and the new one whole under
# a temporary name. The second run removes that file, keeps the old boot file once more as
# AUTOEXEC.002, and installs.
fixture_deploy_killed_old() {
    installed_fixture "$1" "$2" "$3" AUTOEXEC.BAT AUTOEXEC.002
    expect_file "$2" AUTOEXEC.001 "$deploy_old_boot"
    expect_names "$2" AUTOEXEC.BAT "$(made_name "$3" AUTOEXEC.001)" "$(made_name "$3" AUTOEXEC.002)"
    printf '%s' "$deploy_old_boot" >"$2/killed.AUTOEXEC.BAT"
    printf '%s' "$deploy_old_boot" >"$2/killed.AUTOEXEC.001"
    echo temporary >"$2/killed_leftover"
}

# Killed after the boot file took its name, before PWTEMP.BAT was removed: the second run finds
# the command there already, changes nothing and removes PWTEMP.BAT.
fixture_deploy_killed_new() {
    installed_fixture "$1" "$2" "$3" AUTOEXEC.BAT AUTOEXEC.001
    deploy_expect "$2" 0 says "already holds PWTUNE $dos_setting"
    printf '%s' "$deploy_new_boot" >"$2/killed.AUTOEXEC.BAT"
    printf '%s' "$deploy_old_boot" >"$2/killed.AUTOEXEC.001"
    echo PWTEMP.BAT >"$2/killed_leftover"
}

# --- what came back ---

# check_deploy_run RESULTS RUN EXPECT: the run's status, its words, and its line on standard
# error (one line, or none).
check_deploy_run() {
    local results=$1 run=$2 expect=$3 status lines
    status=$(cat "$results/$run.status" 2>/dev/null || echo none)
    [ "$status" = "$(cat "$expect/status")" ] || problem "$run: exit status $status (expected $(cat "$expect/status"))"
    if [ -f "$expect/says" ]; then
        cat "$results/$run.out" "$results/$run.err" 2>/dev/null | grep -qiF -f "$expect/says" ||
            problem "$run: nothing says \"$(cat "$expect/says")\": $(head -c 600 "$results/$run.out")"
    fi
    lines=$(wc -l <"$results/$run.err" 2>/dev/null || echo 0)
    if [ -f "$expect/error" ]; then
        { [ "$lines" = 1 ] && grep -qF -f "$expect/error" "$results/$run.err"; } ||
            problem "$run: not one line that says \"$(cat "$expect/error")\" on standard error: $(head -c 600 "$results/$run.err" 2>/dev/null)"
    elif [ -s "$results/$run.err" ]; then
        problem "$run: on standard error: $(head -c 600 "$results/$run.err")"
    fi
}

# The medium as the fixture expects it: its names (PWTEMP.BAT left out where the case leaves
# it aside), the files' bytes and the attributes.
check_deployed_medium() {
    local medium=$1 expect=$2 names
    names=$(names_on "$medium")
    [ ! -f "$expect/pwtemp_aside" ] || names=$(grep -vix PWTEMP.BAT <<<"$names" || true)
    [ "$names" = "$(cat "$expect/names")" ] ||
        problem "names: $(tr '\n' ' ' <<<"$names")(expected $(tr '\n' ' ' <"$expect/names"))"
    check_files_and_attributes "$medium" "$expect"
}

# The runner's note: status, the line on standard error, the names as DOS (or ls) shows them.
note_deploy_run() {
    local results=$1 run=$2 medium=$3
    deploy_note+="$run: status $(cat "$results/$run.status" 2>/dev/null)"
    [ ! -s "$results/$run.err" ] || deploy_note+=", \"$(head -n 1 "$results/$run.err")\""
    deploy_note+=$'\n'"names: $(names_on "$medium" | tr '\n' ' ')"$'\n'
}

check_deployed() {
    local medium=$1 expect=$2 results=$3
    screen_seen="pwdeploy $(cat "$results/run.status" 2>/dev/null)"
    pwtemp_seen=$(pwtemp_kind "$medium" "$expect")
    check_deploy_run "$results" run "$expect"
    check_deployed_medium "$medium" "$expect"
    note_deploy_run "$results" run "$medium"
}

# killed_file RESULTS NAME: the file the killed run left under NAME, in any case.
killed_file() {
    local file
    for file in "$1"/killed.files/*; do
        [ "${file##*/}" = "$2" ] || [ "${file##*/}" = "${2,,}" ] && { echo "$file"; return 0; }
    done
    return 1
}

# The killed run ended by the kill and left the boot file and the backup whole, and the file
# the fixture expects beside them; the second run installed as an undisturbed one does.
check_deployed_after_kill() {
    local medium=$1 expect=$2 results=$3 name file leftover temporaries
    screen_seen="killed $(cat "$results/killed.status" 2>/dev/null), then $(cat "$results/second.status" 2>/dev/null)"
    pwtemp_seen=$(pwtemp_kind "$medium" "$expect")
    [ "$(cat "$results/killed.status" 2>/dev/null)" = $killed_status ] ||
        problem "killed run: status $(cat "$results/killed.status" 2>/dev/null) ($(head -c 300 "$results/killed.err" 2>/dev/null))"
    [ ! -s "$results/killed.err" ] || problem "killed: on standard error: $(head -c 600 "$results/killed.err")"
    for name in AUTOEXEC.BAT AUTOEXEC.001; do
        if ! file=$(killed_file "$results" "$name"); then
            problem "the kill left no $name"
        elif ! cmp -s "$file" "$expect/killed.$name"; then
            problem "the kill left $name with other bytes ($(wc -c <"$file") B)"
        fi
    done
    leftover=$(cat "$expect/killed_leftover")
    temporaries=()
    for file in "$results/killed.files"/~[Pp][Ww]*; do [ -f "$file" ] && temporaries+=("$file"); done
    if [ "$leftover" = temporary ]; then
        if ((${#temporaries[@]} != 1)); then
            problem "the kill left ${#temporaries[@]} temporary files"
        else
            cmp -s "${temporaries[0]}" <(printf '%s' "$deploy_new_boot") ||
                problem "the temporary file the kill left is not the new boot file whole"
        fi
    else
        ((${#temporaries[@]} == 0)) || problem "the kill left ${#temporaries[@]} temporary files"
        killed_file "$results" "$leftover" >/dev/null || problem "the kill left no $leftover"
    fi
    deploy_note="killed: status $(cat "$results/killed.status" 2>/dev/null)"
    deploy_note+=$'\n'"names: $(awk 'NR > 1 && $NF != "." && $NF != ".." { printf "%s ", $NF }' "$results/killed.names")"$'\n'
    check_deploy_run "$results" second "$expect"
    check_deployed_medium "$medium" "$expect"
    note_deploy_run "$results" second "$medium"
}

# A run stopped while the kernel's caches were dropped installs as an undisturbed one does; the
# drop numbered CONFIG.SYS anew.
check_deployed_after_drop() {
    local results=$3 before after
    check_deployed "$@"
    before=$(grep -i '/config\.sys$' "$results/inodes.before" 2>/dev/null | cut -d' ' -f1)
    after=$(grep -i '/config\.sys$' "$results/inodes.after" 2>/dev/null | cut -d' ' -f1)
    [ -n "$before" ] && [ "$before" != "$after" ] ||
        problem "CONFIG.SYS kept its inode number ($before, then $after): the caches were not dropped"
}
