# The host's half of the guest cases (cases.txt): the fixtures, which put a case's files on its
# medium and write down what it expects, and the checks, which judge what came back. Sourced by
# the runner (bash) after media.sh.
#
# fixture_NAME MEDIUM EXPECT MOUNT (MOUNT the mount kind in the guest: vfat, msdos or tmpfs)
# writes into the directory EXPECT:
#   names           the names the root directory must hold afterwards, sorted
#   file.NAME       bytes that the file NAME must hold afterwards
#   read_only       names whose read-only attribute must be set, and writable those whose
#                   attribute must be clear
#   copy.WORD       other whole files that PWTEMP.BAT may hold: copy.old, the one a fixture
#                   put there; copy.pass, the copy of a pass before the last
# check_NAME MEDIUM EXPECT RESULTS (RESULTS the case's directory from the guest) calls
# `problem` for each thing that is not as expected, and sets screen_seen and pwtemp_seen, the
# summary's words for the final screen and for PWTEMP.BAT.

readonly dos_setting=5
readonly final_prompt_text='Press any key to continue'
readonly failure_text='Unexpected error number'
readonly long_report_text='Can not copy your Autoexec.BAT file'
readonly disk_full_report='Unexpected error number  61 '
readonly killed_status=137

# lines_ending VARIABLE ENDING LINE...: the lines, each followed by ENDING, into VARIABLE.
lines_ending() {
    local -n into=$1
    local ending=$2 line
    into=
    for line in "${@:3}"; do into+=$line$ending; done
}

# A boot file as DOS installations have them, with a PATH line for the command to follow and
# an empty line, which pwboot leaves out.
boot_lines=('@ECHO OFF' 'PROMPT $P$G' 'PATH C:\DOS;C:\WINDOWS' '' 'SET TEMP=C:\TEMP' 'LH C:\DOS\MOUSE.COM')
rewritten_lines=('@ECHO OFF' 'PROMPT $P$G' 'PATH C:\DOS;C:\WINDOWS' "PWTUNE $dos_setting"
                 'SET TEMP=C:\TEMP' 'LH C:\DOS\MOUSE.COM')

# put_text MEDIUM NAME TEXT: a file of those bytes on the medium.
put_text() {
    local file
    file=$(mktemp)
    printf '%s' "$3" >"$file"
    put_file "$1" "$2" "$file"
    rm -f "$file"
}

# expect_file EXPECT NAME TEXT
expect_file() { printf '%s' "$3" >"$1/file.$2"; }
expect_names() { printf '%s\n' "${@:2}" | LC_ALL=C sort >"$1/names"; }

# The boot file under NAME in LINE_END ends, and the run writing PWTEMP.BAT of it.
boot_file_fixture() {
    local medium=$1 expect=$2 name=$3 ending=$4 boot rewritten
    lines_ending boot "$ending" "${boot_lines[@]}"
    lines_ending rewritten $'\r\n' "${rewritten_lines[@]}"
    put_text "$medium" "$name" "$boot"
    expect_file "$expect" "$name" "$boot"
    expect_file "$expect" PWTEMP.BAT "$rewritten"
    expect_names "$expect" "$name" PWTEMP.BAT
    echo PWTEMP.BAT >"$expect/writable"
}

fixture_crlf_boot_file() { boot_file_fixture "$1" "$2" AUTOEXEC.BAT $'\r\n'; }
fixture_lf_boot_file() { boot_file_fixture "$1" "$2" AUTOEXEC.BAT $'\n'; }
fixture_lower_case_name() { boot_file_fixture "$1" "$2" autoexec.bat $'\r\n'; }

# A read-only AUTOEXEC.BAT (attrib +r on DOS, mode 0444 in a directory of Linux): pwboot only
# reads it, and the PWTEMP.BAT made from it is a file its owner can write.
fixture_read_only_boot() {
    boot_file_fixture "$1" "$2" AUTOEXEC.BAT $'\r\n'
    set_read_only "$1" AUTOEXEC.BAT
    echo AUTOEXEC.BAT >"$2/read_only"
}

fixture_old_pwtemp_bat() {
    boot_file_fixture "$1" "$2" AUTOEXEC.BAT $'\r\n'
    put_text "$1" PWTEMP.BAT $'REM AN OLD PWTEMP.BAT\r\n'
    printf 'REM AN OLD PWTEMP.BAT\r\n' >"$2/copy.old"
}

# A medium whose every cluster is taken: the boot file, and FILLER.DAT over the rest.
fixture_full_medium() {
    local medium=$1 expect=$2 boot filler
    lines_ending boot $'\r\n' "${boot_lines[@]}"
    put_text "$medium" AUTOEXEC.BAT "$boot"
    filler=$(mktemp)
    head -c "$(free_bytes "$medium")" /dev/zero | tr '\0' F >"$filler"
    put_file "$medium" FILLER.DAT "$filler"
    cp "$filler" "$expect/file.FILLER.DAT"
    rm -f "$filler"
    expect_file "$expect" AUTOEXEC.BAT "$boot"
    [ "$(free_bytes "$medium")" = 0 ] || echo "fixture: $(free_bytes "$medium") bytes still free" >&2
}

# A long boot file without PATH or PWTUNE, so that a run makes three passes and PWTEMP.BAT
# shows four whole states: absent, created empty, the copy of the first two passes, and the
# copy with the command after the second line. Long enough that a pass takes a while.
readonly long_boot_lines=20000
fixture_long_boot_file() {
    local medium=$1 expect=$2 rest
    rest=$(seq -f 'SET VARIABLE%05g=A VALUE OF THIS LINE' $long_boot_lines | sed 's/$/\r/')
    printf '@ECHO OFF\r\nSET BLASTER=A220 I5 D1\r\n%s\n' "$rest" >"$expect/file.AUTOEXEC.BAT"
    printf '@ECHO OFF\r\nSET BLASTER=A220 I5 D1\r\nPWTUNE %s\r\n%s\n' $dos_setting "$rest" >"$expect/file.PWTEMP.BAT"
    put_file "$medium" AUTOEXEC.BAT "$expect/file.AUTOEXEC.BAT"
    expect_names "$expect" AUTOEXEC.BAT PWTEMP.BAT
    cp "$expect/file.AUTOEXEC.BAT" "$expect/copy.pass"
}

# --- what came back ---

# The summary's word for a screen dump.
screen_kind() {
    local dump=$1 code
    if [ ! -f "$dump" ]; then
        echo "no screen"
    elif grep -q "$failure_text" "$dump"; then
        code=$(grep -o "$failure_text *[0-9]*" "$dump" | head -n 1 | grep -o '[0-9]*$')
        if grep -q "$long_report_text" "$dump"; then echo "long report $code"; else echo "short report $code"; fi
    elif grep -q "$final_prompt_text" "$dump"; then
        echo "final prompt"
    else
        echo "other screen"
    fi
}

# pwtemp_kind MEDIUM EXPECT: the summary's word for PWTEMP.BAT on the medium.
pwtemp_kind() {
    local medium=$1 expect=$2 bytes copy
    if ! names_on "$medium" | grep -qix PWTEMP.BAT; then
        echo absent
        return
    fi
    bytes=$(mktemp)
    bytes_of "$medium" PWTEMP.BAT >"$bytes"
    if [ -f "$expect/file.PWTEMP.BAT" ] && cmp -s "$bytes" "$expect/file.PWTEMP.BAT"; then
        echo "right bytes"
    elif [ ! -s "$bytes" ]; then
        echo empty
    else
        for copy in "$expect"/copy.*; do
            [ -f "$copy" ] && cmp -s "$bytes" "$copy" && { echo "${copy##*.} copy"; rm -f "$bytes"; return; }
        done
        echo "other bytes ($(wc -c <"$bytes") B)"
    fi
    rm -f "$bytes"
}

# The files the fixture wrote down hold their bytes, and the attributes are as expected.
check_files_and_attributes() {
    local medium=$1 expect=$2 file name
    for file in "$expect"/file.*; do
        [ -f "$file" ] || continue
        name=${file#"$expect"/file.}
        [ "$name" = PWTEMP.BAT ] && continue
        bytes_of "$medium" "$name" 2>/dev/null | cmp -s - "$file" || problem "$name does not hold its bytes"
    done
    if [ -f "$expect/read_only" ]; then
        while read -r name; do
            is_read_only "$medium" "$name" || problem "$name is no longer read-only"
        done <"$expect/read_only"
    fi
    if [ -f "$expect/writable" ] && [ "$pwtemp_seen" != absent ]; then
        while read -r name; do
            is_read_only "$medium" "$name" && problem "$name is read-only"
        done <"$expect/writable"
    fi
}

# check_run_written RESULTS NAME MEDIUM EXPECT: the run NAME ended with the final prompt and
# status 0, PWTEMP.BAT holds the right bytes, and the directory holds the expected names only.
check_run_written() {
    local results=$1 run=$2 medium=$3 expect=$4
    screen_seen=$(screen_kind "$results/$run.screen")
    pwtemp_seen=$(pwtemp_kind "$medium" "$expect")
    [ "$(cat "$results/$run.status" 2>/dev/null)" = 0 ] || problem "$run: exit status $(cat "$results/$run.status" 2>/dev/null)"
    [ "$screen_seen" = "final prompt" ] || problem "$run: $screen_seen"
    [ ! -s "$results/$run.err" ] || problem "$run: on standard error: $(head -c 600 "$results/$run.err")"
    [ "$pwtemp_seen" = "right bytes" ] || problem "PWTEMP.BAT: $pwtemp_seen"
    [ "$(names_on "$medium")" = "$(cat "$expect/names")" ] ||
        problem "names: $(names_on "$medium" | tr '\n' ' ')(expected $(tr '\n' ' ' <"$expect/names"))"
    check_files_and_attributes "$medium" "$expect"
}

check_written() { check_run_written "$3" run "$1" "$2"; }

# A killed run (as check_killed_run judges the kill itself), then a whole run on the same
# medium: everything as after a run that nobody killed.
check_written_after_kill() {
    check_kill "$3"
    check_run_written "$3" second "$1" "$2"
}

# The killed run ended by the kill, which came in a later pass.
check_kill() {
    local results=$1
    local when
    when=$(cat "$results/killed.when" 2>/dev/null || true)
    [[ $when == "killed while "* ]] || problem "not killed in a later pass: ${when:-no step}"
    [ "$(cat "$results/killed.status" 2>/dev/null)" = $killed_status ] ||
        problem "killed run: status $(cat "$results/killed.status" 2>/dev/null), $(screen_kind "$results/killed.screen")"
}

# Killed with SIGKILL in a later pass: AUTOEXEC.BAT untouched, PWTEMP.BAT absent, empty or a
# pass's whole copy, and at most one other name (the killed run's unfinished file, which the
# next run removes). What DOS shows is kept for the summary.
check_killed_run() {
    local medium=$1 expect=$2 results=$3 extra
    screen_seen=$(screen_kind "$results/killed.screen")
    [ "$(cat "$results/killed.status" 2>/dev/null)" != $killed_status ] || screen_seen="killed, $screen_seen"
    pwtemp_seen=$(pwtemp_kind "$medium" "$expect")
    check_kill "$results"
    [ ! -s "$results/killed.err" ] || problem "killed: on standard error: $(head -c 600 "$results/killed.err")"
    case $pwtemp_seen in
    absent | empty | "right bytes" | "pass copy" | "old copy") ;;
    *) problem "PWTEMP.BAT after the kill: $pwtemp_seen" ;;
    esac
    extra=$(names_on "$medium" | grep -vix -e AUTOEXEC.BAT -e PWTEMP.BAT | wc -l)
    ((extra <= 1)) || problem "$extra names beside AUTOEXEC.BAT and PWTEMP.BAT"
    [ "$(bytes_of "$medium" AUTOEXEC.BAT | cksum)" = "$(cksum <"$expect/file.AUTOEXEC.BAT")" ] ||
        problem "AUTOEXEC.BAT changed"
    left_by_kill=$(listing_of "$medium")
}
check_killed() { check_killed_run "$@"; }

# A full medium: the short report with the disk-full code, the boot file and the filler as
# they were, and PWTEMP.BAT absent or what the first pass (the boot file's lines without the
# empty one) had written before the medium was full: never bytes it did not write.
check_disk_full() {
    local medium=$1 expect=$2 results=$3 bytes first_pass
    screen_seen=$(screen_kind "$results/run.screen")
    pwtemp_seen=$(pwtemp_kind "$medium" "$expect")
    grep -q "$disk_full_report" "$results/run.screen" 2>/dev/null || problem "$screen_seen, not the disk-full report"
    [ "$(cat "$results/run.status" 2>/dev/null)" = 0 ] || problem "exit status $(cat "$results/run.status" 2>/dev/null)"
    [ ! -s "$results/run.err" ] || problem "on standard error: $(head -c 600 "$results/run.err")"
    if [ "$pwtemp_seen" != absent ]; then
        bytes=$(bytes_of "$medium" PWTEMP.BAT | wc -c)
        lines_ending first_pass $'\r\n' "${boot_lines[@]:0:3}" "${boot_lines[@]:4}"
        [ "$(bytes_of "$medium" PWTEMP.BAT | cksum)" = "$(printf '%s' "${first_pass:0:bytes}" | cksum)" ] ||
            problem "PWTEMP.BAT holds bytes the pass did not write"
        pwtemp_seen="$pwtemp_seen, $bytes B"
    fi
    names_on "$medium" | grep -vix -e AUTOEXEC.BAT -e PWTEMP.BAT -e FILLER.DAT | grep -q . &&
        problem "names: $(names_on "$medium" | tr '\n' ' ')"
    check_files_and_attributes "$medium" "$expect"
}

# pwtune against the machine's real ports, where no card is: the game port reads FFh, the
# report says the card is not installed, and the port log is that of PW_CARD=none.
check_no_card() {
    local results=$3 run
    screen_seen="$(grep -o 'CARD IS NOT INSTALLED' "$results/ports.screen" 2>/dev/null | head -n 1)"
    pwtemp_seen=-
    [ -n "$screen_seen" ] || problem "the report does not say CARD IS NOT INSTALLED"
    for run in ports none; do
        [ "$(cat "$results/$run.status" 2>/dev/null)" = 0 ] || problem "$run: exit status $(cat "$results/$run.status" 2>/dev/null)"
        [ ! -s "$results/$run.err" ] || problem "$run: on standard error: $(head -c 600 "$results/$run.err")"
    done
    grep -q '^IN 0201 ' "$results/ports.log" 2>/dev/null || problem "no read of port 201h in the port log"
    if grep '^IN 0201 ' "$results/ports.log" 2>/dev/null | grep -qv ' FF$'; then
        problem "the empty game port read other than FFh: $(grep '^IN 0201 ' "$results/ports.log" | sort -u | tr '\n' ' ')"
    fi
    cmp -s "$results/ports.log" "$results/none.log" ||
        problem "the port log differs from that of PW_CARD=none: $(diff "$results/ports.log" "$results/none.log" | head -n 4 | tr '\n' ' ')"
    screen_seen=${screen_seen:-no report}
    pwtemp_seen="- (port log: $(wc -l <"$results/ports.log" 2>/dev/null) accesses)"
}
