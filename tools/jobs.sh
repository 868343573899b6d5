# Sourced by the tools that run work side by side: how many jobs at once, JOBS when set, else
# one for each processor.
jobs=${JOBS:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "JOBS must be a whole number above 0, not '$jobs'" >&2; exit 1; }
