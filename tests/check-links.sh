#!/bin/sh
# check-links.sh PATTERN FILE...
# Fails, naming the library, when one of the executables loads a shared library whose name
# matches the extended regular expression PATTERN.
pattern=$1
shift
status=0
for file in "$@"; do
    found=$(ldd "$file" | awk '{ print $1 }' | grep -E "$pattern")
    if [ -n "$found" ]; then
        echo "$(basename "$file") loads $(echo "$found" | tr '\n' ' ')"
        status=1
    fi
done
exit $status
