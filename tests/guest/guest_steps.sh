# The steps of the guest's cases (busybox ash, sourced by the guest's init). Each is called as
# step_NAME DIR OUT: DIR the mounted medium (or "-"), OUT the case's results directory, which
# comes back to the host. What a step leaves there for the checks:
#   NAME.status  a program's exit status       NAME.screen  its screen dump
#   NAME.out     its standard output            NAME.err     its standard error

# pwboot_exec DIR OUT NAME: becomes pwboot's whole run with DIR as drive C:, its root the
# current directory and the boot directory (pwboot C: 5): Y, then the final key, from
# redirected input. As the process itself, so that a kill reaches pwboot, not a shell.
pwboot_exec() {
    printf 'yx' >"$2/$3.keys"
    PW_DRIVE_C=$1 PW_CWD='C:\' PW_SCREEN=headless PW_SCREEN_DUMP=$2/$3.screen \
        exec pwboot C: 5 <"$2/$3.keys" >"$2/$3.out" 2>"$2/$3.err"
}

pwboot_run() {
    (pwboot_exec "$@")
    echo $? >"$2/$3.status"
}

step_whole_run() { pwboot_run "$1" "$2" run; }

# Whether a name on the medium is one of the files a case put there or expects, in any case.
known_name() {
    case $1 in
    . | .. | [Aa][Uu][Tt][Oo][Ee][Xx][Ee][Cc].[Bb][Aa][Tt] | [Pp][Ww][Tt][Ee][Mm][Pp].[Bb][Aa][Tt]) return 0 ;;
    esac
    return 1
}

# Whether a run is still going (a zombie is not): shell builtins only, so that the watch
# below takes no fork between two looks.
running() {
    local stat
    [ -r "/proc/$1/stat" ] && read -r stat <"/proc/$1/stat" || return 1
    case $stat in *") Z "*) return 1 ;; esac
    return 0
}

# A run killed with SIGKILL in the middle of a pass that is not its first: once PWTEMP.BAT
# holds a pass's copy and a file of another name beside it holds bytes of the next.
step_killed_run() {
    local pid seen now start
    pwboot_exec "$1" "$2" killed &
    pid=$!
    read -r start _ </proc/uptime
    start=${start%.*}
    while running $pid; do
        seen=
        if [ -s "$1/PWTEMP.BAT" ] || [ -s "$1/pwtemp.bat" ]; then
            for file in "$1"/* "$1"/.*; do
                known_name "${file##*/}" && continue
                [ -s "$file" ] && seen=$file
            done
        fi
        if [ -n "$seen" ]; then
            kill -KILL $pid
            echo "killed while ${seen##*/} held bytes" >"$2/killed.when"
            break
        fi
        read -r now _ </proc/uptime
        [ $((${now%.*} - start)) -lt 60 ] || break
    done
    if [ -n "$seen" ]; then
        :
    elif running $pid; then
        kill -KILL $pid
        echo "still running after a minute" >"$2/killed.when"
    else
        echo "the run ended before" >"$2/killed.when"
    fi
    wait $pid
    echo $? >"$2/killed.status"
    ls -la "$1" >"$2/killed.names"
}

step_killed_then_run() {
    step_killed_run "$@"
    pwboot_run "$1" "$2" second
}

# deploy_exec DIR OUT NAME KEYS [OPTION...]: becomes pwdeploy's whole run on DIR as a script
# runs it (pwdeploy [OPTION...] DIR 5): pwboot's keys from redirected input, no display.
deploy_exec() {
    local dir=$1 out=$2 name=$3
    printf '%s' "$4" >"$out/$name.keys"
    shift 4
    PW_SCREEN=headless exec pwdeploy "$@" "$dir" 5 <"$out/$name.keys" >"$out/$name.out" 2>"$out/$name.err"
}

deploy_run() {
    (deploy_exec "$@")
    echo $? >"$2/$3.status"
}

step_deploy_yes() { deploy_run "$1" "$2" run yy; }
step_deploy_no() { deploy_run "$1" "$2" run nn; }
step_deploy_program() { deploy_run "$1" "$2" run yy --program /guest/PWTUNE.EXE; }

# deploy_killed DIR OUT CALL N: pwdeploy killed with SIGKILL by the fault injector just before
# its N-th call of the kind CALL (pwboot, which gets the same settings, counts nothing); the
# medium's names and files as the kill left them go to OUT/killed.names and OUT/killed.files;
# then a whole run.
deploy_killed() {
    (
        export LD_PRELOAD=/usr/lib/libpw_fault_injector.so PW_FAULT_PROGRAM=pwdeploy \
            PW_FAULT_CALL="$3" PW_FAULT_AT="$4" PW_FAULT_SIGNAL=9
        # The sanitizers' runtime need not come first, and a killed run checks no leaks.
        export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0"
        deploy_exec "$1" "$2" killed yy
    )
    echo $? >"$2/killed.status"
    ls -la "$1" >"$2/killed.names"
    mkdir -p "$2/killed.files"
    for file in "$1"/*; do
        [ -f "$file" ] && cp "$file" "$2/killed.files/"
    done
    deploy_run "$1" "$2" second yy
}

# Without --program, pwdeploy's renames are the backup's and then the boot file's, and its one
# removal is PWTEMP.BAT's, after the boot file has taken its name: what the kill left shows the
# host's check that it came there.
step_deploy_kill_at_boot_rename() { deploy_killed "$1" "$2" renameat 2; }
step_deploy_kill_at_pwtemp_removal() { deploy_killed "$1" "$2" unlinkat 1; }

# The state letter of a process in /proc/PID/stat (R, S, T, Z ...), or nothing once it is gone.
state_of() {
    local stat
    [ -r "/proc/$1/stat" ] && read -r stat <"/proc/$1/stat" || return 0
    stat=${stat##*) }
    echo "${stat%% *}"
}

# pwdeploy stopped (SIGSTOP from the fault injector) just before the backup takes its name, the
# kernel's caches dropped meanwhile, then continued: a FAT driver numbers the inode of a file
# that nothing holds anew when it reads it again, as after memory pressure while a user takes
# their time at a prompt. The boot file and PWTEMP.BAT are still the ones pwdeploy read. The
# inode numbers before and after (stat, which reads each inode) go to OUT/inodes.*.
step_deploy_caches_dropped() {
    local pid waited=0
    (
        export LD_PRELOAD=/usr/lib/libpw_fault_injector.so PW_FAULT_PROGRAM=pwdeploy \
            PW_FAULT_CALL=renameat PW_FAULT_AT=1 PW_FAULT_SIGNAL=19
        export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
        deploy_exec "$1" "$2" run yy
    ) &
    pid=$!
    while [ "$(state_of $pid)" != T ] && [ $waited -lt 600 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    stat -c '%i %n' "$1"/* >"$2/inodes.before"
    sync
    echo 3 >/proc/sys/vm/drop_caches
    stat -c '%i %n' "$1"/* >"$2/inodes.after"
    kill -CONT $pid
    wait $pid
    echo $? >"$2/run.status"
}

# pwtune's whole run against the real ports of the machine (PW_CARD unset: /dev/port), then
# against no card (PW_CARD=none), each with its port log.
step_pwtune_ports() {
    PW_SCREEN=headless PW_SCREEN_DUMP=$2/ports.screen PW_PORT_LOG=$2/ports.log \
        pwtune </dev/null >"$2/ports.out" 2>"$2/ports.err"
    echo $? >"$2/ports.status"
    PW_CARD=none PW_SCREEN=headless PW_SCREEN_DUMP=$2/none.screen PW_PORT_LOG=$2/none.log \
        pwtune </dev/null >"$2/none.out" 2>"$2/none.err"
    echo $? >"$2/none.status"
}
